// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/placement.h"

#include <QTest>

// The editor's designed frame on screens too small for it.
class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void fitIntoArea_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("fitted");
        // The frame that most rows fit.
        const QRect design(207, 140, 519, 363);
        QTest::newRow("fits: stays") << design << QRect(0, 0, 1280, 1024) << design;
        QTest::newRow("fits exactly") << design << QRect(207, 140, 519, 363) << design;
        // 640 − 519 = 121, so x moves to 121 and y stays put.
        QTest::newRow("past the right edge: moves left")
            << design << QRect(0, 0, 640, 512) << QRect(121, 140, 519, 363);
        // 480 − 363 = 117.
        QTest::newRow("past the bottom edge: moves up")
            << design << QRect(0, 0, 800, 480) << QRect(207, 117, 519, 363);
        QTest::newRow("behind a panel on the left and top: moves right and down")
            << design << QRect(300, 200, 980, 824) << QRect(300, 200, 519, 363);
        // The width shrinks to the area's 500 at its left edge, 10; the height fits, so y stays
        // 140.
        QTest::newRow("wider than the area: as wide, at its left")
            << design << QRect(10, 0, 500, 1024) << QRect(10, 140, 500, 363);
        QTest::newRow("larger than the area: fills it")
            << design << QRect(0, 24, 427, 320) << QRect(0, 24, 427, 320);
        // The area ends at 1280 + 1024 = 2304, and 2304 − 519 = 1785.
        QTest::newRow("on a second screen to the right") << QRect(1900, 140, 519,
            363) << QRect(1280, 0, 1024, 768) << QRect(1785, 140, 519, 363);
    }

    void fitIntoArea()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QFETCH(QRect, fitted);
        // The leading :: calls the free function, not this slot of the same name.
        QCOMPARE(::fitIntoArea(frame, area), fitted);
    }
};

QTEST_APPLESS_MAIN(TestPlacement)
#include "tst_placement.moc"
