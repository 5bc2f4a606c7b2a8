// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What screen readers and UI-testing tools see of a TabControl: a page tab list with one page
// tab per tab, and the page as its last child. For QAccessible::installFactory.
QAccessibleInterface *tabControlAccessibleFactory(const QString &className, QObject *object);
