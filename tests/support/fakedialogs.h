// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Answers the program's boxes and dialogs as a test tells it to, and records what they showed.
class FakeDialogs final : public Dialogs
{
public:
    struct Shown
    {
        QString kind; // "message", "error", "confirm" or "save"
        QString caption;
        QString text;
    };

    void message(QWidget *, const QString &caption, const QString &text) override
    {
        shown.append({ QStringLiteral("message"), caption, text });
        if (during)
            during();
    }
    void error(QWidget *, const QString &caption, const QString &text) override
    {
        shown.append({ QStringLiteral("error"), caption, text });
        if (during)
            during();
    }
    bool confirm(QWidget *, const QString &caption, const QString &text) override
    {
        shown.append({ QStringLiteral("confirm"), caption, text });
        return confirmAnswer;
    }
    std::optional<QString> saveFileName(QWidget *, const QString &folder) override
    {
        shown.append({ QStringLiteral("save"), QString(), folder });
        return saveAnswer;
    }

    void closeAll() override { ++closedAll; }

    QStringList errors() const
    {
        QStringList texts;
        for (const Shown &box : shown) {
            if (box.kind == QLatin1StringView("error"))
                texts.append(box.text);
        }
        return texts;
    }

    QList<Shown> shown;
    bool confirmAnswer = true;
    std::optional<QString> saveAnswer;
    std::function<void()> during; // runs while a message or error box is up
    int closedAll = 0; // how often the boxes that are up were closed
};
