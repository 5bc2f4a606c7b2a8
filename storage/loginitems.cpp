// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/loginitems.h"

#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/filesystem.h"
#include "platform/keyfile.h"
#include "platform/privatefolder.h"
#include "platform/spawn.h"
#include "platform/xdg.h"
#include "storage/taskfolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMap>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

// The group that every key of a desktop entry is read from, in autostart entries and in the copies
// alike.
constexpr QByteArrayView entryGroup = "Desktop Entry";
// The manifest's own group holds the Items list, the Task path and the LoginEntry hash; each taken
// item also has a group of its own, named by itemGroup.
constexpr QByteArrayView manifestGroup = "Tempoly Login Items";
constexpr char manifestName[] = "manifest";
// Tempoly's own autostart entry in the user's folder; a take never chooses it, and naming it by id
// is refused as if no such item existed.
constexpr char loginEntryName[] = "tempoly-login.desktop";
// The most the manifest or a copy of an entry is read to: far more than either ever holds.
constexpr qint64 maxPrivateFileSize = 1 << 20;

// What takes the place of a taken entry in the user's folder: the desktops and systemd's
// generator alike start no entry of that name then.
const QByteArray overrideBytes
    = "[Desktop Entry]\n"
      "# Tempoly starts this program at login, after the ones before it.\n"
      "# tempoly --restore-login-items gives it back to the session.\n"
      "Type=Application\n"
      "Hidden=true\n";

// The user's autostart folder: listLoginItems scans it first, and a take writes overrides and
// Tempoly's login entry here.
QByteArray userAutostart()
{
    return Xdg::userFolder(Xdg::Base::Config) + "/autostart";
}

// One autostart folder under each system config folder, kept in the order Xdg::systemFolders
// gives, which is the order of precedence after the user's folder.
QByteArrayList systemAutostart()
{
    QByteArrayList folders;
    for (const QByteArray &folder : Xdg::systemFolders(Xdg::Base::Config))
        folders.append(folder + "/autostart");
    return folders;
}

// Tempoly's own folder for the manifest and the copies of taken entries, beside the recovery
// copies: never a menu folder, so the copies show in no menu.
QByteArray loginFolder()
{
    return Xdg::userFolder(Xdg::Base::State) + "/tempoly/login-items";
}

// For the id "a.desktop" the group is "Item a.desktop".
QByteArray itemGroup(const QByteArray &id)
{
    return "Item " + id;
}

// Any nonzero result, a missing file included, becomes nullopt, so comparing the result with some
// bytes treats absence and errors alike as other bytes.
std::optional<QByteArray> readFile(const QByteArray &path)
{
    QByteArray data;
    if (FileSystem::readRegularFile(path, data) != 0)
        return std::nullopt;
    return data;
}

// Whether a program of the entry (TryExec's, Exec's first word) is there to start: a path that
// the user may execute, or a name on PATH.
bool programFound(const QByteArray &program)
{
    // A slash marks a path, which is checked for execute permission as it stands; a bare name is
    // looked up on PATH, and an empty result means it was not found.
    if (program.contains('/'))
        return FileSystem::isExecutableFile(program);
    return !Spawn::findProgram(program).isEmpty();
}

// Whether the entry is for the current desktops, as systemd-xdg-autostart-condition tells:
// one of them among OnlyShowIn where that is given, none of them among NotShowIn.
bool forThisDesktop(const KeyFile &entry)
{
    // Empty pieces are dropped, so an unset XDG_CURRENT_DESKTOP gives no current desktops: any
    // OnlyShowIn then fails and any NotShowIn passes.
    QByteArrayList current;
    for (const QByteArray &desktop : qgetenv("XDG_CURRENT_DESKTOP").split(':'))
        if (!desktop.isEmpty())
            current.append(desktop);
    // With OnlyShowIn=GNOME;KDE; and XDG_CURRENT_DESKTOP=ubuntu:GNOME, GNOME matches and the entry
    // passes this test.
    if (const std::optional<QByteArray> only = entry.value(entryGroup, "OnlyShowIn")) {
        const QByteArrayList list = stringList(*only);
        if (std::none_of(current.begin(), current.end(),
                [&](const QByteArray &d) { return list.contains(d); }))
            return false;
    }
    if (const std::optional<QByteArray> notIn = entry.value(entryGroup, "NotShowIn")) {
        const QByteArrayList list = stringList(*notIn);
        if (std::any_of(current.begin(), current.end(),
                [&](const QByteArray &d) { return list.contains(d); }))
            return false;
    }
    return true;
}

bool isTrue(const KeyFile &entry, QByteArrayView key)
{
    // A missing key reads as an empty value, and a value that booleanValue cannot parse counts as
    // false, so only a parsable true returns true.
    return booleanValue(entry.value(entryGroup, key).value_or(QByteArray())).value_or(false);
}

// The state of an entry that is not taken, by the rules systemd's generator follows, with
// GNOME's own keys on top of them.
LoginItem::State stateOf(const KeyFile &entry, bool userOwn, QByteArray &why)
{
    // The checks run in this order, so an entry that is hidden and also lacks its program is Off,
    // not NotHere; why is filled only for Session.
    if (isTrue(entry, "Hidden"))
        return LoginItem::State::Off;
    // Type must be exactly Application; a missing Type compares unequal and makes the entry
    // NotHere.
    if (entry.value(entryGroup, "Type") != "Application" || isTrue(entry, "X-systemd-skip"))
        return LoginItem::State::NotHere;
    const std::optional<QByteArray> exec = entry.value(entryGroup, "Exec");
    // No Exec, or no program that can be taken from it, makes the entry NotHere.
    const std::optional<QByteArray> program = exec ? Xdg::execProgram(*exec) : std::nullopt;
    if (!program || !programFound(*program))
        return LoginItem::State::NotHere;
    // TryExec is unescaped before the lookup; an entry without it is left to the checks that
    // follow.
    if (const std::optional<QByteArray> tryExec = entry.value(entryGroup, "TryExec");
        tryExec && !programFound(unescaped(*tryExec)))
        return LoginItem::State::NotHere;
    if (!forThisDesktop(entry))
        return LoginItem::State::NotHere;
    // The generator knows nothing of this key; GNOME does.
    if (entry.value(entryGroup, "X-GNOME-Autostart-enabled") == "false")
        return LoginItem::State::Off;
    // Either phase key, whatever its value, leaves the entry to the session manager; why names the
    // first key found, GNOME's before KDE's.
    for (const char *key : { "X-GNOME-Autostart-Phase", "X-KDE-autostart-phase" }) {
        if (entry.value(entryGroup, key).has_value()) {
            why = key;
            return LoginItem::State::Session;
        }
    }
    if (isTrue(entry, "X-GNOME-AutoRestart")) {
        why = "X-GNOME-AutoRestart";
        return LoginItem::State::Session;
    }
    // An entry from a system folder that passed every check is Session with why "system": a take
    // with no ids skips it, and only naming it by id takes it.
    if (!userOwn) {
        why = "system";
        return LoginItem::State::Session;
    }
    return LoginItem::State::Starts;
}

// Builds a listed item from an entry's bytes: the Name in the messages locale, unescaped; Exec as
// written; and the state from stateOf, which also fills why.
LoginItem itemOf(
    const QByteArray &id, const QByteArray &file, const QByteArray &bytes, bool userOwn)
{
    const KeyFile entry(bytes);
    LoginItem item;
    item.id = id;
    item.file = file;
    item.userOwn = userOwn;
    item.name
        = unescaped(entry.localeValue(entryGroup, "Name", messagesLocale()).value_or(QByteArray()));
    item.command = entry.value(entryGroup, "Exec").value_or(QByteArray());
    item.state = stateOf(entry, userOwn, item.why);
    return item;
}

// Turns a nonzero errno into a translated Error naming the path and the error's text; zero returns
// without effect.
void check(int err, const QByteArray &path)
{
    if (err != 0)
        throw Error(QCoreApplication::translate("LoginItems", "%1 未能改动：%2。")
                        .arg(QString::fromLocal8Bit(path), fileErrorText(err, path)));
}

// With create false, a folder that does not exist gives nullopt, meaning nothing was ever taken;
// any other failure, or any failure with create true, throws with PrivateFolder's problem text.
std::optional<PrivateFolder> openLoginFolder(bool create)
{
    QByteArray problem;
    bool missing = false;
    std::optional<PrivateFolder> folder
        = PrivateFolder::open(loginFolder(), create, &problem, &missing);
    if (!folder && !(missing && !create))
        throw Error(QString::fromLocal8Bit(problem));
    return folder;
}

KeyFile readManifest(const PrivateFolder &folder)
{
    QByteArray data;
    const int err = folder.readFile(manifestName, maxPrivateFileSize, data);
    // A missing manifest reads as an empty one, so every list and value taken from it is empty;
    // any other read error throws.
    if (err == ENOENT)
        return KeyFile();
    if (err != 0)
        check(err, loginFolder() + '/' + manifestName);
    return KeyFile(data);
}

QByteArrayList manifestItems(const KeyFile &manifest)
{
    // The Items value is the list that takeLoginItems writes, each id followed by ';'.
    return stringList(manifest.value(manifestGroup, "Items").value_or(QByteArray()));
}

// Whether what the take put in the user's folder for the item is there.
bool takeInPlace(const KeyFile &manifest, const QByteArray &id)
{
    // With Override, the user's file must still be exactly overrideBytes; without it, the entry
    // was removed, so neither a readable file nor a link, even a dangling one, may stand at the
    // path.
    const std::optional<QByteArray> now = readFile(userAutostart() + '/' + id);
    const bool override = manifest.value(itemGroup(id), "Override") == "true";
    return override ? now == overrideBytes
                    : !now && !FileSystem::isSymbolicLink(userAutostart() + '/' + id);
}

QByteArray loginEntryBytes(const QByteArray &taskPath)
{
    // Runs this executable on the task path, each quoted by Xdg::execArgument; restoreLoginItems
    // removes the entry only while its SHA-256 still matches the manifest's LoginEntry.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tempoly\n"
           "Comment=Starts the login items one after another (tempoly --restore-login-items "
           "gives them back)\n"
           "Exec="
        + Xdg::execArgument(FileSystem::programPath()) + ' ' + Xdg::execArgument(taskPath)
        + "\n"
          "Icon=tempoly\n"
          "NoDisplay=true\n";
}

QByteArray hashOf(const QByteArray &data)
{
    // The hex SHA-256 is stored in the manifest so that a later restore can tell whether the login
    // entry was edited.
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

void writeManifest(const PrivateFolder &folder, const KeyFile &manifest)
{
    check(folder.writeFile(manifestName, manifest.bytes()), loginFolder() + '/' + manifestName);
}

} // namespace

const char *stateWord(LoginItem::State state)
{
    switch (state) {
    case LoginItem::State::Starts:
        return "starts";
    case LoginItem::State::Session:
        return "session";
    case LoginItem::State::Off:
        return "off";
    case LoginItem::State::NotHere:
        return "not-here";
    case LoginItem::State::Taken:
        return "taken";
    }
    // Reached only for a value outside the five enumerators.
    return "";
}

// The task path that a take recorded, or empty when there is no folder, no manifest or no Task
// key.
QByteArray takenTaskPath()
{
    const std::optional<PrivateFolder> folder = openLoginFolder(false);
    if (!folder)
        return {};
    return readManifest(*folder).value(manifestGroup, "Task").value_or(QByteArray());
}

LoginItems listLoginItems()
{
    LoginItems list;
    // The user's folder comes first and the system folders after it; keying found by file name
    // makes the returned list sorted by id.
    QByteArrayList folders { userAutostart() };
    folders += systemAutostart();
    QMap<QByteArray, LoginItem> found;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QByteArray &folder = folders[i];
        const std::optional<QByteArrayList> names = FileSystem::listFolder(folder);
        if (!names) {
            // A folder that cannot be listed is reported only when something stands there, a
            // dangling link included; a missing folder is skipped quietly.
            if (FileSystem::exists(folder) || FileSystem::isSymbolicLink(folder))
                list.unreadableFolders.append(folder);
            continue;
        }
        for (const QByteArray &name : *names) {
            if (!name.endsWith(".desktop"))
                continue;
            // A user's file hides the system's of that name, the first system folder the later.
            if (const auto hiding = found.find(name); hiding != found.end()) {
                // Index 0 is the user's folder: when a later folder holds the same name, the item
                // already found is marked as hiding it, and a take then writes an override instead
                // of removing the file.
                hiding->hidesSystemEntry = hiding->hidesSystemEntry || i > 0;
                continue;
            }
            const QByteArray path = folder + '/' + name;
            const std::optional<QByteArray> bytes = readFile(path);
            // An unreadable file is not recorded, so a later folder's file of that name can still
            // be the one listed.
            if (!bytes)
                continue;
            found.insert(name, itemOf(name, path, *bytes, i == 0));
        }
    }

    // Those a take put in place are Tempoly's now, shown from its copy.
    if (const std::optional<PrivateFolder> folder = openLoginFolder(false)) {
        const KeyFile manifest = readManifest(*folder);
        // Each manifest id whose take still stands replaces the scanned item of that name, read
        // from Tempoly's copy, with userOwn taken from the recorded Origin; a take undone by hand,
        // or a missing copy, leaves the scanned item.
        for (const QByteArray &id : manifestItems(manifest)) {
            QByteArray copy;
            if (!takeInPlace(manifest, id) || folder->readFile(id, maxPrivateFileSize, copy) != 0)
                continue;
            LoginItem item = itemOf(id, loginFolder() + '/' + id, copy,
                manifest.value(itemGroup(id), "Origin") == "user");
            item.state = LoginItem::State::Taken;
            found.insert(id, item);
        }
    }
    list.items = found.values();
    return list;
}

bool loginItemsTaken()
{
    const std::optional<PrivateFolder> folder = openLoginFolder(false);
    // True only when a manifest exists and lists at least one item.
    return folder && !manifestItems(readManifest(*folder)).isEmpty();
}

void takeLoginItems(const TaskFolder &taskFolder, const TakeOptions &options)
{
    const LoginItems list = listLoginItems();
    // A folder that cannot be read stops the take before any write, and the error names the first
    // such folder.
    if (!list.unreadableFolders.isEmpty())
        throw Error(QCoreApplication::translate("LoginItems", "无法读取自动启动文件夹 %1。")
                        .arg(QString::fromLocal8Bit(list.unreadableFolders.constFirst())));
    QMap<QByteArray, LoginItem> byId;
    for (const LoginItem &item : list.items)
        byId.insert(item.id, item);

    QList<LoginItem> chosen;
    // With no ids, every item that Starts is chosen, except Tempoly's own entry; Session items
    // must be named to be taken.
    if (options.ids.isEmpty()) {
        for (const LoginItem &item : list.items)
            if (item.state == LoginItem::State::Starts && item.id != loginEntryName)
                chosen.append(item);
    } else {
        for (const QByteArray &id : options.ids) {
            const auto it = byId.constFind(id);
            // A named id must be listed and must not be Tempoly's entry. An id that is already
            // taken is skipped, one in any state but Starts or Session throws, and a duplicate is
            // chosen once.
            if (it == byId.constEnd() || id == loginEntryName)
                throw Error(QCoreApplication::translate("LoginItems", "没有名为 %1 的登录启动项。")
                                .arg(QString::fromLocal8Bit(id)));
            if (it->state == LoginItem::State::Taken)
                continue;
            if (it->state != LoginItem::State::Starts && it->state != LoginItem::State::Session)
                throw Error(QCoreApplication::translate(
                    "LoginItems", "登录启动项 %1 不在登录时启动，无法接管。")
                                .arg(QString::fromLocal8Bit(id)));
            if (std::none_of(
                    chosen.begin(), chosen.end(), [&](const LoginItem &c) { return c.id == id; }))
                chosen.append(*it);
        }
    }
    // These checks run over every chosen item before anything is written, so a refusal leaves all
    // files as they were.
    for (const LoginItem &item : std::as_const(chosen)) {
        // The manifest names an item in a group and a list of its own.
        if (item.id.contains(';') || item.id.contains(']') || item.id.startsWith('.'))
            throw Error(
                QCoreApplication::translate("LoginItems", "登录启动项 %1 的文件名无法接管。")
                    .arg(QString::fromLocal8Bit(item.id)));
        if (item.userOwn && FileSystem::isSymbolicLink(item.file))
            throw Error(
                QCoreApplication::translate("LoginItems", "登录启动项 %1 是符号链接，无法接管。")
                    .arg(QString::fromLocal8Bit(item.file)));
    }
    // With nothing to take, the login folder is not even created.
    if (chosen.isEmpty())
        return;

    std::optional<PrivateFolder> folder = openLoginFolder(true);
    KeyFile manifest = readManifest(*folder);
    const std::optional<QByteArray> madeTask = manifest.value(manifestGroup, "Task");
    // The Task path of an earlier take wins over the name given now, so every later take appends
    // to the same task file.
    const QByteArray taskPath = madeTask ? *madeTask : taskFolder.taskFilePath(options.taskName);
    if (options.taskName.isEmpty() || options.taskName.contains('/')
        || options.taskName.contains('\n') || options.taskName.contains('\r'))
        throw Error(QCoreApplication::translate("LoginItems", "任务名称无效。"));
    // A new task must not replace a file, or a link, at that path that the manifest does not
    // record as Tempoly's.
    if (!madeTask && (FileSystem::exists(taskPath) || FileSystem::isSymbolicLink(taskPath)))
        throw Error(QCoreApplication::translate(
            "LoginItems", "任务 %1 已经存在，它不是 Tempoly 为登录启动项建立的。")
                        .arg(QString::fromLocal8Bit(taskPath)));

    // What will change comes first, so that a failure at any later step can be undone.
    QByteArrayList items = manifestItems(manifest);
    // Ids already listed keep the Source, Origin, Mode and Override of their first take. Mode is
    // the file's permission bits in octal, 644 when they cannot be read.
    for (const LoginItem &item : std::as_const(chosen)) {
        const QByteArray group = itemGroup(item.id);
        if (!items.contains(item.id)) {
            items.append(item.id);
            (void)manifest.setValue(group, "Source", item.file);
            (void)manifest.setValue(group, "Origin", item.userOwn ? "user" : "system");
            (void)manifest.setValue(group, "Mode",
                QByteArray::number(FileSystem::permissions(item.file).value_or(0644), 8));
            // Moving a user's entry away would uncover a system one of the same name.
            (void)manifest.setValue(
                group, "Override", !item.userOwn || item.hidesSystemEntry ? "true" : "false");
        }
    }
    // The id list is rewritten whole, for example "a.desktop;b.desktop;".
    QByteArray itemList;
    for (const QByteArray &id : std::as_const(items))
        itemList += id + ';';
    // The login entry's hash is stored before the entry is written, so a restore recognises the
    // entry even when the take stops midway.
    const QByteArray loginEntry = loginEntryBytes(taskPath);
    (void)manifest.setValue(manifestGroup, "Items", itemList);
    (void)manifest.setValue(manifestGroup, "Task", taskPath);
    (void)manifest.setValue(manifestGroup, "LoginEntry", hashOf(loginEntry));
    // The manifest is written before any copy, task or autostart change, so that a restore after a
    // failure knows every item this take meant to touch.
    writeManifest(*folder, manifest);

    // The copies: the task's targets, and the originals' bytes for the way back.
    for (const LoginItem &item : std::as_const(chosen)) {
        // Each copy serves both as the task's target and as the bytes a restore writes back.
        const std::optional<QByteArray> bytes = readFile(item.file);
        if (!bytes)
            throw Error(QCoreApplication::translate("LoginItems", "无法读取 %1。")
                            .arg(QString::fromLocal8Bit(item.file)));
        check(folder->writeFile(item.id, *bytes, true), loginFolder() + '/' + item.id);
    }

    // The task: an item after the first delay, each next one after the gap.
    QByteArray task = readFile(taskPath).value_or(QByteArray());
    // The task's lines end in CRLF; an existing task without a final CRLF gets one, so the new
    // delay starts a line of its own.
    if (!task.isEmpty() && !task.endsWith("\r\n"))
        task += "\r\n";
    for (const LoginItem &item : std::as_const(chosen)) {
        const QByteArray target = loginFolder() + '/' + item.id;
        // A target already standing on a line of its own is not added again, so taking the same
        // item twice adds one launch.
        if (task.contains("\r\n" + target + "\r\n"))
            continue;
        // The first item of an empty task waits firstDelay, and every later one waits gap: with
        // firstDelay 10 and gap 5, two items give "10\r\nA\r\n5\r\nB\r\n".
        task += QByteArray::number(task.isEmpty() ? options.firstDelay : options.gap) + "\r\n"
            + target + "\r\n";
    }
    check(FileSystem::makeFolders(taskFolder.path()), taskFolder.path());
    check(writeFileAtomically(taskPath, task), taskPath);

    // Tempoly's own entry, then the session's entries turned off.
    const QByteArray autostart = userAutostart();
    check(FileSystem::makeFolders(autostart), autostart);
    const QByteArray loginPath = autostart + '/' + loginEntryName;
    // Tempoly's entry is written only when its bytes differ, a missing file included.
    if (readFile(loginPath) != loginEntry)
        check(writeFileAtomically(loginPath, loginEntry), loginPath);
    for (const LoginItem &item : std::as_const(chosen)) {
        const QByteArray path = autostart + '/' + item.id;
        // Override items have overrideBytes written at their path; the others have the user's file
        // removed, and a file already missing counts as done.
        if (manifest.value(itemGroup(item.id), "Override") == "true") {
            if (readFile(path) != overrideBytes)
                check(writeFileAtomically(path, overrideBytes), path);
        } else if (const int err = FileSystem::removeFile(path); err != 0 && err != ENOENT) {
            check(err, path);
        }
    }
}

// Walks every manifest id and either puts it back or leaves it alone, then removes Tempoly's entry
// and the manifest; with no login folder nothing happens and the outcome is empty.
LoginItemsOutcome restoreLoginItems()
{
    LoginItemsOutcome outcome;
    std::optional<PrivateFolder> folder = openLoginFolder(false);
    if (!folder)
        return outcome;
    KeyFile manifest = readManifest(*folder);
    const QByteArray autostart = userAutostart();
    for (const QByteArray &id : manifestItems(manifest)) {
        const QByteArray group = itemGroup(id);
        const QByteArray path = autostart + '/' + id;
        const QByteArray copyPath = loginFolder() + '/' + id;
        const bool userOrigin = manifest.value(group, "Origin") == "user";
        const bool override = manifest.value(group, "Override") == "true";
        const std::optional<QByteArray> now = readFile(path);
        const bool nowThere = now || FileSystem::isSymbolicLink(path) || FileSystem::exists(path);
        QByteArray copy;
        // A missing copy is not an error here: the take may have stopped before writing it.
        const int copyErr = folder->readFile(id, maxPrivateFileSize, copy);
        if (copyErr != 0 && copyErr != ENOENT)
            check(copyErr, copyPath);
        const bool haveCopy = copyErr == 0;

        bool changed = false;
        // A system item's override is removed only while it is still exactly overrideBytes; any
        // other file at that path counts as changed.
        if (!userOrigin) {
            if (now == overrideBytes)
                check(FileSystem::removeFile(path), path);
            else if (nowThere)
                changed = true;
        } else if ((override && now == overrideBytes) || !nowThere) {
            if (haveCopy) {
                const int mode = manifest.value(group, "Mode").value_or("644").toInt(nullptr, 8);
                check(writeFileAtomically(path, copy, mode), path);
            }
        } else if (haveCopy && now != copy) {
            // Without a copy, the take never came to this entry: its copy comes before any change.
            changed = true;
        }
        if (changed) {
            // Someone's file now: it stays, and so does our copy of the original.
            outcome.leftAlone.append(
                QCoreApplication::translate(
                    "LoginItems", "%1 已被改动，保持原样；原来的登录启动项保存在 %2。")
                    .arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(copyPath)));
            continue;
        }
        // The copy is removed only once its entry is settled; an item that was left alone keeps
        // its copy.
        if (haveCopy)
            check(folder->removeFile(id), copyPath);
    }

    const QByteArray loginPath = autostart + '/' + loginEntryName;
    if (const std::optional<QByteArray> entry = readFile(loginPath)) {
        // Tempoly's entry is removed only while its hash matches the one the take recorded; an
        // edited entry is reported and kept.
        if (hashOf(*entry) == manifest.value(manifestGroup, "LoginEntry"))
            check(FileSystem::removeFile(loginPath), loginPath);
        else
            outcome.leftAlone.append(
                QCoreApplication::translate("LoginItems", "%1 已被改动，保持原样。")
                    .arg(QString::fromLocal8Bit(loginPath)));
    }
    // The manifest goes last, even when items were left alone, so loginItemsTaken returns false
    // afterwards.
    if (const int err = folder->removeFile(manifestName); err != 0 && err != ENOENT)
        check(err, loginFolder() + '/' + manifestName);
    return outcome;
}
