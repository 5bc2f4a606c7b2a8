// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QWidget;
struct Settings;

// The copying between the settings and the editor's controls, row by row of the settings table:
// each option's control is found by its objectName. The last task has none.
void showSettings(QWidget &window, const Settings &settings);
// What the controls show, as settings; the last task is left empty.
Settings shownSettings(const QWidget &window);
