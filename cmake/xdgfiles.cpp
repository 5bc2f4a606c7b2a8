// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the installed program's desktop files for an executable at EXE: the menu entry, the
// association entry and the MIME package that the program's start-up registration writes (so
// that the installed files and the registration agree byte for byte), and the entry that starts
// the editor at login, which the user copies into the autostart folder.
//   tempoly_xdgfiles EXE FOLDER   -> FOLDER/tempoly.desktop, FOLDER/tempoly-open.desktop,
//                                    FOLDER/tempoly.xml, FOLDER/autostart/tempoly.desktop
// A file that already holds the right bytes is left alone (its time stays).
#include "platform/xdg.h"
#include "storage/filetype.h"

#include <QFile>

#include <cstdio>

namespace {

// No file argument: the editor opens, and its automatic start runs the last task.
QByteArray autostartEntryText(QByteArrayView executablePath)
{
    QByteArray entry = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Tempoly\n"
                       "Name[zh_CN]=Tempoly 延时启动\n"
                       "Comment=Open Tempoly at login, to start the last task automatically\n"
                       "Comment[zh_CN]=登录时打开 Tempoly，以便自动执行上一次运行的任务\n";
    entry += "Exec=" + Xdg::execArgument(executablePath) + '\n';
    entry += "Icon=tempoly\n"
             "Terminal=false\n";
    return entry;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s EXECUTABLE FOLDER\n", argv[0]);
        return 2;
    }
    // The same writer as the start-up's: missing folders are made, and a file that holds the
    // right bytes already is left alone.
    const QString folder = QFile::decodeName(argv[2]);
    const auto written = [](const QString &path, const QByteArray &data) {
        return Xdg::updateFile(path, data) != Xdg::FileUpdate::Failed;
    };
    if (!written(folder + QStringLiteral("/tempoly.desktop"), menuEntryText(argv[1]))
        || !written(folder + QStringLiteral("/tempoly-open.desktop"), associationEntryText(argv[1]))
        || !written(folder + QStringLiteral("/tempoly.xml"), mimePackageText())
        || !written(
            folder + QStringLiteral("/autostart/tempoly.desktop"), autostartEntryText(argv[1]))) {
        std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
