// Writes the desktop entry and the MIME package that the program's start-up registration writes
// for an executable at EXE, so that the installed files and the registration agree byte for byte.
//   tempoly_xdgfiles EXE FOLDER   -> FOLDER/tempoly.desktop, FOLDER/tempoly.xml
// A file that already holds the right bytes is left alone (its time stays).
#include "platform/association.h"
#include "storage/filetype.h"

#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s EXECUTABLE FOLDER\n", argv[0]);
        return 2;
    }
    // The same writer as the start-up's: missing folders are made, and a file that holds the
    // right bytes already is left alone.
    const QString folder = QFile::decodeName(argv[2]);
    if (Xdg::updateFile(folder + QStringLiteral("/tempoly.desktop"), desktopEntryText(argv[1]))
            == Xdg::FileUpdate::Failed
        || Xdg::updateFile(folder + QStringLiteral("/tempoly.xml"), mimePackageText())
            == Xdg::FileUpdate::Failed) {
        std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
