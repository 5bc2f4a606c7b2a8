// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/error.h"
#include "storage/settings.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/testfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tests reading and writing the per-folder settings file through readSettings, readShowRunWindow,
// writeSettings and settingsFilePath, called with testTaskFolder() or a TaskFolder of their own.
// The file is an INI-style [Set] group with CR LF line breaks. store writes raw bytes to it, so
// the tests control every byte, and contents reads it back to compare what writeSettings produced.
// field maps a key name to the Settings member it fills, so table rows can name a key and compare
// numbers. init deletes the file before each test; cleanup restores write permission and removes
// it whether it was left as a file, a FIFO or a folder.
QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// This always writes the settings file of testTaskFolder() and truncates what was there; the
// folder itself must already exist.
void store(const QByteArray &data)
{
    QFile file(settingsFilePath(testTaskFolder()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

// Booleans come back as 0 or 1, so booleans and the delay share one qint32 column. lastTask has no
// key here, and an unknown key aborts the run through qFatal.
qint32 field(const Settings &settings, const QString &key)
{
    if (key == QLatin1String("Min"))
        return settings.minimizeOnRun;
    if (key == QLatin1String("Close"))
        return settings.exitAfterRun;
    if (key == QLatin1String("OnTime"))
        return settings.autoRunLastTask;
    if (key == QLatin1String("Disp"))
        return settings.showRunWindow;
    if (key == QLatin1String("Time"))
        return settings.autoRunDelay;
    qFatal("no such key");
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultsWithoutFile();
    void valueForms_data();
    void valueForms();
    void lastIsUtf8Text();
    void readDispAlone();
    void unreadableFileGivesDefaults_data();
    void unreadableFileGivesDefaults();

    void writesKeysInOrder();
    void withoutTaskLastStays();
    void readsBackWhatItWrote();
    void settingsInAFolderOfTheirOwn();
    void refusedWrite_data();
    void refusedWrite();
    void lineBreakInValueIsRefused_data();
    void lineBreakInValueIsRefused();
};

void TestSettings::init()
{
    // Each test starts with no settings file, the state defaultsWithoutFile expects.
    QFile::remove(settingsFilePath(testTaskFolder()));
}

void TestSettings::cleanup()
{
    const QString path = settingsFilePath(testTaskFolder());
    // refusedWrite leaves the file read-only, so the owner's write bit is restored before removal.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // removeRecursively handles a folder left in the file's place and does nothing for a plain
    // file or FIFO; QFile::remove handles those.
    QDir(path).removeRecursively();
    QFile::remove(path);
}

void TestSettings::defaultsWithoutFile()
{
    const Settings settings = readSettings(testTaskFolder());
    QCOMPARE(settings.minimizeOnRun, true);
    QCOMPARE(settings.exitAfterRun, true);
    QCOMPARE(settings.autoRunLastTask, false);
    QCOMPARE(settings.showRunWindow, true);
    QCOMPARE(settings.autoRunDelay, 5);
    QCOMPARE(settings.lastTask, QByteArray());
    // readShowRunWindow must agree with readSettings when there is no file.
    QCOMPARE(readShowRunWindow(testTaskFolder()), true);
}

void TestSettings::valueForms_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint32>("expected");

    QTest::newRow("Time=12") << QByteArray("Time=12") << "Time" << 12;
    // Hexadecimal is accepted with a 0x, $ or X prefix and in either case, so all three rows read
    // 30.
    QTest::newRow("Time=0x1E") << QByteArray("Time=0x1E") << "Time" << 30;
    QTest::newRow("Time=$1e") << QByteArray("Time=$1e") << "Time" << 30;
    QTest::newRow("Time=X1E") << QByteArray("Time=X1E") << "Time" << 30;
    QTest::newRow("Time=-3") << QByteArray("Time=-3") << "Time" << -3;
    QTest::newRow("Time=+010") << QByteArray("Time=+010") << "Time" << 10;
    // $FFFFFFFF wraps to -1 in 32 bits, while the decimal 2147483648 is out of range and falls
    // back to the default 5.
    QTest::newRow("Time=$FFFFFFFF") << QByteArray("Time=$FFFFFFFF") << "Time" << -1;
    // Blanks around the value, quotes and a lower-case key are all tolerated.
    QTest::newRow("Time padded with blanks") << QByteArray("Time = \t7 ") << "Time" << 7;
    QTest::newRow("Time in quotes") << QByteArray("Time=\"9\"") << "Time" << 9;
    QTest::newRow("time in lower case") << QByteArray("time=8") << "Time" << 8;
    // A value that is not wholly a number keeps the default 5: trailing text, a sign before a hex
    // prefix, or 0x without digits.
    QTest::newRow("Time=abc") << QByteArray("Time=abc") << "Time" << 5;
    QTest::newRow("Time empty") << QByteArray("Time=") << "Time" << 5;
    QTest::newRow("Time=5 seconds") << QByteArray("Time=5 seconds") << "Time" << 5;
    QTest::newRow("Time=-$10") << QByteArray("Time=-$10") << "Time" << 5;
    QTest::newRow("Time=2147483648") << QByteArray("Time=2147483648") << "Time" << 5;
    QTest::newRow("Time=0x") << QByteArray("Time=0x") << "Time" << 5;
    // Any nonzero number is true, so Min=2 and OnTime=-1 read as 1. Words such as false or true
    // are not numbers and keep the defaults, so Close stays 1 and OnTime stays 0.
    QTest::newRow("Min=2") << QByteArray("Min=2") << "Min" << 1;
    QTest::newRow("Min=0") << QByteArray("Min=0") << "Min" << 0;
    QTest::newRow("Min=$0") << QByteArray("Min=$0") << "Min" << 0;
    QTest::newRow("Min=junk") << QByteArray("Min=junk") << "Min" << 1;
    QTest::newRow("Close=0") << QByteArray("Close=0") << "Close" << 0;
    QTest::newRow("Close=false") << QByteArray("Close=false") << "Close" << 1;
    QTest::newRow("OnTime=1") << QByteArray("OnTime=1") << "OnTime" << 1;
    QTest::newRow("OnTime=-1") << QByteArray("OnTime=-1") << "OnTime" << 1;
    QTest::newRow("OnTime=true") << QByteArray("OnTime=true") << "OnTime" << 0;
    QTest::newRow("Disp=0") << QByteArray("Disp=0") << "Disp" << 0;
    QTest::newRow("Disp=x") << QByteArray("Disp=x") << "Disp" << 1;
}

void TestSettings::valueForms()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    QFETCH(qint32, expected);
    store("[Set]\r\n" + line + "\r\n");
    const Settings settings = readSettings(testTaskFolder());
    QCOMPARE(field(settings, key), expected);

    // The other keys keep their defaults.
    const Settings defaults;
    for (const QString other : { "Min", "Close", "OnTime", "Disp", "Time" }) {
        if (other != key)
            QCOMPARE(field(settings, other), field(defaults, other));
    }
    // readShowRunWindow reads Disp on its own, so for Disp rows it must agree with readSettings.
    if (key == QLatin1String("Disp"))
        QCOMPARE(readShowRunWindow(testTaskFolder()), expected != 0);
}

void TestSettings::lastIsUtf8Text()
{
    store("[Set]\r\nLast=\xe6\xaf\x8f\xe6\x97\xa5 tasks\r\n");
    // Last is kept as raw bytes, the blank inside it included.
    QCOMPARE(readSettings(testTaskFolder()).lastTask, QByteArray("\xe6\xaf\x8f\xe6\x97\xa5 tasks"));
}

void TestSettings::readDispAlone()
{
    store("[Set]\r\nMin=0\r\nDisp=0\r\n");
    // Disp is found after other keys, and a file without Disp gives the default true.
    QCOMPARE(readShowRunWindow(testTaskFolder()), false);
    store("[Set]\r\nMin=0\r\n");
    QCOMPARE(readShowRunWindow(testTaskFolder()), true);
}

void TestSettings::unreadableFileGivesDefaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << QStringLiteral("folder");
    // Opening a FIFO would wait for a writer that never comes: refused unopened as a folder is.
    QTest::newRow("a FIFO") << QStringLiteral("fifo");
}

void TestSettings::unreadableFileGivesDefaults()
{
    QFETCH(QString, kind);
    const QByteArray path = settingsFilePath(testTaskFolder());
    // Either way, something that is not a regular file sits at the settings path.
    if (kind == QLatin1StringView("fifo"))
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    else
        QVERIFY(QDir().mkpath(QFile::decodeName(path)));

    // In a child that a read stuck on the FIFO cannot hold up for ever.
    const auto described = [](const Settings &settings) {
        QByteArray text;
        for (const QString key : { "Min", "Close", "OnTime", "Disp", "Time" })
            text += key.toUtf8() + '=' + QByteArray::number(field(settings, key)) + ' ';
        return text + "Last=" + settings.lastTask;
    };
    const QByteArray outcome = inChild([&] {
        ::alarm(60);
        // The three results are joined with '|' so that one comparison covers the defaults read,
        // the run-window default and the write error.
        return described(readSettings(testTaskFolder())) + '|'
            + (readShowRunWindow(testTaskFolder()) ? "shown" : "hidden") + '|' + errorText([&] {
                  writeSettings(testTaskFolder(), Settings(), QByteArray("daily"));
              }).toUtf8();
    });
    QCOMPARE(outcome, described(Settings()) + "|shown|Unable to write to " + path);
    // The refused write must not have replaced the folder or FIFO with a regular file.
    QVERIFY(!QFileInfo(QFile::decodeName(path)).isFile());
}

void TestSettings::writesKeysInOrder()
{
    Settings settings;
    settings.minimizeOnRun = false;
    settings.exitAfterRun = true;
    settings.autoRunLastTask = true;
    settings.showRunWindow = false;
    settings.autoRunDelay = 999;
    writeSettings(testTaskFolder(), settings, QStringLiteral("每日").toUtf8());
    // Keys are written in a fixed order: Min, Close, OnTime, Disp, Time, Last. Booleans are
    // written as 0 or 1, each line ends in CR LF, and Last is written as raw UTF-8.
    QCOMPARE(contents(settingsFilePath(testTaskFolder())),
        QByteArray("[Set]\r\nMin=0\r\nClose=1\r\nOnTime=1\r\nDisp=0\r\nTime=999\r\n"
                   "Last=\xe6\xaf\x8f\xe6\x97\xa5\r\n"));
}

void TestSettings::withoutTaskLastStays()
{
    // The comment line and the existing keys keep their places. Time changes from 7 to 5 in place,
    // and the missing keys are appended in their usual order; std::nullopt leaves Last as it was.
    store("; kept\r\n[Set]\r\nLast=old\r\nTime=7\r\n");
    Settings settings;
    settings.autoRunDelay = 5;
    writeSettings(testTaskFolder(), settings, std::nullopt);
    QCOMPARE(contents(settingsFilePath(testTaskFolder())),
        QByteArray("; kept\r\n[Set]\r\nLast=old\r\nTime=5\r\nMin=1\r\nClose=1\r\nOnTime=0\r\n"
                   "Disp=1\r\n"));
    QCOMPARE(readSettings(testTaskFolder()).lastTask, QByteArray("old"));
}

void TestSettings::readsBackWhatItWrote()
{
    Settings settings;
    settings.minimizeOnRun = false;
    settings.exitAfterRun = false;
    settings.autoRunLastTask = true;
    settings.showRunWindow = false;
    settings.autoRunDelay = 0;
    // Blanks and quotes in Last survive the round trip, although blanks and quotes around Time are
    // stripped on reading.
    const QByteArray last = " 'odd' name ";
    writeSettings(testTaskFolder(), settings, last);
    const Settings read = readSettings(testTaskFolder());
    QCOMPARE(read.minimizeOnRun, false);
    QCOMPARE(read.exitAfterRun, false);
    QCOMPARE(read.autoRunLastTask, true);
    QCOMPARE(read.showRunWindow, false);
    QCOMPARE(read.autoRunDelay, 0);
    QCOMPARE(read.lastTask, last);
}

// A user's settings folder apart from the tasks, not there before the first write.
void TestSettings::settingsInAFolderOfTheirOwn()
{
    // path() is joined with no separator, so it must end with a slash.
    const QByteArray tasks = testTaskFolder().path();
    // The second argument places the settings in their own folder. Reading before that folder
    // exists gives the defaults, and writing creates it.
    const TaskFolder folder(tasks, tasks + "config/tempoly");
    QCOMPARE(settingsFilePath(folder), tasks + "config/tempoly/Tempoly.ini");
    QCOMPARE(readSettings(folder).autoRunDelay, 5);
    Settings settings;
    settings.autoRunDelay = 42;
    writeSettings(folder, settings, QByteArray("daily"));
    QCOMPARE(contents(tasks + "config/tempoly/Tempoly.ini"),
        QByteArray("[Set]\r\nMin=1\r\nClose=1\r\nOnTime=0\r\nDisp=1\r\nTime=42\r\n"
                   "Last=daily\r\n"));
    // Nothing is written to the task folder itself.
    QVERIFY(!QFile::exists(tasks + "Tempoly.ini"));
    QCOMPARE(readSettings(folder).autoRunDelay, 42);
    QCOMPARE(readShowRunWindow(folder), true);
    // Removed here because cleanup only handles the task folder's own settings file.
    QVERIFY(QDir(QFile::decodeName(tasks + "config")).removeRecursively());
}

void TestSettings::refusedWrite_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("read-only file") << false;
    QTest::newRow("folder in the way") << true;
}

void TestSettings::refusedWrite()
{
    QFETCH(bool, folder);
    const QString path = settingsFilePath(testTaskFolder());
    const QByteArray before("[Set]\r\nMin=1\r\n");
    if (folder) {
        QVERIFY(QDir().mkpath(path));
    } else {
        store(before);
        // Read-only for the owner, so opening the file for writing fails.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    }
    Settings settings;
    settings.minimizeOnRun = false;
    QCOMPARE(errorText([&] { writeSettings(testTaskFolder(), settings, QByteArray("daily")); }),
        QStringLiteral("Unable to write to ") + path);
    // A refused write leaves the old bytes unchanged; the folder row has no file to compare.
    if (!folder)
        QCOMPARE(contents(path), before);
}

void TestSettings::lineBreakInValueIsRefused_data()
{
    QTest::addColumn<QString>("last");
    // A line break of any kind in Last would put Time=1 on a line of its own.
    QTest::newRow("CR LF") << QStringLiteral("a\r\nTime=1");
    QTest::newRow("LF") << QStringLiteral("a\nTime=1");
    QTest::newRow("CR") << QStringLiteral("a\rTime=1");
}

void TestSettings::lineBreakInValueIsRefused()
{
    QFETCH(QString, last);
    store("[Set]\r\nLast=old\r\n");
    Settings settings;
    settings.autoRunDelay = 42;
    // The whole write is refused before any byte reaches the file.
    QCOMPARE(errorText([&] { writeSettings(testTaskFolder(), settings, last.toUtf8()); }),
        QStringLiteral("Unable to write to ") + settingsFilePath(testTaskFolder()));
    // Nothing was written: not the keys before Last, not Last, nothing of its value.
    QCOMPARE(contents(settingsFilePath(testTaskFolder())), QByteArray("[Set]\r\nLast=old\r\n"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
