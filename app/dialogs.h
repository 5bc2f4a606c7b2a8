// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <optional>

class QWidget;

// The program's message boxes and its save dialog, behind one small interface so that tests
// answer them instead of a person.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // A message with one OK button.
    virtual void message(QWidget *owner, const QString &caption, const QString &text) = 0;
    // An error with the stop icon and one OK button.
    virtual void error(QWidget *owner, const QString &caption, const QString &text) = 0;
    // A Yes/No question with the information icon, above other windows; true for Yes.
    virtual bool confirm(QWidget *owner, const QString &caption, const QString &text) = 0;
    // The save-file dialog, in folder, for task files; the chosen path, or nothing on cancel.
    virtual std::optional<QString> saveFileName(QWidget *owner, const QString &folder) = 0;
    // Closes the boxes and dialogs that are up, as their Cancel or close button would: at the
    // end of the session nobody answers them.
    virtual void closeAll() = 0;
};

// The real boxes and dialog.
class QtDialogs final : public Dialogs
{
public:
    void message(QWidget *owner, const QString &caption, const QString &text) override;
    void error(QWidget *owner, const QString &caption, const QString &text) override;
    bool confirm(QWidget *owner, const QString &caption, const QString &text) override;
    std::optional<QString> saveFileName(QWidget *owner, const QString &folder) override;
    void closeAll() override;
};
