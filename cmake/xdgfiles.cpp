// Writes the desktop entry and the MIME package that the program's start-up registration writes
// for an executable at EXE, so that the installed files and the registration agree byte for byte.
//   tempoly_xdgfiles EXE FOLDER   -> FOLDER/tempoly.desktop, FOLDER/tempoly.xml
// A file that already holds the right bytes is left alone (its time stays).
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

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s EXECUTABLE FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QFile::decodeName(argv[2]);
    if (!QDir().mkpath(folder)
        || !update(folder + QStringLiteral("/tempoly.desktop"), desktopEntryText(argv[1]))
        || !update(folder + QStringLiteral("/tempoly.xml"), mimePackageText())) {
        std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
