// A program of the build started from a console, as a user starts it there:
// no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset), in a
// working folder of the test's.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "Ui/Console.h"

namespace qvtest {

struct ConsoleRun {
    bool finished = false;
    int exitCode = -1;
    QString out, err;
};

/// Runs `bin/NAME ARGUMENTS` in `folder` without a display; its standard
/// output goes to `output` when given (a file, such as /dev/full).
inline ConsoleRun ConsoleRunGet(const QString& name, const QStringList& arguments, const QString& folder,
                                const QString& output = QString())
{
    QProcess run;
    if (!output.isEmpty()) run.setStandardOutputFile(output);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(variable));
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(folder);
    run.start(QStringLiteral(QV_BINARY_DIR "/bin/") + name, arguments);
    ConsoleRun result;
    result.finished = run.waitForFinished(60000) && run.exitStatus() == QProcess::NormalExit;
    result.exitCode = run.exitCode();
    result.out = QString::fromUtf8(run.readAllStandardOutput());
    result.err = QString::fromUtf8(run.readAllStandardError());
    return result;
}

/// Without a display the program answers --help and -h with its usage
/// ("usage: NAME" then `arguments`, on standard output, in lines a console
/// of 80 columns shows whole) and --version with its name and the suite's
/// version, each with exit 0 and nothing on standard error, and writes
/// nothing into its working folder. An answer it cannot write (standard
/// output on a full disk) ends it with status 1 and says so on standard
/// error with the system's reason.
inline void ConsoleAnswersCheck(const QString& name, const QString& arguments)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString usage = "usage: " + name + (arguments.isEmpty() ? QString() : " " + arguments) + "\n";
    for (const char* argument : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(argument);
        const ConsoleRun run = ConsoleRunGet(name, {QString::fromLatin1(argument)}, folder.path());
        ASSERT_TRUE(run.finished) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        if (QLatin1String(argument) == QLatin1String("--version"))
            EXPECT_EQ(run.out, name + " " + QString::fromLatin1(Orvik::Ui::SuiteVersionGet()) + "\n");
        else
            EXPECT_TRUE(run.out.startsWith(usage)) << run.out.toStdString();
        for (const QString& line : run.out.split(QLatin1Char('\n')))
            EXPECT_LE(line.size(), 80) << line.toStdString();
        EXPECT_EQ(run.err, QString());
        const ConsoleRun full = ConsoleRunGet(name, {QString::fromLatin1(argument)}, folder.path(), "/dev/full");
        ASSERT_TRUE(full.finished) << full.err.toStdString();
        EXPECT_EQ(full.exitCode, 1) << "an answer written nowhere";
        EXPECT_EQ(full.err, name + ": cannot write the answer to standard output: No space left on device\n");
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
}

} // namespace qvtest
