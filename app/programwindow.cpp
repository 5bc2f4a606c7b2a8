// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/programwindow.h"

#include "app/dialogs.h"
#include "platform/error.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QResource>
#include <QToolTip>

namespace ProgramWindow {

QString programTitle()
{
    return QStringLiteral("Tempoly");
}

void setUp(QMainWindow &window)
{
    window.setObjectName(QStringLiteral("Form1"));
    window.setWindowTitle(QCoreApplication::translate("ProgramWindow", "Tempoly v%1")
                              .arg(QStringLiteral(TEMPOLY_VERSION)));
}

void setProgramIcon(QWidget &window, std::initializer_list<int> sizes)
{
    // Each size as drawn, so that a title bar or a task bar shows a small one as drawn, not the
    // large one shrunk. The window keeps every image for as long as it lives. The pixels lie
    // uncompressed in the program's resources (app/iconpixels.cpp): no image reader is needed.
    QIcon icon;
    for (const int size : sizes) {
        const QResource pixels(QStringLiteral(":/icons/tempoly-%1.rgba").arg(size));
        if (pixels.data() == nullptr || pixels.size() != qint64(size) * size * 4
            || pixels.compressionAlgorithm() != QResource::NoCompression)
            continue;
        const QImage image(
            pixels.data(), size, size, size * 4, QImage::Format_RGBA8888_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    window.setWindowIcon(icon);
}

void setToolTipColours()
{
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(221, 238, 255));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
}

bool runCatching(
    const std::function<void()> &handler, const std::function<void(const QString &)> &show)
{
    try {
        handler();
        return true;
    } catch (const Error &error) {
        show(error.text());
    } catch (const std::bad_alloc &) {
        show(QStringLiteral("Out of memory"));
    } catch (const std::exception &error) {
        // Nothing of ours throws anything else; whatever the libraries throw still reaches the
        // user as an error, never as a crash.
        show(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

bool runAtEdge(
    Dialogs &dialogs, QWidget &window, const QString &caption, const std::function<void()> &handler)
{
    return runCatching(handler, [&](const QString &text) {
        dialogs.error(window.isVisible() ? &window : nullptr, caption, errorBoxText(text));
    });
}

bool runWithoutBox(const std::function<void()> &handler)
{
    return runCatching(handler,
        [](const QString &text) { qWarning("tempoly: %s", qUtf8Printable(errorBoxText(text))); });
}

void endProgram()
{
    // Queued, so that it also ends a loop that has not started yet.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

bool platformFramesWindows()
{
    return QGuiApplication::platformName() != QLatin1StringView("offscreen");
}

} // namespace ProgramWindow
