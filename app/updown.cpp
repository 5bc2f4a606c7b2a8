// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/updown.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

namespace {

// Steps the number with the arrow keys while the edit box has the focus.
class ArrowKeys : public QObject
{
public:
    // Parented to the UpDown, so it is deleted with it, not with the edit box it filters.
    ArrowKeys(UpDown *upDown)
        : QObject(upDown)
        , m_upDown(upDown)
    { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Up and Down are consumed, so the edit box never sees them; every other event passes
            // on.
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                m_upDown->step(key == Qt::Key_Up ? 1 : -1);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    UpDown *m_upDown;
};

} // namespace

UpDown::UpDown(QWidget *parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->setAccessibleName(tr("增加"));
    m_down->setAccessibleName(tr("减少"));
    for (QToolButton *button : { m_up, m_down }) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(7, 7));
    }
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
    setFocusPolicy(Qt::TabFocus);
}

void UpDown::setAssociate(QLineEdit *edit)
{
    // From here on position() reads this box and step() writes into it.
    m_edit = edit;
    edit->installEventFilter(new ArrowKeys(this));
}

void UpDown::setRange(int min, int max)
{
    m_min = min;
    m_max = max;
    // The stored position is pulled into the new range; a number typed in the box is clamped only
    // when it is read.
    m_position = std::clamp(m_position, min, max);
}

int UpDown::position() const
{
    if (m_edit) {
        bool ok = false;
        // A typed number wins over the stored one and is clamped to the range: with 0..100, " 250"
        // reads as 100. An empty box or text that is no whole number gives the stored position.
        const int typed = m_edit->text().trimmed().toInt(&ok);
        if (ok)
            return std::clamp(typed, m_min, m_max);
    }
    return m_position;
}

void UpDown::setPosition(int position)
{
    m_position = std::clamp(position, m_min, m_max);
}

void UpDown::step(int direction)
{
    // The step starts from what position() reads, so a typed 7 and Up give 8. At an end of the
    // range the number stays, but the box is still rewritten and clicked is still emitted.
    m_position = std::clamp(position() + direction, m_min, m_max);
    if (m_edit)
        m_edit->setText(QString::number(m_position));
    emit clicked();
}

void UpDown::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        step(event->key() == Qt::Key_Up ? 1 : -1);
    else
        QWidget::keyPressEvent(event);
}

void UpDown::resizeEvent(QResizeEvent *)
{
    // Each arrow takes half the height, and the lower one gets the odd pixel: a height of 21 gives
    // 10 and 11.
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}
