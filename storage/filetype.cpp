// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/filetype.h"

#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/xdg.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

constexpr QByteArrayView mimeType = "application/x-tempoly-task";
constexpr QByteArrayView desktopId = "tempoly-open.desktop";

// The type's name, as file managers show it, in English and in Chinese: a Chinese session reads
// the name the save dialog gives task files.
const char mimePackage[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-tempoly-task">
    <comment>Tempoly Script File</comment>
    <comment xml:lang="zh_CN">Tempoly的任务</comment>
    <sub-class-of type="text/plain"/>
    <icon name="application-x-tempoly-task"/>
    <glob pattern="*.lst"/>
  </mime-type>
</mime-info>
)xml";

// The icons that the program ships, data/icons/*.svg, compiled into this library.
QByteArray icon(const QString &name)
{
    QFile file(QStringLiteral(":/tempoly/icons/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw Error("Failed to set data for ''");
    return file.readAll();
}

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

// A "tempoly.desktop" in the data folder is the menu entry's ID. One that holds exactly what a
// start of an earlier release wrote there names the executable of its Exec line. Naming the
// program installed beside this data folder (<prefix>/lib/tempoly for <prefix>/share, as with the
// default ~/.local), it is the install's menu entry and stays; naming any other executable, it
// was a start's: it goes, and the installed program's menu entry is put back where it stood.
// Anything else is not ours to touch.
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

void registerFileType()
{
    const QString data = Xdg::dataHome();
    const QString mimeFolder = data + QStringLiteral("/mime");
    const QString package = mimeFolder + QStringLiteral("/packages/tempoly.xml");
    const QString icons = data + QStringLiteral("/icons/hicolor/scalable/");

    const bool packageWritten
        = check(Xdg::updateFile(package, mimePackageText())) == Xdg::FileUpdate::Written;
    check(Xdg::updateFile(icons + QStringLiteral("mimetypes/application-x-tempoly-task.svg"),
        icon(QStringLiteral("application-x-tempoly-task.svg"))));
    check(Xdg::updateFile(
        icons + QStringLiteral("apps/tempoly.svg"), icon(QStringLiteral("tempoly.svg"))));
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
