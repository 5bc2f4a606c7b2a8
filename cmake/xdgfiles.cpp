// Writes the desktop entry and the MIME package that the program's start-up registration writes
// for an executable at EXE, so that the installed files and the registration agree byte for byte,
// and the entry that starts the editor at login, which the user copies into the autostart folder.
//   tempoly_xdgfiles EXE FOLDER   -> FOLDER/tempoly.desktop, FOLDER/tempoly.xml,
//                                    FOLDER/autostart/tempoly.desktop
// A file that already holds the right bytes is left alone (its time stays).
#include "platform/association.h"
#include "storage/filetype.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

bool update(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll() == data)
        return true;
    file.close();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size()
        && file.flush();
}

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
    const QString folder = QFile::decodeName(argv[2]);
    if (!QDir().mkpath(folder + QStringLiteral("/autostart"))
        || !update(folder + QStringLiteral("/tempoly.desktop"), desktopEntryText(argv[1]))
        || !update(folder + QStringLiteral("/tempoly.xml"), mimePackageText())
        || !update(
            folder + QStringLiteral("/autostart/tempoly.desktop"), autostartEntryText(argv[1]))) {
        std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
