#include "app/dialogs.h"
#include "platform/error.h"

#include <QTest>

// The error box's text: a full stop goes after a last character that comes after the full stop
// in the character table, and only there.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void errorBoxFullStop_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a letter") << QStringLiteral("File not found")
                                  << QStringLiteral("File not found.");
        QTest::newRow("a digit") << QStringLiteral("I/O error 27")
                                 << QStringLiteral("I/O error 27.");
        QTest::newRow("!") << QStringLiteral("任务\"a.lst\"已存在!")
                           << QStringLiteral("任务\"a.lst\"已存在!");
        QTest::newRow("a quote") << QStringLiteral("Failed to set data for ''")
                                 << QStringLiteral("Failed to set data for ''");
        QTest::newRow("a full stop") << QStringLiteral("Unable to write to /tmp/a.")
                                     << QStringLiteral("Unable to write to /tmp/a.");
        QTest::newRow("the empty text") << QString() << QString();
    }

    void errorBoxFullStop()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(errorBoxText(text), shown);
    }
};

QTEST_GUILESS_MAIN(TestDialogs)
#include "tst_dialogs.moc"
