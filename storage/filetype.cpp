#include "storage/filetype.h"

#include "platform/association.h"
#include "platform/error.h"
#include "platform/filesystem.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

constexpr QByteArrayView mimeType = "application/x-tempoly-task";
constexpr QByteArrayView desktopId = "tempoly-open.desktop";

const char mimePackage[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-tempoly-task">
    <comment>Tempoly Script File</comment>
    <sub-class-of type="text/plain"/>
    <icon name="application-x-tempoly-task"/>
    <glob pattern="*.lst"/>
  </mime-type>
</mime-info>
)xml";

// The icons are data/icons/*.svg, kept here as text so that the registration needs no resource
// of the application's; the tests compare the installed files with data/icons.
const char taskIcon[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <path d="M12 4 H40 L52 16 V60 H12 Z" fill="#ffffff" stroke="#5a6570" stroke-width="2" stroke-linejoin="round"/>
  <path d="M40 4 V16 H52" fill="#dfe6ee" stroke="#5a6570" stroke-width="2" stroke-linejoin="round"/>
  <g stroke="#9aa6b2" stroke-width="2" stroke-linecap="round">
    <line x1="18" y1="22" x2="26" y2="22"/>
    <line x1="18" y1="28" x2="40" y2="28"/>
    <line x1="18" y1="34" x2="26" y2="34"/>
    <line x1="18" y1="40" x2="36" y2="40"/>
  </g>
  <circle cx="40" cy="48" r="10" fill="#2f7bd0" stroke="#16467f" stroke-width="1.5"/>
  <path d="M40 48 V41 M40 48 L45 51" stroke="#ffffff" stroke-width="2.2" stroke-linecap="round"/>
</svg>
)xml";

const char programIcon[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <defs>
    <linearGradient id="face" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#4f9be8"/>
      <stop offset="1" stop-color="#1f5fae"/>
    </linearGradient>
  </defs>
  <circle cx="32" cy="34" r="26" fill="url(#face)" stroke="#16467f" stroke-width="2"/>
  <circle cx="32" cy="34" r="20" fill="#ffffff"/>
  <rect x="28" y="3" width="8" height="6" rx="2" fill="#16467f"/>
  <g stroke="#16467f" stroke-width="2" stroke-linecap="round">
    <line x1="32" y1="16" x2="32" y2="19"/>
    <line x1="50" y1="34" x2="47" y2="34"/>
    <line x1="32" y1="52" x2="32" y2="49"/>
    <line x1="14" y1="34" x2="17" y2="34"/>
  </g>
  <path d="M32 34 L32 22" stroke="#1f2a36" stroke-width="3" stroke-linecap="round"/>
  <path d="M32 34 L41 39" stroke="#1f2a36" stroke-width="3" stroke-linecap="round"/>
  <path d="M28 28 L38 34 L28 40 Z" fill="#e8543f" opacity="0.9"/>
  <circle cx="32" cy="34" r="2.5" fill="#1f2a36"/>
</svg>
)xml";

} // namespace

namespace {

// The texts both entries share: names and comment in English and Chinese.
const char entryHead[] = "[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=Tempoly\n"
                         "Name[zh_CN]=Tempoly 延时启动\n"
                         "GenericName=Delayed Launcher\n"
                         "GenericName[zh_CN]=延时启动器\n"
                         "Comment=Start programs, documents and web pages one after another\n"
                         "Comment[zh_CN]=按各自的延时依次启动程序、文档和网页\n";

// What starts before this version wrote as "tempoly.desktop", the ID of the menu entry, for the
// executable they ran from: first without the Chinese names, then with them.
QByteArrayList earlierStartEntries(QByteArrayView executablePath)
{
    const QByteArray tail = "Exec=" + Xdg::execArgument(executablePath)
        + " %f\nIcon=tempoly\nTerminal=false\nMimeType=" + mimeType.toByteArray()
        + ";\nCategories=Utility;\n";
    return { "[Desktop Entry]\nType=Application\nName=Tempoly\n"
             "Comment=Start programs, documents and web pages one after another\n"
            + tail,
        entryHead + tail };
}

} // namespace

QByteArray menuEntryText(QByteArrayView executablePath)
{
    // No file and no MIME type: from the menu the editor opens, and task files are the
    // association entry's. That also sets it apart from every entry an earlier start wrote.
    QByteArray entry = entryHead;
    entry += "Exec=" + Xdg::execArgument(executablePath) + '\n';
    entry += "Icon=tempoly\n"
             "Terminal=false\n"
             "Categories=Utility;\n";
    return entry;
}

QByteArray associationEntryText(QByteArrayView executablePath)
{
    QByteArray entry = entryHead;
    // %f: the shell hands over one file, as a local path.
    entry += "Exec=" + Xdg::execArgument(executablePath) + " %f\n";
    entry += "Icon=tempoly\n"
             "Terminal=false\n"
             // Offered for task files, never shown as a second program in the menus.
             "NoDisplay=true\n";
    entry += "MimeType=" + mimeType.toByteArray() + ";\n";
    return entry;
}

QByteArray mimePackageText()
{
    return QByteArray(mimePackage);
}

namespace {

// Every refusal reads the same to the user; the files after it are not touched.
Xdg::FileUpdate check(Xdg::FileUpdate update)
{
    if (update == Xdg::FileUpdate::Failed)
        throw Error("Failed to set data for ''");
    return update;
}

// Before this version every start wrote its association as "tempoly.desktop", the installed menu
// entry's ID, and so took the menu over for whichever copy was started last (a build tree's, with
// its example tasks). Such a file is recognised by its bytes: exactly what an earlier start wrote
// for the executable that its Exec line names. An earlier install wrote the very same bytes for
// the installed executable, so an entry naming the program installed beside this data folder
// (<prefix>/lib/tempoly for <prefix>/share, as with the default ~/.local) is that menu entry and
// stays. One naming any other executable was a start's: it goes, and where it had overwritten the
// installed program's menu entry, that entry is put back. Anything else is not ours to touch.
void replaceEarlierStartEntry(const QString &data)
{
    const QString path = data + QStringLiteral("/applications/tempoly.desktop");
    const std::optional<QByteArray> entry = Xdg::fileContents(path);
    if (!entry)
        return;
    const qsizetype exec = entry->indexOf("\nExec=");
    const qsizetype end = entry->indexOf('\n', exec + 1);
    if (exec < 0 || end < 0)
        return;
    constexpr qsizetype key = sizeof("\nExec=") - 1;
    const std::optional<QByteArray> program
        = Xdg::execProgram(QByteArrayView(*entry).sliced(exec + key, end - exec - key));
    if (!program || !earlierStartEntries(*program).contains(*entry))
        return;

    const QByteArray installed = QFile::encodeName(
        QFileInfo(data + QStringLiteral("/../lib/tempoly/tempoly")).canonicalFilePath());
    if (*program == installed)
        return;
    if (!installed.isEmpty())
        check(Xdg::updateFile(path, menuEntryText(installed)));
    else
        check(Xdg::removeFile(path));
}

} // namespace

void RegisterFileType()
{
    const QString data = Xdg::dataHome();
    const QString mimeFolder = data + QStringLiteral("/mime");
    const QString package = mimeFolder + QStringLiteral("/packages/tempoly.xml");
    const QString icons = data + QStringLiteral("/icons/hicolor/scalable/");

    const bool packageWritten
        = check(Xdg::updateFile(package, mimePackageText())) == Xdg::FileUpdate::Written;
    check(Xdg::updateFile(
        icons + QStringLiteral("mimetypes/application-x-tempoly-task.svg"), QByteArray(taskIcon)));
    check(Xdg::updateFile(icons + QStringLiteral("apps/tempoly.svg"), QByteArray(programIcon)));
    // The copy started last opens task files; the menu entry and the autostart entry, which
    // name the installed program, are not ours to write.
    check(Xdg::updateFile(data + QStringLiteral("/applications/") + QLatin1String(desktopId),
        associationEntryText(FileSystem::programPath())));
    replaceEarlierStartEntry(data);
    check(Xdg::setDefaultApplication(
        Xdg::configHome() + QStringLiteral("/mimeapps.list"), mimeType, desktopId));

    // The compiled database is what file managers read; rebuilding it takes a while, so only
    // when our package is newer (a start before may have been without the tool).
    if (packageWritten || Xdg::mimeCacheOutdated(mimeFolder, package))
        Xdg::updateMimeDatabase(mimeFolder);
}
