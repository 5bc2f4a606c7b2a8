// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Decodes the window's PNG icons at build time into bare pixels, which the program builds its
// window icons from: decoding a PNG at run time goes through QImageReader, which loads every
// image-format plugin there is (JPEG, GIF, ICO and their libraries) and keeps them, about half a
// megabyte of a task file's run.
//   tempoly_iconpixels PNG OUT    -> OUT holds the image's RGBA bytes (premultiplied), row by row
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tempoly_iconpixels PNG OUT\n");
        return 2;
    }
    const QImage image
        = QImage(QFile::decodeName(argv[1])).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull() || image.width() != image.height()) {
        std::fprintf(stderr, "tempoly_iconpixels: %s is no square image\n", argv[1]);
        return 1;
    }
    QFile out(QFile::decodeName(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "tempoly_iconpixels: cannot write %s\n", argv[2]);
        return 1;
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const char *>(image.constScanLine(y));
        if (out.write(row, qint64(image.width()) * 4) != qint64(image.width()) * 4)
            return 1;
    }
    return out.flush() ? 0 : 1;
}
