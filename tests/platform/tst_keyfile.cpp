// SPDX-FileCopyrightText: 2026 The Tempoly developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/keyfile.h"
#include "platform/xdg.h"

#include <QTest>

// KeyFile is built from bytes in memory; no file is read or written here.
class KeyFileTest : public QObject
{
    Q_OBJECT

private slots:
    // The shared entry holds a comment, blanks and a CR LF around "Mail", two names that differ in
    // case, another group, and "[Desktop Entry]" a second time.
    void readsValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("group");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected"); // "<none>" for no value

        const QByteArray entry = "# comment=x\n[Desktop Entry]\nName = Mail \r\nname=lower\n"
                                 "Exec=mail %u\n[Other]\nExec=other\n[Desktop Entry]\nIcon=m\n";
        QTest::newRow("blanks around the value and a CR LF break")
            << entry << QByteArray("Desktop Entry") << QByteArray("Name") << QByteArray("Mail");
        QTest::newRow("keys keep their case")
            << entry << QByteArray("Desktop Entry") << QByteArray("name") << QByteArray("lower");
        QTest::newRow("another group's key")
            << entry << QByteArray("Other") << QByteArray("Exec") << QByteArray("other");
        // Keys under a repeated group header are found too.
        QTest::newRow("a group that comes twice")
            << entry << QByteArray("Desktop Entry") << QByteArray("Icon") << QByteArray("m");
        QTest::newRow("groups keep their case")
            << entry << QByteArray("desktop entry") << QByteArray("Name") << QByteArray("<none>");
        QTest::newRow("a comment is no key") << entry << QByteArray("Desktop Entry")
                                             << QByteArray("# comment") << QByteArray("<none>");
        QTest::newRow("a key before any group") << QByteArray("A=1\n[G]\n") << QByteArray("G")
                                                << QByteArray("A") << QByteArray("<none>");
        // "[H" is not read as a group, yet it ends group G, so A belongs to no group.
        QTest::newRow("an unclosed header ends the group")
            << QByteArray("[G]\n[H\nA=1\n") << QByteArray("G") << QByteArray("A")
            << QByteArray("<none>");
        QTest::newRow("the first of two keys")
            << QByteArray("[G]\nA=1\nA=2") << QByteArray("G") << QByteArray("A") << QByteArray("1");
        // Only LF ends a line here; a CR that is not followed by LF stays in the value.
        QTest::newRow("a lone CR is part of the value")
            << QByteArray("[G]\nA=1\r2\n") << QByteArray("G") << QByteArray("A")
            << QByteArray("1\r2");
    }
    void readsValues()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, group);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        QCOMPARE(KeyFile(file).value(group, key).value_or("<none>"), expected);
    }

    // As the rows show, the lookup tries language_COUNTRY@MODIFIER, then language_COUNTRY,
    // language@MODIFIER, language, and then the plain key; the encoding after '.' is dropped.
    // "sr_RS@Latn" has no exact or sr_RS entry, so "sr@Latn" is found before "sr".
    void choosesTheLocalisedValue_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("country and modifier")
            << QByteArray("sr_YU@Latn") << QByteArray("sr_YU@Latn");
        QTest::newRow("encoding left out") << QByteArray("zh_CN.UTF-8") << QByteArray("zh_CN");
        QTest::newRow("country, no such modifier") << QByteArray("zh_CN@x") << QByteArray("zh_CN");
        QTest::newRow("language and modifier") << QByteArray("sr_RS@Latn") << QByteArray("sr@Latn");
        QTest::newRow("language alone") << QByteArray("zh_TW.UTF-8") << QByteArray("zh");
        QTest::newRow("no localised value") << QByteArray("de_DE.UTF-8") << QByteArray("plain");
        QTest::newRow("C") << QByteArray("C.UTF-8") << QByteArray("plain");
        QTest::newRow("unset") << QByteArray() << QByteArray("plain");
    }
    void choosesTheLocalisedValue()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, expected);
        // The plain Name sits between the localised ones, so their order in the file does not
        // decide which one is chosen.
        const KeyFile file("[Desktop Entry]\nName[sr_YU@Latn]=sr_YU@Latn\nName[zh]=zh\n"
                           "Name[zh_CN]=zh_CN\nName=plain\nName[sr@Latn]=sr@Latn\nName[sr]=sr\n");
        QCOMPARE(file.localeValue("Desktop Entry", "Name", locale).value_or("<none>"), expected);
    }

    void writesInPlace_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // The replaced line is written with LF and without blanks, even in a CR LF file; every
        // other byte stays.
        QTest::newRow("a key replaced, the rest byte for byte")
            << QByteArray("# c\r\n[G]\r\nA = old\r\nB=b\r\n[H]\r\nA=h\r\n")
            << QByteArray("# c\r\n[G]\r\nA=new\nB=b\r\n[H]\r\nA=h\r\n");
        // setValue keeps the first A, removes the A under the second "[G]" and keeps that header.
        QTest::newRow("a later duplicate goes")
            << QByteArray("[G]\nA=1\n[G]\nA=2\n") << QByteArray("[G]\nA=new\n[G]\n");
        QTest::newRow("a missing key behind the group's last line")
            << QByteArray("[G]\nB=b\n\n[H]\n") << QByteArray("[G]\nB=b\nA=new\n\n[H]\n");
        // A break is added to the last line; the new header and key line end with LF.
        QTest::newRow("a missing group at the end, after a last line without break")
            << QByteArray("[H]\nX=1") << QByteArray("[H]\nX=1\n[G]\nA=new\n");
        QTest::newRow("a key of another case is another key")
            << QByteArray("[G]\na=1\n") << QByteArray("[G]\na=1\nA=new\n");
        // A key is matched exactly: "a" and "A[zh_CN]" are not A, so a new line is added.
        QTest::newRow("a localised key is another key")
            << QByteArray("[G]\nA[zh_CN]=1\n") << QByteArray("[G]\nA[zh_CN]=1\nA=new\n");
    }
    void writesInPlace()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        KeyFile file(before);
        QVERIFY(file.setValue("G", "A", "new"));
        QCOMPARE(file.bytes(), after);
        QCOMPARE(file.value("G", "A").value_or("<none>"), QByteArray("new"));
    }

    // None of the refused calls changes the bytes; removeKey takes out the whole line, its break
    // included.
    void refusesWhatIsNoLine()
    {
        KeyFile file("[G]\nA=1\n");
        QVERIFY(!file.setValue("G", "A", "two\nlines"));
        QVERIFY(!file.setValue("G", "A=B", "x"));
        QVERIFY(!file.setValue("G]", "A", "x"));
        QVERIFY(!file.setValue("G", "", "x"));
        QCOMPARE(file.bytes(), QByteArray("[G]\nA=1\n"));
        QVERIFY(file.removeKey("G", "A"));
        QCOMPARE(file.bytes(), QByteArray("[G]\n"));
    }

    void readsStringsAndLists()
    {
        QCOMPARE(unescaped("a\\sb\\nc\\\\d\\;\\x"), QByteArray("a b\nc\\d\\;\\x"));
        QCOMPARE(stringList("GNOME;KDE;"), (QByteArrayList { "GNOME", "KDE" }));
        QCOMPARE(stringList("a\\;b;c\\sd"), (QByteArrayList { "a;b", "c d" }));
        QCOMPARE(booleanValue("true"), std::optional(true));
        QCOMPARE(booleanValue("True"), std::optional<bool>());
    }

    // Each value is set in both XDG_CONFIG_DIRS and XDG_CONFIG_HOME; "<unset>" unsets both.
    void baseFolders_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::newRow("unset") << QByteArray("<unset>") << QByteArrayList { "/etc/xdg" };
        QTest::newRow("empty") << QByteArray() << QByteArrayList { "/etc/xdg" };
        QTest::newRow("in order, relative ones passed over, trailing slashes gone")
            << QByteArray("/b/:rel:/a") << QByteArrayList { "/b", "/a" };
        // When only relative entries are given the list is empty and does not fall back to
        // "/etc/xdg".
        QTest::newRow("nothing but relative ones") << QByteArray("rel") << QByteArrayList {};
    }
    void baseFolders()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArrayList, expected);
        // The home folder is read before the variables are changed, to build the expected
        // fallback.
        const QByteArray home = Xdg::homeFolder();
        if (value == "<unset>") {
            qunsetenv("XDG_CONFIG_DIRS");
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_DIRS", value);
            qputenv("XDG_CONFIG_HOME", value);
        }
        QCOMPARE(Xdg::systemFolders(Xdg::Base::Config), expected);
        const QByteArray user = Xdg::userFolder(Xdg::Base::Config);
        // An absolute value comes back whole, even with ':' and a relative part in it; an empty,
        // unset or relative value gives home + "/.config".
        QCOMPARE(user, value.startsWith('/') ? QByteArray("/b/:rel:/a") : home + "/.config");
        qunsetenv("XDG_CONFIG_DIRS");
        qunsetenv("XDG_CONFIG_HOME");
    }
};

QTEST_GUILESS_MAIN(KeyFileTest)
#include "tst_keyfile.moc"
