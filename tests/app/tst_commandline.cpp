// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/formrig.h"

#include "app/commandline.h"
#include "platform/filesystem.h"
#include "runner/taskrun.h"
#include "storage/taskfile.h"
#include "storage/taskfolder.h"
#include "support/launchlog.h"
#include "support/processes.h"

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// Whether AddressSanitizer is on: GCC says so by a macro, clang by __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER
#endif
#endif

using Targets = QList<QByteArray>;

namespace {

// The address space this process holds now, from /proc/self/status.
qint64 addressSpaceInUse()
{
    // Takes the VmSize field, given in kB, as bytes. For example, "VmSize:   123456 kB" becomes
    // "123456 kB" after the label and blanks go, then 123456, times 1024 = 126418944. qFatal ends
    // the test if the file or the field is missing, so no number is made up.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/status");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    qFatal("no VmSize in /proc/self/status");
}

// An environment with no display of any kind: no X server, no Wayland compositor, no platform
// chosen, and a runtime folder without a Wayland socket.
QProcessEnvironment withoutDisplay(const QString &runtimeFolder)
{
    // Starts from the test's own environment, so PATH and the rest stay, and removes each variable
    // that names a display or a platform. XDG_RUNTIME_DIR is pointed at the given folder so that
    // the real runtime folder's Wayland socket cannot be found.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
        { "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE" })
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    return environment;
}

// Binds a Unix socket at path, so that a socket file is there; answers whether it is.
bool makeSocket(const QByteArray &path)
{
    // Zero-filled, so sun_path always ends in NUL. A path that would fill sun_path leaves no room
    // for that NUL and is refused before any socket is made.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    // The socket is closed right after bind. The socket file stays in the folder, which is all the
    // caller needs.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound
        = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

} // namespace

// The window started with a task file as its argument: the interrupt window and its run.
class TestCommandLine : public QObject
{
    Q_OBJECT

    QString m_folder;

    // Writes the bytes in the test's folder and returns the path in the local 8-bit encoding, as a
    // command line would carry it.
    QByteArray task(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_folder + name;
        writeBytes(path, bytes);
        return QFile::encodeName(path);
    }

private slots:
    // QTest calls init before every test function, so each gets m_folder from cleanTaskFolder and
    // no file from an earlier test is seen.
    void init() { m_folder = cleanTaskFolder(); }

    void missingFile_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QString>("text");
        // The message names only the last part of the path. A folder counts as missing, and a
        // code-page-936 name shows decoded.
        QTest::newRow("no such file")
            << QByteArray("/no/such/folder/x.lst") << QStringLiteral("文件\"x.lst\"不存在!");
        QTest::newRow("a folder") << QByteArray("/tmp") << QStringLiteral("文件\"tmp\"不存在!");
        QTest::newRow("a name in code page 936") << QByteArray("/no/such/\xc8\xd5\xb3\xa3.lst")
                                                 << QStringLiteral("文件\"日常.lst\"不存在!");
    }

    void missingFile()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QString, text);
        FormRig rig;
        // A single message box with the run window's caption. Nothing starts, the timer stays off,
        // and the exit status is 1.
        rig.create({ argument });
        QCOMPARE(rig.dialogs.shown.size(), 1);
        QCOMPARE(rig.dialogs.shown[0].kind, QStringLiteral("message"));
        QCOMPARE(rig.dialogs.shown[0].caption, QStringLiteral("Tempoly 正在运行任务..."));
        QCOMPARE(rig.dialogs.shown[0].text, text);
        QVERIFY(!rig.started);
        QVERIFY(!rig.timer1.isEnabled());
        QCOMPARE(rig.runWindow().exitStatus(), 1);
    }

    void noRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a socket") << QStringLiteral("socket");
        QTest::newRow("a link to /dev/null") << QStringLiteral("null");
        QTest::newRow("a link to /dev/zero") << QStringLiteral("zero");
    }

    void noRegularFile()
    {
        // What a folder gets: the missing-file message, at once, and the end of the program.
        QFETCH(QString, kind);
        // Makes a node at a .lst path that is not a regular file: a FIFO, a bound socket, or a
        // symbolic link to a device.
        const QByteArray path = QFile::encodeName(m_folder + kind + QStringLiteral(".lst"));
        if (kind == QLatin1StringView("fifo"))
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (kind == QLatin1StringView("socket"))
            QVERIFY(makeSocket(path));
        else
            QCOMPARE(::symlink(("/dev/" + kind.toLatin1()).constData(), path.constData()), 0);
        // In a child, which a start stuck on the FIFO or the device cannot hold up for ever.
        const QByteArray outcome = inChild([&] {
            ::alarm(60);
            // The alarm ends a child stuck opening the FIFO, which blocks until a writer comes, or
            // reading /dev/zero, which never ends.
            FormRig rig;
            rig.create({ path });
            QStringList shown;
            for (const auto &box : std::as_const(rig.dialogs.shown))
                shown.append(box.kind + QLatin1Char(' ') + box.text);
            // Packs the boxes, whether the program ends, whether the timer runs, and the exit
            // status into one string, so that one comparison shows every difference at once. "
            // ended" also covers the case where nothing was started.
            return shown.join(QLatin1Char('|')).toUtf8()
                + (!rig.started || programEnds() ? " ended" : " stays")
                + (rig.timer1.isEnabled() ? " running" : "") + " status "
                + QByteArray::number(rig.runWindow().exitStatus());
        });
        // Expected: one message, the program ended, no timer running, and status 1.
        QCOMPARE(outcome, "message 文件\"" + kind.toUtf8() + ".lst\"不存在! ended status 1");
    }

    void runReadsItsFileOnce()
    {
        // Counted and read from one reading: a file that changes in between cannot make the
        // count and the items disagree, and a big file costs one reading.
        const QByteArray path = task(QStringLiteral("a.lst"), "0\r\na\r\n5\r\nb\r\n");
        // Nonblocking, so the read loop stops once the queued events are drained instead of
        // waiting for more.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // Closes watched too: two opens in a row would be told as one.
        QVERIFY(::inotify_add_watch(watch, path.constData(), IN_OPEN | IN_CLOSE) >= 0);
        FormRig rig;
        rig.create({ path });
        int opens = 0;
        // Aligned so that the casts to inotify_event are valid.
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        // Each record is the fixed header plus len bytes of name, so at moves by both. Only
        // IN_OPEN is counted, and the close events merely keep two opens in a row from being
        // merged.
        while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                opens += (event->mask & IN_OPEN) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);
        QCOMPARE(opens, 1);
        // Items are numbered from 1: item 2 is b.
        QCOMPARE(rig.runWindow().run().itemCount(), 2);
        QCOMPARE(rig.runWindow().run().itemTarget(2), QByteArray("b"));
        // Delays 0 and 5 put a at the start and b at 5000 ms. Advancing 5010 ms passes both.
        rig.clock.advance(5010);
        QCOMPARE(rig.launcher.targets, (Targets { "a", "b" }));
    }

    void interruptWindowLook()
    {
        FormRig rig;
        // A delay of 5 keeps the single item waiting, so the window can be inspected while the run
        // holds it.
        rig.create({ task(QStringLiteral("a.lst"), "5\r\nx\r\n") });
        RunWindow &form = rig.runWindow();
        QCOMPARE(rig.registrations, 1); // the file type, at every start, in either mode
        QCOMPARE(form.windowTitle(), QStringLiteral("Tempoly v1.22 正在运行任务..."));
        // A tool window that stays on top and has no minimize or maximize button.
        QVERIFY(form.windowFlags() & Qt::Tool);
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        // A strip 222 by 1 pixels at the origin. Equal minimum and maximum sizes give the fixed
        // frame.
        QCOMPARE(form.geometry(), QRect(0, 0, 222, 1));
        // A fixed frame: the window manager offers no resizing.
        QCOMPARE(form.minimumSize(), QSize(222, 1));
        QCOMPARE(form.maximumSize(), QSize(222, 1));
        QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY(form.showsWindow());
        form.show();
        QCOMPARE(form.height(), 1);
        // No menu and no control: none of the editor's shows, or takes a key.
        const QList<QWidget *> children = form.findChildren<QWidget *>();
        for (const QWidget *child : children)
            QVERIFY2(!child->isVisible(), qPrintable(child->objectName()));
        // Keys reach none of the editor's controls: Enter does not stop the run, Ctrl+R neither.
        QApplication::setActiveWindow(&form);
        QCOMPARE(QApplication::activeWindow(), &form);
        QTest::keyClick(&form, Qt::Key_Return);
        QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
        // After both keys the timer still runs and the run still holds its one item.
        QVERIFY(rig.timer1.isEnabled());
        QCOMPARE(form.run().itemCount(), 1);
    }

    void runsAndEndsAfterTheLastItem()
    {
        // The settings say not to end after a run; a task file's run ends the program anyway.
        writeBytes(m_folder + QStringLiteral("Tempoly.ini"), "[Set]\r\nClose=0\r\n");
        FormRig rig;
        // Only the first argument is taken as a task file. "ignored" changes nothing.
        rig.create(
            { task(QStringLiteral("a.lst"), "1\r\na\r\n0\r\nb\r\n"), QByteArray("ignored") });
        QVERIFY(rig.dialogs.shown.isEmpty());
        QVERIFY(rig.timer1.isEnabled());
        rig.form->show();
        // The run launches these items at 1000 and 2000 ms. At 1999 ms the program has not ended,
        // and the next millisecond launches b and ends it.
        rig.clock.advance(1999);
        QVERIFY(!programEnds());
        rig.clock.advance(1);
        QCOMPARE(rig.launcher.targets, (Targets { "a", "b" }));
        QCOMPARE(rig.launcher.times, (QList<qint64> { 1000, 2000 }));
        QVERIFY(programEnds());
        // After the last item the window is hidden, the run holds no items, and the status is 0.
        QVERIFY(!rig.form->isVisible());
        QVERIFY(rig.runWindow().run().itemCount() == 0);
        QCOMPARE(rig.runWindow().exitStatus(), 0);
        // Nothing is written in this mode.
        QCOMPARE(readBytes(m_folder + QStringLiteral("Tempoly.ini")),
            QByteArray("[Set]\r\nClose=0\r\n"));
        QCOMPARE(readBytes(m_folder + QStringLiteral("a.lst")), QByteArray("1\r\na\r\n0\r\nb\r\n"));
    }

    void legacyNamedTaskRuns()
    {
        // A file named in code page 936 ("日常.lst"), as the file manager passes it: its bytes.
        const QByteArray path = QFile::encodeName(m_folder) + "\xc8\xd5\xb3\xa3.lst";
        QCOMPARE(FileSystem::createNewFile(path), 0);
        saveTaskText(path, "1\r\nlegacy");
        FormRig rig;
        rig.create({ path });
        QVERIFY(rig.dialogs.shown.isEmpty());
        // A delay of 1 launches "legacy" at 1000 ms, with no message box before it.
        rig.clock.advance(1000);
        QCOMPARE(rig.launcher.targets, Targets { "legacy" });
    }

    void outOfMemoryIsAnError()
    {
#if defined(ADDRESS_SANITIZER)
        QSKIP("AddressSanitizer reserves more address space than any limit would allow");
#endif
        // Fifty million line breaks size the run for twenty-five million items: far more than
        // the address space the run is given.
        const QByteArray path = task(QStringLiteral("huge.lst"), QByteArray(50'000'000, '\r'));
        const QByteArray outcome = inChild([&] {
            // The limit is set inside the child, so the test process keeps its own address space.
            // The soft limit is set to the space in use plus 256 MiB, and the hard limit stays as
            // getrlimit read it. A refused setrlimit gives an outcome that fails the comparison.
            rlimit limit {};
            ::getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(addressSpaceInUse() + 256 * 1024 * 1024);
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                return QByteArray("<cannot limit the address space>");
            FormRig rig;
            rig.create({ path });
            rig.clock.advance(60'000);
            // Joins the error boxes with the number of launches and whether the program ended.
            return rig.dialogs.errors().join(QLatin1Char('|')).toUtf8() + " launched "
                + QByteArray::number(rig.launcher.targets.size())
                + (!rig.started || programEnds() ? " ended" : " stays");
        });
        // Expected: the "Out of memory." box, no launch, and the program still running after the
        // box. The file keeps its 50,000,000 bytes, and no settings file is written.
        QCOMPARE(outcome, QByteArray("Out of memory. launched 0 stays"));
        QCOMPARE(readBytes(m_folder + QStringLiteral("huge.lst")).size(), 50'000'000);
        QVERIFY(!QFile::exists(m_folder + QStringLiteral("Tempoly.ini")));
    }

    void emptyTaskEndsTheProgram()
    {
        FormRig rig;
        // An empty file launches nothing, and the program ends within 10 ms.
        rig.create({ task(QStringLiteral("empty.lst"), "") });
        rig.clock.advance(10);
        QVERIFY(rig.launcher.targets.isEmpty());
        QVERIFY(programEnds());
    }

    void closingInterruptsTheRun()
    {
        // a starts at 1000 ms and b would follow 5 seconds later. The window is closed right after
        // a, and ten more seconds launch nothing.
        FormRig rig;
        rig.create({ task(QStringLiteral("a.lst"), "1\r\na\r\n5\r\nb\r\n") });
        rig.form->show();
        rig.clock.advance(1000);
        rig.form->close();
        rig.clock.advance(10'000);
        QCOMPARE(rig.launcher.targets, Targets { "a" });
        QVERIFY(programEnds());
        QVERIFY(!QFile::exists(m_folder + QStringLiteral("Tempoly.ini")));
        // Stopped by its user, not failed.
        QCOMPARE(rig.runWindow().exitStatus(), 0);
    }

    // Nothing has started and nothing will: the program ends after the box, as for a missing file,
    // and says that the run failed.
    void badDelay_data()
    {
        // The settings file's text (when empty, no file is written) and whether the run window is
        // then shown.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("shown");
        QTest::newRow("visible window") << QByteArray() << true;
        QTest::newRow("invisible window") << QByteArray("[Set]\nDisp=0\n") << false;
    }

    void badDelay()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, shown);
        if (!settings.isEmpty())
            writeBytes(m_folder + QStringLiteral("Tempoly.ini"), settings);
        FormRig rig;
        // The third line, "soon", is no number. a is not launched either, since the whole file is
        // read before anything starts.
        rig.create({ task(QStringLiteral("bad.lst"), "1\r\na\r\nsoon\r\nb\r\n") });
        QCOMPARE(rig.dialogs.errors(), QStringList { QStringLiteral("Invalid numeric input.") });
        QCOMPARE(rig.dialogs.shown[0].caption, QStringLiteral("Tempoly 正在运行任务..."));
        QVERIFY(!rig.timer1.isEnabled());
        QVERIFY(!rig.started);
        QCOMPARE(rig.runWindow().showsWindow(), shown);
        QCOMPARE(rig.runWindow().exitStatus(), 1);
        QVERIFY(rig.launcher.targets.isEmpty());
    }

    void hiddenInterruptWindow()
    {
        // Disp=0 hides the window, but the run still launches a and ends the program.
        writeBytes(m_folder + QStringLiteral("Tempoly.ini"), "[Set]\r\nDisp=0\r\n");
        FormRig rig;
        rig.create({ task(QStringLiteral("a.lst"), "0\r\na\r\n") });
        QVERIFY(!rig.runWindow().showsWindow());
        rig.clock.advance(10);
        QCOMPARE(rig.launcher.targets, Targets { "a" });
        QVERIFY(programEnds());
    }

    void parsesTheCommandLine_data()
    {
        QTest::addColumn<QByteArrayList>("argv"); // after the program's name
        QTest::addColumn<int>("action"); // CommandLine::Action
        QTest::addColumn<QByteArrayList>("arguments"); // what the window is given
        QTest::addColumn<QString>("error");

        // Actions are carried as ints so that QTest can hold them in a column.
        const int start = int(CommandLine::Action::Start);
        const int help = int(CommandLine::Action::Help);
        const int version = int(CommandLine::Action::Version);
        const int check = int(CommandLine::Action::Check);
        const int error = int(CommandLine::Action::Error);
        const QByteArrayList none;
        const QByteArray legacy = "/home/me/\xc8\xd5\xb3\xa3.lst"; // code page 936, not UTF-8
        // No argument at all opens the editor.
        QTest::newRow("nothing: the editor") << none << start << none << QString();
        QTest::newRow("a task file")
            << QByteArrayList { "/t/a.lst" } << start << QByteArrayList { "/t/a.lst" } << QString();
        QTest::newRow("a name in code page 936, as its bytes")
            << QByteArrayList { legacy } << start << QByteArrayList { legacy } << QString();
        // After --, every argument is a name, even one that starts with '-'. Bytes that are not
        // UTF-8 pass through unchanged.
        QTest::newRow("after --, a name that begins with -, in code page 936")
            << QByteArrayList { "--", "-\xc8\xd5.lst" } << start
            << QByteArrayList { "-\xc8\xd5.lst" } << QString();
        QTest::newRow("-- --help") << QByteArrayList { "--", "--help" } << start
                                   << QByteArrayList { "--help" } << QString();
        QTest::newRow("./--help") << QByteArrayList { "./--help" } << start
                                  << QByteArrayList { "./--help" } << QString();
        // -- with nothing after it opens the editor.
        QTest::newRow("-- alone: the editor")
            << QByteArrayList { "--" } << start << none << QString();
        // A lone - is a name, not an option, and only the first name is kept.
        QTest::newRow("- is a name")
            << QByteArrayList { "-", "b" } << start << QByteArrayList { "-" } << QString();
        // Once a name is found, the rest is ignored, options included.
        QTest::newRow("later arguments and options ignored")
            << QByteArrayList { "/t/a.lst", "--bogus", "-h", "b.lst" } << start
            << QByteArrayList { "/t/a.lst" } << QString();
        // Qt's own options are passed over, and -platform takes its value with it.
        QTest::newRow("Qt's -platform and its value before the task")
            << QByteArrayList { "-platform", "offscreen", "/t/a.lst" } << start
            << QByteArrayList { "/t/a.lst" } << QString();
        QTest::newRow("Qt's --style=fusion and -reverse")
            << QByteArrayList { "--style=fusion", "-reverse", "/t/a.lst" } << start
            << QByteArrayList { "/t/a.lst" } << QString();
        QTest::newRow("-h") << QByteArrayList { "-h" } << help << none << QString();
        // --help wins over a task file that follows it.
        QTest::newRow("--help before a task file")
            << QByteArrayList { "--help", "/t/a.lst" } << help << none << QString();
        QTest::newRow("--version")
            << QByteArrayList { "--version" } << version << none << QString();
        QTest::newRow("--bogus") << QByteArrayList { "--bogus" } << error << none
                                 << QStringLiteral("Unknown option 'bogus'.");
        // An unknown option is an error even when a task file follows.
        QTest::newRow("-x before a task file") << QByteArrayList { "-x", "/t/a.lst" } << error
                                               << none << QStringLiteral("Unknown option 'x'.");
        QTest::newRow("-v is no --version")
            << QByteArrayList { "-v" } << error << none << QStringLiteral("Unknown option 'v'.");
        // --check takes the next argument as its file, with an optional -- between them.
        QTest::newRow("--check and its file") << QByteArrayList { "--check", "/t/a.lst" } << check
                                              << QByteArrayList { "/t/a.lst" } << QString();
        QTest::newRow("--check -- and a name that begins with -, in code page 936")
            << QByteArrayList { "--check", "--", "-\xc8\xd5.lst" } << check
            << QByteArrayList { "-\xc8\xd5.lst" } << QString();
        // The single-dash -check is taken as --check.
        QTest::newRow("-check -- --help") << QByteArrayList { "-check", "--", "--help" } << check
                                          << QByteArrayList { "--help" } << QString();
        QTest::newRow("--check -- --") << QByteArrayList { "--check", "--", "--" } << check
                                       << QByteArrayList { "--" } << QString();
        // --check=-- names a file called "--".
        QTest::newRow("--check=-- names the file --")
            << QByteArrayList { "--check=--" } << check << QByteArrayList { "--" } << QString();
        // A -- before --check makes --check the task file to start, and a.lst is ignored.
        QTest::newRow("-- --check: a task file to run")
            << QByteArrayList { "--", "--check", "a.lst" } << start << QByteArrayList { "--check" }
            << QString();
        // --check, or -platform, with no value after it is an error naming the option.
        QTest::newRow("--check -- without a file") << QByteArrayList { "--check",
            "--" } << error << none << QStringLiteral("Missing value after '--check'.");
        QTest::newRow("-platform without its value")
            << QByteArrayList { "-platform" } << error << none
            << QStringLiteral("Missing value after '-platform'.");
    }

    void parsesTheCommandLine()
    {
        QFETCH(QByteArrayList, argv);
        QFETCH(int, action);
        QFETCH(QByteArrayList, arguments);
        QFETCH(QString, error);
        // The program's path comes first, as argv[0], then the row's arguments. The pointers stay
        // valid while argv holds the arrays.
        std::vector<const char *> pointers { "/usr/bin/tempoly" };
        for (const QByteArray &argument : std::as_const(argv))
            pointers.push_back(argument.constData());
        const CommandLine line = parseCommandLine(int(pointers.size()), pointers.data());
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.arguments, arguments);
        QCOMPARE(line.error, error);
    }

    // The help's list and its usage lines name the options the parser takes, each as the parser
    // takes it: a name the help shows that the parser does not know, or a value it leaves out,
    // would send a user to an error.
    void helpNamesTheParsersOptions()
    {
        // Takes the option lines of the help: two spaces and a dash. The line for the separator, "
        // --  ", is skipped.
        QByteArrayList named;
        for (const QByteArray &line : optionLines().split('\n')) {
            if (!line.startsWith("  -") || line.startsWith("  --  "))
                continue;
            // "-h, --help  show this text", "--check [--] TASK-FILE".
            const QByteArray syntax = line.mid(2, line.indexOf("  ", 2) - 2);
            for (const QByteArray &written : syntax.split(',')) {
                const QByteArray name = written.trimmed().split(' ').constFirst();
                QByteArrayList argv { "/usr/bin/tempoly", name };
                if (line.contains("TASK-FILE"))
                    argv.append("/t/a.lst");
                std::vector<const char *> pointers;
                for (const QByteArray &argument : std::as_const(argv))
                    pointers.push_back(argument.constData());
                const CommandLine parsed = parseCommandLine(int(pointers.size()), pointers.data());
                // Each name must parse as an action of its own, neither an error nor a task file
                // to start.
                QVERIFY2(parsed.action != CommandLine::Action::Error
                        && parsed.action != CommandLine::Action::Start,
                    name.constData());
                named.append(name);
            }
        }
        // The names and their order, so that a new option in the parser must also appear in the
        // help.
        QCOMPARE(named,
            (QByteArrayList { "-h", "--help", "--check", "--login-items", "--take-login-items",
                "--restore-login-items", "--version" }));
        // Each name but --check must appear in the usage as a whole word, followed by a blank or
        // the line's end. --check is matched with its whole usage line below.
        for (const QByteArray &name : std::as_const(named)) {
            if (name != "--check")
                QVERIFY2(usageLines().contains(" " + name + " ")
                        || usageLines().contains(" " + name + "\n"),
                    name.constData());
        }
        QVERIFY(usageLines().contains("tempoly --check [--] TASK-FILE\n"));
    }

    void answersOnTheTerminal_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; none set when empty
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArrayList>("lines"); // lines standard output holds, in this order
        QTest::addColumn<QByteArray>("error"); // standard error, whole

        // The path of the program under test comes from TEMPOLY_EXE. The help prints the program's
        // canonical folder, so that folder with a trailing slash is expected.
        const QString exe = qEnvironmentVariable("TEMPOLY_EXE");
        const QByteArray folder = QFile::encodeName(QFileInfo(exe).canonicalPath()) + '/';
        // Expected in this order but not necessarily next to each other: other lines may lie
        // between them.
        const QByteArrayList usage { "Usage: tempoly [--] [TASK-FILE]",
            "       tempoly -h | --help | --version",
            "The tasks and the settings file Tempoly.ini live in the program's folder:",
            "  " + folder, "  -h, --help  show this text" };
        const QByteArrayList nothing;
        // Follows an unknown option's message on standard error, and the exit status is then 2.
        const QByteArray hint = "Try 'tempoly --help' for more information.\n";
        const QByteArray noDisplay = "tempoly: no display to open a window on: ";
        // With no platform chosen, the message names both variables. With one chosen by
        // QT_QPA_PLATFORM or -platform, it names only that one's.
        const QByteArray neither = noDisplay + "neither DISPLAY nor WAYLAND_DISPLAY is set\n";

        QTest::newRow("--version") << QStringList { "--version" } << QString() << 0
                                   << QByteArrayList { "Tempoly 1.22" } << QByteArray();
        QTest::newRow("--help") << QStringList { "--help" } << QString() << 0 << usage
                                << QByteArray();
        QTest::newRow("-h") << QStringList { "-h" } << QString() << 0 << usage << QByteArray();
        QTest::newRow("--help before a task file")
            << QStringList { "--help", "a.lst" } << QString() << 0 << usage << QByteArray();
        QTest::newRow("--bogus") << QStringList { "--bogus" } << QString() << 2 << nothing
                                 << "tempoly: Unknown option 'bogus'.\n" + hint;
        QTest::newRow("-x before a task file")
            << QStringList { "-x", "a.lst" } << QString() << 2 << nothing
            << "tempoly: Unknown option 'x'.\n" + hint;
        // Past the options these go on to open a window, and find no display for it.
        QTest::newRow("an option after the task file is not parsed")
            << QStringList { "a.lst", "--bogus" } << QString() << 1 << nothing << neither;
        QTest::newRow("-- --bogus is a task file")
            << QStringList { "--", "--bogus" } << QString() << 1 << nothing << neither;
        QTest::newRow("the editor") << QStringList() << QString() << 1 << nothing << neither;
        QTest::newRow("X11 chosen") << QStringList { "a.lst" } << QStringLiteral("xcb") << 1
                                    << nothing << noDisplay + "DISPLAY is not set\n";
        QTest::newRow("Wayland chosen") << QStringList { "a.lst" } << QStringLiteral("wayland") << 1
                                        << nothing << noDisplay + "WAYLAND_DISPLAY is not set\n";
        QTest::newRow("-platform xcb") << QStringList { "-platform", "xcb", "a.lst" } << QString()
                                       << 1 << nothing << noDisplay + "DISPLAY is not set\n";
    }

    void answersOnTheTerminal()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(int, status);
        QFETCH(QByteArrayList, lines);
        QFETCH(QByteArray, error);
        // With no display of any kind: these answers come before a window system is reached,
        // and none of them opens a window (Qt would abort, and say so on standard error).
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        // The runtime folder is an empty temporary one. A platform is set only when the row names
        // one.
        QProcessEnvironment environment = withoutDisplay(runtime.path());
        if (!platform.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QProcess program;
        program.setProcessEnvironment(environment);
        // Relative names such as a.lst resolve in the clean task folder, and none of these runs
        // gets as far as reading them.
        program.setWorkingDirectory(m_folder);
        program.start(qEnvironmentVariable("TEMPOLY_EXE"), arguments);
        // A program that hangs fails here after 20 seconds instead of holding up the run of tests.
        QVERIFY(program.waitForFinished(20'000));
        QCOMPARE(program.readAllStandardError(), error);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);
        const QByteArrayList output = program.readAllStandardOutput().split('\n');
        // Each expected line is searched for from where the previous one was found, which checks
        // their order.
        qsizetype at = 0;
        for (const QByteArray &line : std::as_const(lines)) {
            at = output.indexOf(line, at);
            QVERIFY2(at >= 0, line.constData());
        }
        // --version prints exactly one line. A row that expects no lines wants standard output
        // empty; its split still gives one empty element.
        if (arguments == QStringList { "--version" })
            QCOMPARE(output, (QByteArrayList { "Tempoly 1.22", "" }));
        if (lines.isEmpty())
            QCOMPARE(output, QByteArrayList { "" });
    }

    void checksATask_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // the task file; no file when null
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("error"); // standard error after the file's name, if any
        QTest::addColumn<int>("status");

        // A program, named by the environment, that the check reports as a program.
        const QByteArray recorder = qgetenv("TEMPOLY_ARGV_RECORDER");
        // Delays of -3, 2 and 0 give starts of 0.010, 2.010 and 3.010. A URL is reported as
        // "browser".
        QTest::newRow("a plain task")
            << "-3\r\n" + recorder + "\r\n2\r\n/tmp\r\n0\r\nhttp://example.com/\r\n"
            << "1\t0.010\tprogram\t" + recorder
                + "\n2\t2.010\tfolder\t/tmp\n3\t3.010\tbrowser\thttp://example.com/\n"
            << QByteArray() << 0;
        // 工具 in code page 936, a folder whose name is in UTF-8.
        QTest::newRow("a legacy file")
            << QByteArray("5\r\n\xb9\xa4\xbe\xdf\r\n")
            << QByteArray("1\t5.000\tfolder\t\xe5\xb7\xa5\xe5\x85\xb7\t\xe5\xb7\xa5\xe5\x85\xb7\n")
            << QByteArray() << 0;
        // The bad delay is on the third line. The item before it is still printed, the error names
        // file and line, and the status is 2.
        QTest::newRow("a bad delay")
            << QByteArray("1\r\n/tmp\r\nx\r\n/tmp\r\n") << QByteArray("1\t1.000\tfolder\t/tmp\n")
            << QByteArray(":3: Invalid numeric input.\n") << 2;
        // A null bytes array writes no file, so the only output is the error after the file's
        // name.
        QTest::newRow("a missing file")
            << QByteArray() << QByteArray() << QByteArray(": File not found.\n") << 2;
        // The rem line and the empty last item print as nothing yet leave the status 0. A target
        // that names nothing that exists, in the next row, makes the status 1.
        QTest::newRow("a rem line and the editor's empty last item")
            << QByteArray("1\r\nrem a note\r\n0\r\n/tmp\r\n\r\n")
            << QByteArray("1\t1.000\tnothing\trem a note\n2\t2.000\tfolder\t/tmp\n"
                          "3\t3.000\tnothing\t\n")
            << QByteArray() << 0;
        QTest::newRow("a name of nothing")
            << QByteArray("1\r\n/tmp\r\n1\r\n/no/such/file\r\n")
            << QByteArray("1\t1.000\tfolder\t/tmp\n2\t2.000\tnothing\t/no/such/file\n")
            << QByteArray() << 1;
        // "/tmp \t" shows its tab as \t, and the fifth field is the name launched, with the blanks
        // dropped. "a\b", LF, "c" is one target: the backslash is doubled and the lone LF shows as
        // \n.
        QTest::newRow("trailing blanks, a backslash and a lone LF")
            << QByteArray("1\r\n/tmp \t\r\n1\r\na\\b\nc\r\n")
            << QByteArray("1\t1.000\tfolder\t/tmp \\t\t/tmp\n2\t2.000\tnothing\ta\\\\b\\nc\n")
            << QByteArray() << 1;
    }

    // --check prints what a run would do, with no display and without launching anything.
    void checksATask()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, error);
        QFETCH(int, status);
        // Made for the legacy row, whose target, once decoded, must find this folder.
        QVERIFY(QDir(m_folder).mkdir(QString::fromUtf8("\xe5\xb7\xa5\xe5\x85\xb7")));
        const QString file = m_folder + QStringLiteral("check.lst");
        if (!bytes.isNull())
            writeBytes(file, bytes);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcess program;
        program.setProcessEnvironment(withoutDisplay(runtime.path()));
        program.setWorkingDirectory(m_folder);
        program.start(qEnvironmentVariable("TEMPOLY_EXE"), { QStringLiteral("--check"), file });
        QVERIFY(program.waitForFinished(20'000));
        QCOMPARE(program.readAllStandardOutput(), output);
        // Standard error starts with the file's path as given, in the local encoding, then the
        // row's text.
        QCOMPARE(program.readAllStandardError(),
            error.isEmpty() ? QByteArray() : QFile::encodeName(file) + error);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);
    }

    void checkNamesTheFile_data()
    {
        QTest::addColumn<QStringList>("arguments"); // after the program's name
        QTest::addColumn<QString>("kind"); // what the last argument names: file, fifo, folder, none
        QTest::addColumn<QByteArray>("bytes"); // a file's
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("error"); // standard error, whole
        QTest::addColumn<int>("status");

        const QByteArray none;
        const QByteArray fine = "1\r\n/tmp\r\n";
        const QByteArray folder = "1\t1.000\tfolder\t/tmp\n";
        // Builds the arguments "--check" followed by the given file.
        const auto check = [](const char *file) {
            return QStringList { QStringLiteral("--check"), QString::fromUtf8(file) };
        };
        // A missing file, a missing folder, and something that is not a regular file each have
        // their own message, and all give status 2.
        QTest::newRow("a missing file") << check("a.lst") << "none" << none << none
                                        << QByteArray("a.lst: File not found.\n") << 2;
        QTest::newRow("a missing folder") << check("no/such/a.lst") << "none" << none << none
                                          << QByteArray("no/such/a.lst: Invalid filename.\n") << 2;
        QTest::newRow("a folder") << check("tasks") << "folder" << none << none
                                  << QByteArray("tasks: File access denied.\n") << 2;
        QTest::newRow("a FIFO") << check("fifo.lst") << "fifo" << none << none
                                << QByteArray("fifo.lst: File access denied.\n") << 2;
        QTest::newRow("a device") << check("/dev/null") << "none" << none << none
                                  << QByteArray("/dev/null: File access denied.\n") << 2;
        // The name is echoed with its ESC as an escape.
        QTest::newRow("a name that holds ESC, as its escape")
            << check("a\x1b[2J.lst") << "none" << none << none
            << QByteArray("a\\x1b[2J.lst: File not found.\n") << 2;
        QTest::newRow("a bad delay after blank lines, with its line")
            << check("a.lst") << "file" << QByteArray("1\r\n/tmp\r\n\r\n\r\n  x\r\n") << folder
            << QByteArray("a.lst:5: Invalid numeric input.\n") << 2;
        QTest::newRow("a bad first delay")
            << check("a.lst") << "file" << QByteArray("soon\r\n/tmp\r\n") << none
            << QByteArray("a.lst:1: Invalid numeric input.\n") << 2;
        QTest::newRow("lines ended by LF alone")
            << check("a.lst") << "file" << QByteArray("1\n/tmp\nx\n/tmp\n") << folder
            << QByteArray("a.lst:3: Invalid numeric input.\n") << 2;
        QTest::newRow("a lone LF ends no line")
            << check("a.lst") << "file" << QByteArray("1\r\na\nb\r\nx\r\n")
            << QByteArray("1\t1.000\tnothing\ta\\nb\n")
            << QByteArray("a.lst:3: Invalid numeric input.\n") << 2;
        // -- lets a file name start with '-', and --check=-- names the file "--".
        QTest::newRow("--check -- -x.lst")
            << QStringList { "--check", "--", "-x.lst" } << "file" << fine << folder << none << 0;
        QTest::newRow("--check -- -x.lst with a bad delay")
            << QStringList { "--check", "--", "-x.lst" } << "file" << QByteArray("x\r\n/tmp\r\n")
            << none << QByteArray("-x.lst:1: Invalid numeric input.\n") << 2;
        QTest::newRow("--check -- --")
            << QStringList { "--check", "--", "--" } << "file" << fine << folder << none << 0;
        QTest::newRow("--check=--")
            << QStringList { "--check=--" } << "file" << fine << folder << none << 0;
    }

    // An error of --check names the file as it was given, and a bad delay's line as well.
    void checkNamesTheFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, error);
        QFETCH(int, status);
        // The file's name is the last argument without any "--check=" prefix, made in the test's
        // folder as the row's kind says. "none" makes nothing, so /dev/null is reached only by its
        // absolute path.
        QString name = arguments.last();
        name.remove(QStringLiteral("--check="));
        const QByteArray path = QFile::encodeName(m_folder + name);
        if (kind == QLatin1StringView("file"))
            writeBytes(path, bytes, 0600);
        else if (kind == QLatin1StringView("fifo"))
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (kind == QLatin1StringView("folder"))
            QCOMPARE(::mkdir(path.constData(), 0700), 0);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcess program;
        program.setProcessEnvironment(withoutDisplay(runtime.path()));
        program.setWorkingDirectory(m_folder);
        program.start(qEnvironmentVariable("TEMPOLY_EXE"), arguments);
        QVERIFY(program.waitForFinished(20'000));
        // Standard error is compared whole, before standard output.
        QCOMPARE(program.readAllStandardError(), error);
        QCOMPARE(program.readAllStandardOutput(), output);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);
    }

    void checkShowsControlsAsEscapes_data()
    {
        QTest::addColumn<QByteArray>("folder"); // made in the working folder first, unless empty
        QTest::addColumn<QByteArray>("bytes"); // the task file
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("status");

        const QByteArray none;
        // The window-title sequence, BEL and clear-screen all come out as escapes. The status is 1
        // because the target names nothing.
        QTest::newRow("title, bell and clear screen")
            << none << QByteArray("1\r\n\x1b]0;owned\x07\x1b[2J\r\n")
            << QByteArray("1\t1.000\tnothing\t\\x1b]0;owned\\x07\\x1b[2J\n") << 1;
        // The second line would take the first out of sight, and the program with it.
        QTest::newRow("cursor up and erase the line of a program")
            << none << QByteArray("1\r\n/bin/sh\r\n1\r\n\x1b[1A\x1b[2K\x1b[1Gnotes.txt\r\n")
            << QByteArray("1\t1.000\tprogram\t/bin/sh\n"
                          "2\t2.000\tnothing\t\\x1b[1A\\x1b[2K\\x1b[1Gnotes.txt\n")
            << 1;
        QTest::newRow("C1 CSI U+009B") << none
                                       << QByteArray("1\r\n\xc2\x9b"
                                                     "2J\r\n")
                                       << QByteArray("1\t1.000\tnothing\t\\u009b2J\n") << 1;
        QTest::newRow("RLO U+202E and PDI U+2069")
            << none << QByteArray("1\r\nreadme\xe2\x80\xaetxt.exe\xe2\x81\xa9\r\n")
            << QByteArray("1\t1.000\tnothing\treadme\\u202etxt.exe\\u2069\n") << 1;
        QTest::newRow("DEL, SOH, BS, VT, FF, US")
            << none << QByteArray("1\r\na\x7f\x01\x08\x0b\x0c\x1f\r\n")
            << QByteArray("1\t1.000\tnothing\ta\\x7f\\x01\\x08\\x0b\\x0c\\x1f\n") << 1;
        QTest::newRow("a lone 0x9b in a legacy file")
            << none << QByteArray("1\r\nx\x9b\r\n") << QByteArray("1\t1.000\tnothing\tx\\x9b\n")
            << 1;
        // A trailing blank is dropped: the launch names the folder, in the last field.
        QTest::newRow("the launch's name holds ESC")
            << QByteArray("esc\x1b[2J") << QByteArray("1\r\nesc\x1b[2J \r\n")
            << QByteArray("1\t1.000\tfolder\tesc\\x1b[2J \tesc\\x1b[2J\n") << 0;
        QTest::newRow("the launch's name holds RLO")
            << QByteArray("a\xe2\x80\xae") << QByteArray("1\r\na\xe2\x80\xae\t\r\n")
            << QByteArray("1\t1.000\tfolder\ta\\u202e\\t\ta\\u202e\n") << 0;
        // 日常 in code page 936: the target as the editor shows it, the name as its bytes.
        QTest::newRow("the launch's name in code page 936")
            << QByteArray("\xc8\xd5\xb3\xa3") << QByteArray("1\r\n\xc8\xd5\xb3\xa3 \r\n")
            << QByteArray("1\t1.000\tfolder\t\xe6\x97\xa5\xe5\xb8\xb8 \t\\xc8\\xd5\\xb3\\xa3\n")
            << 0;
    }

    // A task file cannot write to the terminal through --check: every control character in it
    // comes out as a visible escape, in the target and in the launch's name alike.
    void checkShowsControlsAsEscapes()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, output);
        QFETCH(int, status);
        // Made from bytes, so the folder's name can hold the control bytes that the row's target
        // names.
        if (!folder.isEmpty())
            QCOMPARE(::mkdir((QFile::encodeName(m_folder) + folder).constData(), 0700), 0);
        const QString file = m_folder + QStringLiteral("check.lst");
        writeBytes(file, bytes);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcess program;
        program.setProcessEnvironment(withoutDisplay(runtime.path()));
        program.setWorkingDirectory(m_folder);
        program.start(qEnvironmentVariable("TEMPOLY_EXE"), { QStringLiteral("--check"), file });
        QVERIFY(program.waitForFinished(20'000));
        QCOMPARE(program.readAllStandardOutput(), output);
        // Nothing goes to standard error, and the status follows the row.
        QCOMPARE(program.readAllStandardError(), QByteArray());
        QCOMPARE(program.exitCode(), status);
    }

    void answerThatCannotBeWrittenFails_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList { "--help" };
        QTest::newRow("--version") << QStringList { "--version" };
        // Of a task whose status would be 0.
        QTest::newRow("--check") << QStringList { "--check", "full.lst" };
    }

    void answerThatCannotBeWrittenFails()
    {
        QFETCH(QStringList, arguments);
        // For --check, writes the task file named by the last argument.
        if (arguments.size() > 1)
            writeBytes(m_folder + arguments.last(), "1\r\n/tmp\r\n");
        QProcess program;
        program.setWorkingDirectory(m_folder);
        program.setStandardOutputFile(QStringLiteral("/dev/full"));
        program.start(qEnvironmentVariable("TEMPOLY_EXE"), arguments);
        QVERIFY(program.waitForFinished(20'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // The status is 1, and the failed write is reported on standard error.
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(program.readAllStandardError(),
            QByteArray("tempoly: cannot write to standard output: No space left on device\n"));
    }

    void taskFileNamedLikeAnOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("./--help") << QStringList { "./--help" };
        QTest::newRow("-- --help") << QStringList { "--", "--help" };
        QTest::newRow("./--help with options behind it")
            << QStringList { "./--help", "--bogus", "--version" };
    }

    void taskFileNamedLikeAnOption()
    {
        // A task file called --help runs when it is named so that it cannot be an option.
        QFETCH(QStringList, arguments);
        // The task's one target is a stub from LaunchLog, and log.names reports the stubs that
        // ran.
        LaunchLog log(m_folder.chopped(1));
        task(QStringLiteral("--help"), "0\r\n" + log.stub(QStringLiteral("a")).toUtf8() + "\r\n");
        QProcess program;
        program.setWorkingDirectory(m_folder);
        program.start(qEnvironmentVariable("TEMPOLY_EXE"), arguments);
        QVERIFY(program.waitForFinished(20'000));
        // Status 0 and no help on standard output. QTRY_COMPARE retries until the log names the
        // stub, whose launch may end after the program does.
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
        QTRY_COMPARE(log.names(), QStringList { "a" });
    }
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
