// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/formrig.h"

#include "platform/error.h"
#include "runner/taskrun.h"
#include "storage/settings.h"
#include "storage/taskfile.h"
#include "storage/taskfolder.h"
#include "support/processes.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

using Targets = QList<QByteArray>;

namespace {

// What the three readers make of a file: the items (or the error), the count and the text.
struct Reading
{
    QList<qint32> delays;
    Targets targets;
    QString error;
    int count = -1;
    QByteArray text;
    bool operator==(const Reading &) const = default;
};

Reading readAll(const QString &path)
{
    Reading reading;
    try {
        const TaskItems read = readTaskItems(QFile::encodeName(path));
        reading.delays = read.delays;
        reading.targets = read.targets;
        if (read.invalidDelay)
            reading.error = read.invalidDelay->text();
    } catch (const Error &error) {
        reading.error = error.text();
    }
    reading.count = countTaskItems(QFile::encodeName(path));
    loadTaskText(QFile::encodeName(path), reading.text);
    return reading;
}

char *toString(const Reading &r)
{
    QByteArray text = "count " + QByteArray::number(r.count) + ", error '" + r.error.toUtf8()
        + "', text '" + r.text.toPercentEncoding() + "', items";
    for (qsizetype i = 0; i < r.delays.size(); ++i)
        text
            += ' ' + QByteArray::number(r.delays[i]) + ':' + r.targets.value(i).toPercentEncoding();
    return qstrdup(text.constData());
}

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT

    QString m_folder;

    QString path(const QString &name) const { return m_folder + name; }
    void task(const QString &name, const QByteArray &bytes)
    {
        writeBytes(path(name + QStringLiteral(".lst")), bytes);
    }
    void settings(const QByteArray &bytes)
    {
        writeBytes(path(QStringLiteral("Tempoly.ini")), bytes);
    }

    // Loads the task into the window, runs it from the editor to its end and gives what was
    // launched; the editor saved its text into the file on the way. An error box (a failed save,
    // say) fails the test.
    void runInTheEditor(const QString &name, const QByteArray &bytes, Targets &launched)
    {
        task(name, bytes);
        settings("[Set]\r\nMin=0\r\nClose=0\r\nLast=" + name.toUtf8() + "\r\n");
        FormRig rig;
        rig.create();
        control<QPushButton>(*rig.form, "Button1")->click();
        rig.clock.advance(3600 * 1000);
        launched = rig.launcher.targets;
        QVERIFY2(rig.dialogs.errors().isEmpty(),
            qPrintable(QStringLiteral("error boxes: ") + rig.dialogs.errors().join(u" | ")));
    }

private slots:
    void init() { m_folder = cleanTaskFolder(); }

    // NUL bytes, invalid UTF-8 and a lone LF are bytes like any other: the editor shows them,
    // saves them back and the run hands them on unchanged.
    void oddBytesSurviveTheEditor_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("NUL bytes") << QByteArray("no\0te\0pad", 9);
        QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe\xc3\x28 \xe4\xbd \x80");
        QTest::newRow("GBK text") << QByteArray("\xc4\xe3\xba\xc3.txt");
        QTest::newRow("lone LF") << QByteArray("a\nb");
        QTest::newRow("control bytes") << QByteArray("\x01\x02\x1b[0m\x7f");
    }
    void oddBytesSurviveTheEditor()
    {
        QFETCH(QByteArray, target);
        const QByteArray bytes = "0\r\n" + target + "\r\n";
        task(QStringLiteral("odd"), bytes);
        const Reading before = readAll(path(QStringLiteral("odd.lst")));
        Targets launched;
        runInTheEditor(QStringLiteral("odd"), bytes, launched);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(launched, Targets { target });
        // The run saved the editor's text: loading it gives what loading the original gave.
        QByteArray saved;
        loadTaskText(QFile::encodeName(path(QStringLiteral("odd.lst"))), saved);
        QCOMPARE(saved, before.text);
    }

    // Nothing from the first 0x1A on is read, wherever it stands.
    void ctrlZAtEveryPosition()
    {
        const QByteArray base = "5\r\nalpha\r\n\r\n-3 s\r\n beta gamma \r\n$1E\r\nx";
        const QString file = path(QStringLiteral("z.lst"));
        for (qsizetype i = 0; i <= base.size(); ++i) {
            writeBytes(file, base.left(i));
            const Reading expected = readAll(file);
            for (const QByteArray &after : { base.mid(i), QByteArray("oops\r\n1\r\n") }) {
                writeBytes(file, base.left(i) + '\x1a' + after);
                QCOMPARE(readAll(file), expected);
            }
        }
    }

    void hundredMegabyteLine()
    {
        const QString file = path(QStringLiteral("long.lst"));
        // The file's bytes and, in them, the line: each copy of 100 MB more that the test makes
        // costs it time and memory, the more so under the address sanitizer.
        QByteArray bytes = "7\r\n" + QByteArray(100 * 1024 * 1024, 'x');
        const QByteArrayView line = QByteArrayView(bytes).sliced(3);
        writeBytes(file, bytes);
        {
            const TaskItems read = readTaskItems(QFile::encodeName(file));
            QCOMPARE(read.delays, QList<qint32> { 7 });
            QCOMPARE(read.targets.first().size(), line.size());
            QVERIFY(read.targets.first() == line);
        }
        QCOMPARE(countTaskItems(QFile::encodeName(file)), 1);
        {
            QByteArray text;
            loadTaskText(QFile::encodeName(file), text);
            QCOMPARE(text.size(), line.size() + 5);
            QVERIFY(text.startsWith(bytes) && text.endsWith("\r\n"));
        }
        // As a delay line it is a bad number, read to its end.
        bytes.remove(0, 3).append("\r\n1\r\nx");
        writeBytes(file, bytes);
        QVERIFY(readTaskItems(QFile::encodeName(file)).invalidDelay);
    }

    void millionBlankLines()
    {
        const QByteArray bytes = QByteArray("\r\n").repeated(1000000) + "5\r\nx";
        const QString file = path(QStringLiteral("blank.lst"));
        writeBytes(file, bytes);
        Reading expected;
        expected.delays = { 5 };
        expected.targets = { "x" };
        expected.count = 500001;
        expected.text = "5\r\nx\r\n";
        QCOMPARE(readAll(file), expected);
        Targets launched;
        runInTheEditor(QStringLiteral("blank"), bytes, launched);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(launched, Targets { "x" });
    }

    // A task of a million lines loads into the window and runs; the times are printed.
    void millionLineTaskInTheEditor()
    {
        QByteArray bytes;
        bytes.reserve(16 * 1000000);
        for (int i = 0; i < 500000; ++i)
            bytes.append("0\r\nitem ").append(QByteArray::number(i)).append("\r\n");
        task(QStringLiteral("big"), bytes);
        settings("[Set]\r\nMin=0\r\nClose=0\r\nLast=big\r\n");
        FormRig rig;
        QElapsedTimer clock;
        clock.start();
        rig.create();
        const qint64 loadMs = clock.elapsed();
        QCOMPARE(rig.editor().memoLineCount(), 1000000);
        // One more item typed at the end, so that Run saves the whole text.
        control<QPlainTextEdit>(*rig.form, "Memo1")->moveCursor(QTextCursor::End);
        control<QPlainTextEdit>(*rig.form, "Memo1")->insertPlainText(QStringLiteral("0\nlast"));
        clock.restart();
        control<QPushButton>(*rig.form, "Button1")->click();
        const qint64 runMs = clock.elapsed();
        qInfo("a million lines: %lld ms to load into the window, %lld ms to save and start the run",
            loadMs, runMs);
        QVERIFY(rig.dialogs.errors().isEmpty());
        QCOMPARE(rig.editor().run().itemCount(), 500001);
        QCOMPARE(readBytes(path(QStringLiteral("big.lst"))), bytes + "0\r\nlast\r\n");
    }

    // Settings files as nobody would write them: the keys read with their rules, and writing
    // them back keeps every line that is not one of ours.
    void hostileSettings_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("read"); // Min Close OnTime Disp Time Last
        QTest::addColumn<QByteArray>("after");
        const QByteArray ours = "Min=0\r\nClose=0\r\nOnTime=1\r\nDisp=0\r\n";
        QTest::newRow("binary junk")
            << QByteArray("\x00\xff\x1a\x01junk\r\n[Set]\r\nTime=7\r\n\xfe\xff", 27)
            << QStringLiteral("1 1 0 1 7 ")
            << QByteArray("\x00\xff\x1a\x01junk\r\n[Set]\r\nTime=9\r\n\xfe\xff\r\n", 29) + ours;
        QTest::newRow("no section")
            << QByteArray("Min=0\r\nTime=9\r\n") << QStringLiteral("1 1 0 1 5 ")
            << "Min=0\r\nTime=9\r\n[Set]\r\n" + ours + "Time=9\r\n";
        QTest::newRow("duplicated sections and keys")
            << QByteArray("[Set]\r\nTime=1\r\nTime=2\r\n[SET]\r\nTime=3\r\nMin=0\r\n")
            << QStringLiteral("1 1 0 1 1 ")
            << "[Set]\r\nTime=9\r\nTime=2\r\n" + ours + "[SET]\r\nTime=3\r\nMin=0\r\n";
        const QByteArray longA(100000, 'a');
        const QByteArray longDigits(100000, '1');
        QTest::newRow("100,000-byte values")
            << "[Set]\r\nLast=" + longA + "\r\nTime=" + longDigits + "\r\n"
            << QStringLiteral("1 1 0 1 5 ") + QString(2047, QLatin1Char('a'))
            << "[Set]\r\nLast=" + longA + "\r\nTime=9\r\n" + ours;
        QTest::newRow("lone CRs") << QByteArray("[Set]\rTime=8\r\rOther=x\r")
                                  << QStringLiteral("1 1 0 1 8 ")
                                  << QByteArray("[Set]\rTime=9\r\rOther=x\rMin=0\rClose=0\rOnTime=1"
                                                "\rDisp=0\r");
        QTest::newRow("lone CR first, then a blank LF line behind the section")
            << QByteArray("[Set]\rMin=1\r\n\n[Other]\rA=1\r") << QStringLiteral("1 1 0 1 5 ")
            << QByteArray("[Set]\rMin=0\r\nClose=0\r\nOnTime=1\r\nDisp=0\r\nTime=9\r\n\n[Other]\r"
                          "A=1\r");
    }
    void hostileSettings()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, read);
        QFETCH(QByteArray, after);
        settings(before);
        const Settings s = readSettings(testTaskFolder());
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(s.minimizeOnRun)
                     .arg(s.exitAfterRun)
                     .arg(s.autoRunLastTask)
                     .arg(s.showRunWindow)
                     .arg(s.autoRunDelay)
                     .arg(s.lastTask),
            read);
        Settings written;
        written.minimizeOnRun = false;
        written.exitAfterRun = false;
        written.autoRunLastTask = true;
        written.showRunWindow = false;
        written.autoRunDelay = 9;
        writeSettings(testTaskFolder(), written, std::nullopt);
        QCOMPARE(readBytes(settingsFilePath(testTaskFolder())), after);
        const Settings back = readSettings(testTaskFolder());
        QCOMPARE(back.minimizeOnRun, false);
        QCOMPARE(back.autoRunLastTask, true);
        QCOMPARE(back.autoRunDelay, 9);
        QCOMPARE(back.lastTask, s.lastTask);
    }

    // The editor starts on junk settings with the defaults and writes its own back at close.
    void editorStartsOnJunkSettings()
    {
        task(QStringLiteral("a"), "1\r\nx\r\n");
        settings(QByteArray("\xff\xfe\x00[Set\r\n[Set]\r\nTime=x1F4\r\nMin=\x01\r\n", 34));
        FormRig rig;
        rig.create();
        QCOMPARE(control<QLineEdit>(*rig.form, "Edit1")->text(), QStringLiteral("500"));
        QVERIFY(control<QCheckBox>(*rig.form, "CheckBox2")
                    ->isChecked()); // Min: not a number, so its default
        rig.form->close();
        QVERIFY(rig.dialogs.errors().isEmpty());
        QVERIFY(readBytes(settingsFilePath(testTaskFolder()))
                    .startsWith(QByteArray("\xff\xfe\x00[Set\r\n", 8)));
        QCOMPARE(readSettings(testTaskFolder()).autoRunDelay, 500);
        QCOMPARE(readSettings(testTaskFolder()).lastTask, QStringLiteral("a"));
    }

    // A program folder without write permission: creating a task, saving one and writing the
    // settings each fail with the system's words, and the folder stays as it was. Root may
    // write anywhere, so the saves run in a child that first becomes nobody.
    void unwritableTaskFolder()
    {
        task(QStringLiteral("a"), "1\r\nx\r\n");
        QFile::setPermissions(path(QStringLiteral("a.lst")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        const QString tmp = qEnvironmentVariable("TEMPOLY_TEST_TMP");
        const QStringList before = QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden);
        const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup;
        const auto tmpPermissions = QFile::permissions(tmp);
        QVERIFY(QFile::setPermissions(tmp, tmpPermissions | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(m_folder, readOnly));
        const QByteArray said = inChild([&] {
            if (::geteuid() == 0
                && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                return QByteArray("<cannot drop rights>");
            QByteArray texts;
            const std::function<void()> saves[] = {
                [] {
                    testTaskFolder().createTask(
                        QFile::encodeName(QStringLiteral("/elsewhere/new.lst")));
                },
                [] { saveTaskText(testTaskFolder().taskFilePath("a"), "2\r\ny"); },
                [] { writeSettings(testTaskFolder(), Settings(), QByteArray("a")); },
            };
            for (const auto &save : saves) {
                try {
                    save();
                    texts += "saved|";
                } catch (const Error &error) {
                    texts += error.text().toUtf8() + '|';
                }
            }
            return texts;
        });
        QFile::setPermissions(m_folder, readOnly | QFile::WriteOwner);
        QFile::setPermissions(tmp, tmpPermissions);
        if (said == "<cannot drop rights>")
            QSKIP("running as root without the right to become nobody");
        QCOMPARE(said,
            "File access denied|File access denied|Unable to write to "
                + settingsFilePath(testTaskFolder()) + '|');
        QCOMPARE(QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden), before);
        QCOMPARE(readBytes(path(QStringLiteral("a.lst"))), QByteArray("1\r\nx\r\n"));
    }
};

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
