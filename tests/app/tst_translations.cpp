// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/translations.h"
#include "support/need.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

// One message of a Qt .ts file as readTs collects it, with the context it sits in and the type
// attribute of its translation.
struct Message
{
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "obsolete", "vanished" ...; empty when done
};

// Walks the start elements in document order. A <name> sets the context for the messages after it,
// and each <message> appends an entry with that context. The <source> and <translation> that
// follow then fill in the last entry, so they must come after their <message>.
QList<Message> readTs(const QString &path)
{
    QFile file(path);
    // An unreadable file ends the whole test program rather than failing one test.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1StringView("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1StringView("message")) {
            messages.append({ context, {}, {}, {} });
        } else if (xml.name() == QLatin1StringView("source")) {
            messages.last().source = xml.readElementText();
        } else if (xml.name() == QLatin1StringView("translation")) {
            // The attribute is read before readElementText, which moves the reader to the
            // element's end, where the attributes no longer belong to <translation>.
            messages.last().type = xml.attributes().value(QLatin1StringView("type")).toString();
            messages.last().translation = xml.readElementText();
        }
    }
    // A parse error also makes atEnd true, so the loop stops and the error is reported here.
    if (xml.hasError())
        qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    return messages;
}

QString sourceFolder()
{
    // When the variable is unset this is empty, and paths built on it start at the filesystem
    // root.
    return qEnvironmentVariable("TEMPOLY_SOURCE_DIR");
}

QString tsPath()
{
    return sourceFolder() + QStringLiteral("/data/translations/tempoly_en.ts");
}

// Sorted so that order in the sentence does not matter, with duplicates kept so counts must match.
// "%2 of %1" and "%1 of %2" both give [%1, %2], while "%1 and %1" gives two entries and differs
// from "%1". The greedy \d+ takes "%10" as one placeholder.
QStringList placeholders(const QString &text)
{
    QStringList found;
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    for (const auto &match : placeholder.globalMatch(text))
        found.append(match.captured());
    found.sort();
    return found;
}

QString describe(const Message &message)
{
    return message.context + QStringLiteral(": ") + message.source;
}

} // namespace

// The choice of the interface's language from the locale, and the English translation: whole,
// done, and holding every text that the code gives tr().
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    // Each row lists UI languages in preference order. Chinese is expected for none, C, POSIX and
    // any zh entry, and English for other languages. The first entry decides, except that C is
    // passed over for the next. "zha" shows the match is on the language, not on the prefix "zh".
    void choice_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<InterfaceLanguage>("expected");
        const auto chinese = InterfaceLanguage::Chinese;
        const auto english = InterfaceLanguage::English;
        QTest::newRow("nothing") << QStringList() << chinese;
        QTest::newRow("C") << QStringList { "C" } << chinese;
        QTest::newRow("POSIX") << QStringList { "POSIX" } << chinese;
        QTest::newRow("zh-CN") << QStringList { "zh-CN", "zh-Hans-CN", "zh" } << chinese;
        QTest::newRow("zh-TW") << QStringList { "zh-TW", "zh-Hant-TW" } << chinese;
        QTest::newRow("zh alone") << QStringList { "zh" } << chinese;
        QTest::newRow("en-US") << QStringList { "en-US", "en-Latn-US", "en" } << english;
        QTest::newRow("de-DE") << QStringList { "de-DE", "de-Latn-DE", "de" } << english;
        QTest::newRow("fr before zh") << QStringList { "fr", "zh-CN" } << english;
        QTest::newRow("zh before de") << QStringList { "zh-CN", "de" } << chinese;
        QTest::newRow("C before de") << QStringList { "C", "de" } << english;
        QTest::newRow("C before zh") << QStringList { "C", "zh-CN" } << chinese;
        QTest::newRow("zha (Zhuang) is not Chinese") << QStringList { "zha" } << english;
    }

    void choice()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(InterfaceLanguage, expected);
        QCOMPARE(chooseInterfaceLanguage(uiLanguages), expected);
    }

    // The program's and Qt's texts, in a program started with these locale variables: they
    // count as Qt counts them (LANGUAGE first, then LC_ALL, LC_MESSAGES, LANG).
    void locale_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("exitText");
        QTest::addColumn<QString>("yesText");
        // Chinese is the source language: main translates the text "退出" itself, so Chinese output
        // means no translation was applied, and English comes from tempoly_en.ts.
        const QString chinese = QStringLiteral("退出");
        const QString english = QStringLiteral("Exit");
        const QString qtChinese = QStringLiteral("是(&Y)");
        const QString qtEnglish = QStringLiteral("&Yes");
        QTest::newRow("none set") << QStringList {} << chinese << qtChinese;
        QTest::newRow("LANG=C") << QStringList { "LANG=C" } << chinese << qtChinese;
        QTest::newRow("LANG=C.UTF-8") << QStringList { "LANG=C.UTF-8" } << chinese << qtChinese;
        QTest::newRow("LANG=POSIX") << QStringList { "LANG=POSIX" } << chinese << qtChinese;
        QTest::newRow("LANG=zh_CN.UTF-8")
            << QStringList { "LANG=zh_CN.UTF-8" } << chinese << qtChinese;
        QTest::newRow("LANG=zh_TW.UTF-8")
            << QStringList { "LANG=zh_TW.UTF-8" } << chinese << qtChinese;
        QTest::newRow("LANG=en_US.UTF-8")
            << QStringList { "LANG=en_US.UTF-8" } << english << qtEnglish;
        QTest::newRow("LANG=de_DE.UTF-8")
            << QStringList { "LANG=de_DE.UTF-8" } << english << qtEnglish;
        QTest::newRow("LC_ALL=en_GB over LANG=zh_CN")
            << QStringList { "LC_ALL=en_GB.UTF-8", "LANG=zh_CN.UTF-8" } << english << qtEnglish;
        QTest::newRow("LC_ALL=C over LANG=en_US")
            << QStringList { "LC_ALL=C", "LANG=en_US.UTF-8" } << chinese << qtChinese;
        QTest::newRow("LC_MESSAGES=zh_CN over LANG=en_US")
            << QStringList { "LC_MESSAGES=zh_CN.UTF-8", "LANG=en_US.UTF-8" } << chinese
            << qtChinese;
        QTest::newRow("LANGUAGE=zh_CN:de over LANG=de_DE")
            << QStringList { "LANGUAGE=zh_CN:de", "LANG=de_DE.UTF-8" } << chinese << qtChinese;
        QTest::newRow("LANGUAGE=fr:zh over LANG=zh_CN")
            << QStringList { "LANGUAGE=fr:zh", "LANG=zh_CN.UTF-8" } << english << qtEnglish;
        QTest::newRow("LANGUAGE=de over LANG=C")
            << QStringList { "LANGUAGE=de", "LANG=C" } << english << qtEnglish;
    }

    void locale()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, exitText);
        QFETCH(QString, yesText);
        // Qt's Chinese button text comes from this file, so without it the Chinese rows could not
        // pass.
        TEMPOLY_NEED(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                         + QStringLiteral("/qtbase_zh_CN.qm")),
            "needs Qt's Chinese texts (qt6-translations-l10n)");
        // The child starts from an empty environment holding only PATH, so no locale variable of
        // the test's own run leaks in. The "none set" row then really has none.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        for (const QString &setting : environment)
            env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        QProcess child;
        child.setProcessEnvironment(env);
        // Re-runs this same executable, which main turns into the text printer before any test
        // runs.
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--print-texts") });
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitCode(), 0);
        // value() gives an empty string for a missing line, so short output fails the comparison
        // instead of indexing past the end.
        const QStringList texts = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
        QCOMPARE(texts.value(0), exitText);
        QCOMPARE(texts.value(1), yesText);
    }

    // Every text of the translation is done: translated, neither unfinished nor obsolete, with
    // the placeholders and a mnemonic where its source has them.
    void translationDone()
    {
        const QList<Message> messages = readTs(tsPath());
        // Guards against a file that parses but holds too few messages for the checks below to
        // mean anything.
        QVERIFY(messages.size() > 10);
        QStringList faults;
        for (const Message &message : messages) {
            // The checks run in order and only the first failure of each message is recorded. All
            // faults are then reported together, so one run lists every bad message.
            if (!message.type.isEmpty())
                faults.append(message.type + QStringLiteral(": ") + describe(message));
            else if (message.translation.isEmpty())
                faults.append(QStringLiteral("empty: ") + describe(message));
            else if (placeholders(message.source) != placeholders(message.translation))
                faults.append(QStringLiteral("placeholders: ") + describe(message));
            else if (message.source.contains(u'&') != message.translation.contains(u'&'))
                faults.append(QStringLiteral("mnemonic: ") + describe(message));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // lupdate, run over the code into a copy of the translation, finds no text that it lacks and
    // none that the code no longer has: a new tr() text without its English fails here.
    void translationHoldsEveryText()
    {
        const QString lupdate = qEnvironmentVariable("TEMPOLY_LUPDATE");
        TEMPOLY_NEED(QFile::exists(lupdate), "needs Qt's lupdate (qt6-l10n-tools)");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString copy = folder.filePath(QStringLiteral("tempoly_en.ts"));
        // lupdate rewrites the copy, so the committed file stays untouched and is read below as
        // the reference.
        QVERIFY(QFile::copy(tsPath(), copy));
        QProcess run;
        QStringList arguments;
        for (const char *layer : { "app", "storage", "runner", "platform" })
            arguments.append(sourceFolder() + u'/' + QLatin1StringView(layer));
        // -I lets lupdate resolve includes from the source root, and "-locations none" keeps it
        // from recording where each text was found.
        arguments << QStringLiteral("-I") << sourceFolder() << QStringLiteral("-locations")
                  << QStringLiteral("none") << QStringLiteral("-ts") << copy;
        run.start(lupdate, arguments);
        QVERIFY(run.waitForFinished(60000));
        const QString report = QString::fromLocal8Bit(run.readAllStandardOutput());
        QCOMPARE(run.exitCode(), 0);

        const QList<Message> committed = readTs(tsPath());
        const QList<Message> current = readTs(copy);
        QStringList faults;
        for (const Message &message : current) {
            // After lupdate, a text the code no longer has is marked obsolete or vanished and a
            // new one unfinished, so any type here means the committed file has drifted from the
            // code. The report is appended to help find the cause.
            if (!message.type.isEmpty())
                faults.append(message.type + QStringLiteral(": ") + describe(message));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n') + u'\n' + report));
        // A new text would add an entry to the copy, so the counts must be equal as well.
        QCOMPARE(current.size(), committed.size());
        // What lupdate says it found: every text of the translation.
        const QRegularExpression found(QStringLiteral("Found (\\d+) source text"));
        const QRegularExpressionMatch count = found.match(report);
        QVERIFY2(count.hasMatch(), qPrintable(report));
        // lupdate's own count of texts found in the code must equal the committed entries. If it
        // reports 40 and the file holds 41, a text exists only in the translation.
        QCOMPARE(count.captured(1).toInt(), committed.size());
    }
};

int main(int argc, char *argv[])
{
    // The texts that a program started under the test's locale variables shows: one of ours and
    // one of Qt's, through the translators that the program installs.
    if (argc == 2 && qstrcmp(argv[1], "--print-texts") == 0) {
        QCoreApplication app(argc, argv);
        installTranslators();
        std::printf("%s\n%s\n", qUtf8Printable(QCoreApplication::translate("EditorWindow", "退出")),
            qUtf8Printable(QCoreApplication::translate("QPlatformTheme", "&Yes")));
        return 0;
    }
    // Without the flag, the program runs the tests with the arguments given to it.
    QCoreApplication app(argc, argv);
    TestTranslations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translations.moc"
