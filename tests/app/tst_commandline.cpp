#include "support/formrig.h"

#include "runner/sequencer.h"
#include "storage/taskfolder.h"

#include <QTest>

using Targets = QList<QByteArray>;

// The window started with a task file as its argument: the interrupt window and its run.
class TestCommandLine : public QObject
{
    Q_OBJECT

    QString m_folder;

    QByteArray task(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_folder + name;
        writeBytes(path, bytes);
        return QFile::encodeName(path);
    }

private slots:
    void init() { m_folder = cleanProgramFolder(); }

    void missingFile_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("text");
        QTest::newRow("no such file") << QStringLiteral("/no/such/folder/x.lst")
                                      << QStringLiteral("文件\"x.lst\"不存在!");
        QTest::newRow("a folder") << QStringLiteral("/tmp") << QStringLiteral("文件\"tmp\"不存在!");
    }

    void missingFile()
    {
        QFETCH(QString, argument);
        QFETCH(QString, text);
        FormRig rig;
        rig.create({ argument.toUtf8() });
        QCOMPARE(rig.dialogs.shown.size(), 1);
        QCOMPARE(rig.dialogs.shown[0].kind, QStringLiteral("message"));
        QCOMPARE(rig.dialogs.shown[0].caption, QStringLiteral("Tempoly 正在运行任务..."));
        QCOMPARE(rig.dialogs.shown[0].text, text);
        QVERIFY(Application.Terminated());
        QVERIFY(!rig.timer1.isEnabled());
    }

    void interruptWindowLook()
    {
        FormRig rig;
        rig.create({ task(QStringLiteral("a.lst"), "5\r\nx\r\n") });
        TForm1 &form = *rig.form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Tempoly v1.22 正在运行任务..."));
        QVERIFY(form.windowFlags() & Qt::Tool);
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form.geometry(), QRect(0, 0, 222, 1));
        QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY(form.showsWindow());
        form.show();
        QCOMPARE(form.height(), 1);
        // No menu and no control: none of the editor's shows, or takes a key.
        const QList<QWidget *> children = form.findChildren<QWidget *>();
        for (const QWidget *child : children)
            QVERIFY2(!child->isVisible(), qPrintable(child->objectName()));
        // Keys reach none of the editor's controls: Enter does not stop the run, Ctrl+R neither.
        QApplication::setActiveWindow(&form);
        QCOMPARE(QApplication::activeWindow(), &form);
        QTest::keyClick(&form, Qt::Key_Return);
        QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(rig.timer1.isEnabled());
        QCOMPARE(form.run().ItemTargets.size(), 1);
    }

    void runsAndEndsAfterTheLastItem()
    {
        // The settings say not to end after a run; a task file's run ends the program anyway.
        writeBytes(m_folder + QStringLiteral("Tempoly.ini"), "[Set]\r\nClose=0\r\n");
        FormRig rig;
        rig.create({ task(QStringLiteral("a.lst"), "1\r\na\r\n0\r\nb\r\n"), QByteArray("ignored") });
        QVERIFY(rig.dialogs.shown.isEmpty());
        QVERIFY(rig.timer1.isEnabled());
        rig.form->show();
        rig.clock.advance(1999);
        QVERIFY(!Application.Terminated());
        rig.clock.advance(1);
        QCOMPARE(rig.launcher.targets, (Targets { "a", "b" }));
        QCOMPARE(rig.launcher.times, (QList<qint64> { 1000, 2000 }));
        QVERIFY(Application.Terminated());
        QVERIFY(!rig.form->isVisible());
        QVERIFY(rig.form->run().ItemTargets.isEmpty());
        // Nothing is written in this mode.
        QCOMPARE(readBytes(m_folder + QStringLiteral("Tempoly.ini")), QByteArray("[Set]\r\nClose=0\r\n"));
        QCOMPARE(readBytes(m_folder + QStringLiteral("a.lst")), QByteArray("1\r\na\r\n0\r\nb\r\n"));
    }

    void emptyTaskEndsTheProgram()
    {
        FormRig rig;
        rig.create({ task(QStringLiteral("empty.lst"), "") });
        rig.clock.advance(10);
        QVERIFY(rig.launcher.targets.isEmpty());
        QVERIFY(Application.Terminated());
    }

    void closingInterruptsTheRun()
    {
        FormRig rig;
        rig.create({ task(QStringLiteral("a.lst"), "1\r\na\r\n5\r\nb\r\n") });
        rig.form->show();
        rig.clock.advance(1000);
        rig.form->close();
        rig.clock.advance(10'000);
        QCOMPARE(rig.launcher.targets, Targets { "a" });
        QVERIFY(Application.Terminated());
        QVERIFY(!QFile::exists(m_folder + QStringLiteral("Tempoly.ini")));
    }

    void badDelay_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("ends");
        QTest::newRow("visible window stays for the user to close") << QByteArray() << false;
        QTest::newRow("invisible window ends the program") << QByteArray("[Set]\nDisp=0\n") << true;
    }

    void badDelay()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, ends);
        if (!settings.isEmpty())
            writeBytes(m_folder + QStringLiteral("Tempoly.ini"), settings);
        FormRig rig;
        rig.create({ task(QStringLiteral("bad.lst"), "1\r\na\r\nsoon\r\nb\r\n") });
        QCOMPARE(rig.dialogs.errors(), QStringList { QStringLiteral("Invalid numeric input.") });
        QCOMPARE(rig.dialogs.shown[0].caption, QStringLiteral("Tempoly 正在运行任务..."));
        QVERIFY(!rig.timer1.isEnabled());
        QCOMPARE(Application.Terminated(), ends);
        QCOMPARE(rig.form->showsWindow(), !ends);
    }

    void hiddenInterruptWindow()
    {
        writeBytes(m_folder + QStringLiteral("Tempoly.ini"), "[Set]\r\nDisp=0\r\n");
        FormRig rig;
        rig.create({ task(QStringLiteral("a.lst"), "0\r\na\r\n") });
        QVERIFY(!rig.form->showsWindow());
        rig.clock.advance(10);
        QCOMPARE(rig.launcher.targets, Targets { "a" });
        QVERIFY(Application.Terminated());
    }
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
