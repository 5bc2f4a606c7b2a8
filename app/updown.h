// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A pair of up and down arrows that steps a number and writes it into the edit box it is
// attached to. Reading the position reads the edit box, so a number typed there counts too. Our
// own, not a QSpinBox, for fidelity to the window's design alone: there the edit box and the
// arrows are two controls with places, names and accessible names of their own, and the box
// shows a number from the settings file as it stands, where a spin box would clamp it.
class UpDown : public QWidget
{
    Q_OBJECT
public:
    explicit UpDown(QWidget *parent = nullptr);

    void setAssociate(QLineEdit *edit);
    QLineEdit *associate() const { return m_edit; }
    void setRange(int min, int max);
    int position() const;
    void setPosition(int position);
    // One step up (+1) or down (-1), stopping at the ends of the range.
    void step(int direction);

signals:
    // After a step by the arrows or the arrow keys.
    void clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *m_up;
    QToolButton *m_down;
    QLineEdit *m_edit = nullptr;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
};
