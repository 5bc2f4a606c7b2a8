// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

// The interface speaks Chinese, as designed, or English.
enum class InterfaceLanguage { Chinese, English };

// The language for the user's interface languages, first preferred first, as
// QLocale::uiLanguages() gives them ("zh-CN", "de-DE", "C" ...): Chinese where the first one that
// names a language is Chinese, and where none does (the C or POSIX locale, none set); English for
// any other, which its readers read sooner than Chinese.
InterfaceLanguage chooseInterfaceLanguage(const QStringList &uiLanguages);

// The language of the texts that tr() gives now: Chinese until a translation is installed.
InterfaceLanguage interfaceLanguage();

// Installs the program's translators for the system locale's interface languages: the English
// texts under English, and Qt's own Chinese texts (its standard buttons) under Chinese. Called
// once, from main(), after the application object is made.
void installTranslators();
