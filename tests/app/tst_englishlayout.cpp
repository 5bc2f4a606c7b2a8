// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/formrig.h"

#include "app/tabcontrol.h"
#include "app/translations.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTranslator>

// The editor and the run window in English: every text whole at the size of the rest, the
// frame grown where the texts need it, and a smallest size at which everything stays usable.
class TestEnglishLayout : public QObject
{
    Q_OBJECT

    QTranslator m_english;

    // Where a widget's text does not fit its place: its width and, for a wrapped label, its
    // height.
    static QString cutOff(QWidget *widget)
    {
        // The design's boxes are lower than the style's hint for them: the text's own height
        // is what must fit.
        const QSize hint(widget->sizeHint().width(), widget->fontMetrics().height());
        auto *label = qobject_cast<QLabel *>(widget);
        if (label && label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height())
                return widget->objectName() + QStringLiteral(": too low");
            return {};
        }
        if (hint.width() > widget->width() || hint.height() > widget->height())
            return QStringLiteral("%1: needs %2x%3, has %4x%5")
                .arg(widget->objectName())
                .arg(hint.width())
                .arg(hint.height())
                .arg(widget->width())
                .arg(widget->height());
        return {};
    }

    static QList<QWidget *> texts(QWidget &window)
    {
        QList<QWidget *> found;
        for (QWidget *widget : window.findChildren<QWidget *>()) {
            if (!widget->objectName().isEmpty()
                && !widget->objectName().startsWith(QLatin1StringView("qt_"))
                && (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QGroupBox *>(widget)
                    || (qobject_cast<QLabel *>(widget)
                        && widget->objectName() != QLatin1StringView("StatusPanel")
                        && widget->objectName() != QLatin1StringView("CountdownLabel"))))
                found.append(widget);
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        cleanTaskFolder();
        writeBytes(testTaskFolder().path() + "a.lst", "1\r\na\r\n");
        QVERIFY(m_english.load(QStringLiteral(":/i18n/tempoly_en.qm")));
        QVERIFY(QCoreApplication::installTranslator(&m_english));
        QCOMPARE(interfaceLanguage(), InterfaceLanguage::English);
    }

    void textsWhole()
    {
        FormRig rig;
        rig.create();
        rig.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
        QCOMPARE(control<QPushButton>(*rig.form, "Button2")->text(), QStringLiteral("Exit"));
        QCOMPARE(
            control<QCheckBox>(*rig.form, "CheckBox3")->text(), QStringLiteral("Auto-run after"));
        QCOMPARE(
            control<QLabel>(*rig.form, "AutoRunDelayLabel")->text(), QStringLiteral("seconds"));
        QStringList faults;
        for (QWidget *widget : texts(*rig.form)) {
            const QString fault = cutOff(widget);
            if (!fault.isEmpty())
                faults.append(fault);
            // Within its parent, and no text smaller than the rest.
            if (!widget->parentWidget()->rect().contains(widget->geometry()))
                faults.append(widget->objectName() + QStringLiteral(": outside its parent"));
            if (widget->font().pixelSize() != rig.form->font().pixelSize())
                faults.append(widget->objectName() + QStringLiteral(": smaller text"));
        }
        // Stop, the Run button's caption during a run, has its room too.
        QPushButton *run = control<QPushButton>(*rig.form, "Button1");
        run->setText(QStringLiteral("Stop"));
        faults.append(cutOff(run));
        faults.removeAll(QString());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        // The row of the automatic start: its words, box and arrows apart, in that order.
        const QRect before = control<QCheckBox>(*rig.form, "CheckBox3")->geometry();
        const QRect box = control<QWidget>(*rig.form, "Edit1")->geometry();
        const QRect arrows = control<QWidget>(*rig.form, "UpDown1")->geometry();
        const QRect after = control<QLabel>(*rig.form, "AutoRunDelayLabel")->geometry();
        auto *check = control<QCheckBox>(*rig.form, "CheckBox3");
        QStyleOptionButton option;
        option.initFrom(check);
        const int wordsEnd = before.x()
            + check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check).x()
            + check->fontMetrics().horizontalAdvance(check->text());
        QVERIFY2(wordsEnd <= box.x() + 1, qPrintable(QString::number(wordsEnd)));
        QCOMPARE(arrows.x(), box.right() + 1);
        QVERIFY(after.x() >= arrows.right());

        // Each hint fits the status bar.
        QLabel *status = control<QLabel>(*rig.form, "StatusPanel");
        for (QWidget *widget : rig.form->findChildren<QWidget *>()) {
            if (!widget->statusTip().isEmpty())
                QVERIFY2(
                    status->fontMetrics().horizontalAdvance(widget->statusTip()) <= status->width(),
                    qPrintable(widget->statusTip()));
        }
    }

    // Grown by what the English needs, from the designed place.
    void frame()
    {
        QCoreApplication::removeTranslator(&m_english);
        FormRig chinese;
        chinese.create();
        chinese.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(chinese.form.get()));
        const int textWidth = control<TabControl>(*chinese.form, "TabControl1")->width();
        const QSize designed = chinese.form->frameGeometry().size();
        chinese.form.reset();
        QCoreApplication::installTranslator(&m_english);

        FormRig rig;
        rig.create();
        rig.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
        const QRect frame = rig.form->frameGeometry();
        QCOMPARE(frame.topLeft(), QPoint(207, 140));
        QVERIFY(frame.width() >= designed.width() && frame.height() > designed.height());
        QCOMPARE(
            control<QWidget>(*rig.form, "Panel1")->width(), 204 + frame.width() - designed.width());
        // The task's text keeps its designed width.
        QCOMPARE(control<TabControl>(*rig.form, "TabControl1")->width(), textWidth);
    }

    // The window shrinks no further than a size at which every control stays whole and in
    // sight, in both languages.
    void smallest_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("English") << true;
        QTest::newRow("Chinese") << false;
    }

    void smallest()
    {
        QFETCH(bool, english);
        if (!english)
            QCoreApplication::removeTranslator(&m_english);
        FormRig rig;
        rig.create();
        rig.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.form.get()));
        rig.form->resize(1, 1);
        QTRY_VERIFY(rig.form->size() == rig.form->minimumSize());
        QVERIFY(rig.form->width() > 300 && rig.form->height() > 137);
        QWidget *client = rig.form->centralWidget();
        QStringList faults;
        for (QWidget *widget : client->findChildren<QWidget *>()) {
            if (widget->objectName().isEmpty() || !widget->isVisibleTo(client))
                continue;
            const QRect inClient(widget->mapTo(client, QPoint(0, 0)), widget->size());
            if (!client->rect().contains(inClient))
                faults.append(widget->objectName());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u' ')));
        auto *tabs = control<TabControl>(*rig.form, "TabControl1");
        QVERIFY(tabs->pageRect().height() >= 80 && tabs->pageRect().width() >= 120);
        if (!english)
            QCoreApplication::installTranslator(&m_english);
    }

    // The run window's caption, in its 222 pixels, is no longer than the design's Chinese.
    void runWindow()
    {
        writeBytes(testTaskFolder().path() + "run.lst", "100\r\na\r\n");
        FormRig rig;
        rig.create({ testTaskFolder().path() + "run.lst" });
        QVERIFY(rig.started);
        const QString title = rig.form->windowTitle();
        QCOMPARE(title, QStringLiteral("Tempoly v1.22 Running…"));
        const QFontMetrics metrics(rig.form->font());
        QVERIFY(metrics.horizontalAdvance(title)
            <= metrics.horizontalAdvance(QStringLiteral("Tempoly v1.22 正在运行任务...")));
        rig.form->close();
    }
};

QTEST_MAIN(TestEnglishLayout)
#include "tst_englishlayout.moc"
