#include "support/formrig.h"

#include "platform/filesystem.h"
#include "runner/sequencer.h"
#include "storage/taskfile.h"
#include "storage/taskfolder.h"
#include "support/launchlog.h"
#include "support/processes.h"

#include <sys/resource.h>

#include <QFileInfo>
#include <QTest>

using Targets = QList<QByteArray>;

namespace {

// The address space this process holds now, from /proc/self/status.
qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/status");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    qFatal("no VmSize in /proc/self/status");
}

} // namespace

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
    void init() { m_folder = cleanTaskFolder(); }

    void missingFile_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QString>("text");
        QTest::newRow("no such file")
            << QByteArray("/no/such/folder/x.lst") << QStringLiteral("文件\"x.lst\"不存在!");
        QTest::newRow("a folder") << QByteArray("/tmp") << QStringLiteral("文件\"tmp\"不存在!");
        QTest::newRow("a name in code page 936") << QByteArray("/no/such/\xc8\xd5\xb3\xa3.lst")
                                                 << QStringLiteral("文件\"日常.lst\"不存在!");
    }

    void missingFile()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QString, text);
        FormRig rig;
        rig.create({ argument });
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
        QCOMPARE(rig.registrations, 1); // the file type, at every start, in either mode
        QCOMPARE(form.windowTitle(), QStringLiteral("Tempoly v1.22 正在运行任务..."));
        QVERIFY(form.windowFlags() & Qt::Tool);
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form.geometry(), QRect(0, 0, 222, 1));
        // A fixed frame: the window manager offers no resizing.
        QCOMPARE(form.minimumSize(), QSize(222, 1));
        QCOMPARE(form.maximumSize(), QSize(222, 1));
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
        rig.create(
            { task(QStringLiteral("a.lst"), "1\r\na\r\n0\r\nb\r\n"), QByteArray("ignored") });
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
        QCOMPARE(readBytes(m_folder + QStringLiteral("Tempoly.ini")),
            QByteArray("[Set]\r\nClose=0\r\n"));
        QCOMPARE(readBytes(m_folder + QStringLiteral("a.lst")), QByteArray("1\r\na\r\n0\r\nb\r\n"));
    }

    void legacyNamedTaskRuns()
    {
        // A file named in code page 936 ("日常.lst"), as the file manager passes it: its bytes.
        const QByteArray path = QFile::encodeName(m_folder) + "\xc8\xd5\xb3\xa3.lst";
        QCOMPARE(FileSystem::createNewFile(path), 0);
        SaveTaskText(path, "1\r\nlegacy");
        FormRig rig;
        rig.create({ path });
        QVERIFY(rig.dialogs.shown.isEmpty());
        rig.clock.advance(1000);
        QCOMPARE(rig.launcher.targets, Targets { "legacy" });
    }

    void outOfMemoryIsAnError()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves more address space than any limit would allow");
#endif
        // Fifty million line breaks size the run for twenty-five million items: far more than
        // the address space the run is given.
        const QByteArray path = task(QStringLiteral("huge.lst"), QByteArray(50'000'000, '\r'));
        const QByteArray outcome = inChild([&] {
            rlimit limit {};
            ::getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(addressSpaceInUse() + 256 * 1024 * 1024);
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                return QByteArray("<cannot limit the address space>");
            FormRig rig;
            rig.create({ path });
            rig.clock.advance(60'000);
            return rig.dialogs.errors().join(QLatin1Char('|')).toUtf8() + " launched "
                + QByteArray::number(rig.launcher.targets.size())
                + (Application.Terminated() ? " ended" : " stays");
        });
        QCOMPARE(outcome, QByteArray("Out of memory. launched 0 stays"));
        QCOMPARE(readBytes(m_folder + QStringLiteral("huge.lst")).size(), 50'000'000);
        QVERIFY(!QFile::exists(m_folder + QStringLiteral("Tempoly.ini")));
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

    void answersOnTheTerminal_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QByteArrayList>("lines"); // lines the output holds, in this order
        const QString exe = qEnvironmentVariable("TEMPOLY_EXE");
        const QByteArray folder = QFile::encodeName(QFileInfo(exe).canonicalPath()) + '/';
        QTest::newRow("--version") << "--version" << QByteArrayList { "Tempoly 1.22" };
        QTest::newRow("--help") << "--help"
                                << QByteArrayList { "Usage: tempoly [TASK-FILE]",
                                       "The tasks and the settings file Tempoly.ini live in the "
                                       "program's folder:",
                                       "  " + folder };
    }

    void answersOnTheTerminal()
    {
        QFETCH(QString, argument);
        QFETCH(QByteArrayList, lines);
        // With no display of any kind: the answer comes before a window system is reached.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            environment.remove(QString::fromLatin1(name));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(qEnvironmentVariable("TEMPOLY_EXE"), { argument });
        QVERIFY(program.waitForFinished(20'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(program.readAllStandardError(), QByteArray());
        const QByteArrayList output = program.readAllStandardOutput().split('\n');
        qsizetype at = 0;
        for (const QByteArray &line : std::as_const(lines)) {
            at = output.indexOf(line, at);
            QVERIFY2(at >= 0, line.constData());
        }
        if (argument == QLatin1StringView("--version"))
            QCOMPARE(output, (QByteArrayList { "Tempoly 1.22", "" }));
    }

    void taskFileNamedLikeAnOption()
    {
        // A task file called --help runs when it is named so that it cannot be an option.
        LaunchLog log(m_folder.chopped(1));
        task(QStringLiteral("--help"), "0\r\n" + log.stub(QStringLiteral("a")).toUtf8() + "\r\n");
        QProcess program;
        program.setWorkingDirectory(m_folder);
        program.start(qEnvironmentVariable("TEMPOLY_EXE"), { QStringLiteral("./--help") });
        QVERIFY(program.waitForFinished(20'000));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
        QTRY_COMPARE(log.names(), QStringList { "a" });
    }
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
