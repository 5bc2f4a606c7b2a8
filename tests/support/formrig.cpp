#include "support/formrig.h"

#include <QTemporaryDir>

const TaskFolder &testTaskFolder()
{
    // Inside the test runner's own temporary folder where there is one. Removed when the test
    // ends; a forked child leaves by _exit and so leaves it alone.
    const QString runner = qEnvironmentVariable("TEMPOLY_TEST_TMP");
    static QTemporaryDir dir(runner.isEmpty() ? QDir::tempPath() + QStringLiteral("/tasks-XXXXXX")
                                              : runner + QStringLiteral("/tasks-XXXXXX"));
    if (!dir.isValid())
        qFatal("no temporary folder for the tasks: %s", qPrintable(dir.errorString()));
    static const TaskFolder folder(QFile::encodeName(dir.path()));
    return folder;
}

QString cleanTaskFolder()
{
    emptyFolder(testTaskFolder().path());
    return QFile::decodeName(testTaskFolder().path());
}
