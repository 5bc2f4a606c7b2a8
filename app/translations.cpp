// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

InterfaceLanguage chooseInterfaceLanguage(const QStringList &uiLanguages)
{
    for (const QString &language : uiLanguages) {
        // "C" and "POSIX" name no language: the next one may.
        if (language.isEmpty() || language == QLatin1StringView("C")
            || language == QLatin1StringView("POSIX"))
            continue;
        const bool chinese = language.startsWith(QLatin1StringView("zh"), Qt::CaseInsensitive)
            && (language.size() == 2 || language[2] == u'-' || language[2] == u'_');
        return chinese ? InterfaceLanguage::Chinese : InterfaceLanguage::English;
    }
    return InterfaceLanguage::Chinese;
}

InterfaceLanguage interfaceLanguage()
{
    // As Qt's own QT_LAYOUT_DIRECTION: a text whose translation names the translation's language.
    //: The language of this translation, as QLocale names it. The window lays itself out by it.
    return QCoreApplication::translate("Translations", "zh_CN") == QLatin1StringView("zh_CN")
        ? InterfaceLanguage::Chinese
        : InterfaceLanguage::English;
}

void installTranslators()
{
    QCoreApplication *app = QCoreApplication::instance();
    // The program's texts are written in Chinese and need no translator there; Qt's are written
    // in English and need none under English.
    if (chooseInterfaceLanguage(QLocale().uiLanguages()) == InterfaceLanguage::English) {
        auto *english = new QTranslator(app);
        if (english->load(QStringLiteral(":/i18n/tempoly_en.qm")))
            QCoreApplication::installTranslator(english);
        return;
    }
    auto *qt = new QTranslator(app);
    if (qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
}
