#include "support/formrig.h"

#include <QAction>
#include <QDialog>
#include <QHash>
#include <QPlainTextEdit>
#include <QSet>
#include <QTableWidget>
#include <QTest>

namespace {

// A file system of a few names.
class FakeProbe final : public TargetProbe
{
public:
    QHash<QByteArray, TargetProbe::Kind> paths;
    QSet<QByteArray> programs; // executable, with a program header
    bool exists(const QByteArray &path) const override { return paths.contains(path); }
    Kind kind(const QByteArray &path) const override { return paths.value(path, Kind::Missing); }
    bool isExecutableFile(const QByteArray &path) const override { return programs.contains(path); }
    bool hasProgramHeader(const QByteArray &path) const override { return programs.contains(path); }
    bool isTrustedEntry(const QByteArray &) const override { return false; }
    QByteArray findProgram(const QByteArray &name) const override
    {
        return name == "xdg-open" ? QByteArray("/usr/bin/xdg-open") : QByteArray();
    }
    QByteArray defaultTextEntry() const override { return {}; }
    bool sensibleBrowserWorks() const override { return false; }
    QByteArray homeFolder() const override { return "/home/u"; }
    QByteArray currentFolder() const override { return "/work"; }
};

} // namespace

// The check of a task: what its items would do, from the editor's text as it stands.
class TestCheckTask : public QObject
{
    Q_OBJECT

private slots:
    void unsavedTextIsChecked()
    {
        const QString folder = cleanTaskFolder();
        writeBytes(folder + QStringLiteral("a.lst"), "1\r\nold\r\n");
        FakeProbe probe;
        probe.paths = { { "/usr/bin/editor", TargetProbe::Kind::RegularFile },
            { "notes.txt", TargetProbe::Kind::RegularFile }, { "tools", TargetProbe::Kind::Folder },
            { "/usr/bin/xdg-open", TargetProbe::Kind::RegularFile } };
        probe.programs = { "/usr/bin/editor", "/usr/bin/xdg-open" };
        FormRig rig;
        rig.probe = &probe;
        rig.create();
        rig.editor().setMemoText(QStringLiteral(
            "1\n/usr/bin/editor\n2\nnotes.txt\n3\ntools\n4\nmissing\n5\nrem x\nsoon\ny"));
        control<QAction>(*rig.form, "CheckAction")->trigger();
        auto *dialog = rig.form->findChild<QDialog *>(QStringLiteral("CheckDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("检查任务"));
        auto *table = dialog->findChild<QTableWidget *>();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 6);
        const QStringList results { "启动程序", "打开文档", "打开文件夹", "不会启动", "不会启动" };
        const QStringList starts { "1.000", "3.000", "6.000", "10.000", "15.000" };
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(table->item(row, 0)->text(), QString::number(row + 1));
            QCOMPARE(table->item(row, 1)->text(), starts[row]);
            QCOMPARE(table->item(row, 3)->text(), results[row]);
            QCOMPARE(table->item(row, 0)->font().bold(), row == 3);
        }
        QCOMPARE(table->item(3, 2)->text(), QStringLiteral("missing"));
        QVERIFY(table->item(5, 0)->text().contains(QStringLiteral("Invalid numeric input")));
        QVERIFY(rig.dialogs.shown.isEmpty());
        QCOMPARE(readBytes(folder + QStringLiteral("a.lst")), QByteArray("1\r\nold\r\n"));
        dialog->show();
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
    }
};

QTEST_MAIN(TestCheckTask)
#include "tst_checktask.moc"
