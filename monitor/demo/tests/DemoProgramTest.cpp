// qvdemo started from a console, without a display: it answers --help, -h
// and --version, and refuses what it cannot take, in each case without
// writing a demonstration anywhere.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "qvtest/ChildProcess.h"
#include "qvtest/ProgramConsole.h"
#include "qvtest/TempFolder.h"

namespace {

using namespace std::chrono_literals;

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

TEST(DemoProgram, AnswersHelpAndVersionWithoutWritingTheDemo)
{
    qvtest::ConsoleAnswersCheck("qvdemo", "FOLDER");
}

// An option it does not know, no folder or two: exit 2, why (where there is
// a why) and the usage on standard error, and nothing written; a folder
// whose name begins with '-' is reached as ./-name.
TEST(DemoProgram, RefusesUnknownOptionsAndWrongCountsWritingNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString usage = "usage: qvdemo FOLDER\n";
    struct Case {
        QStringList arguments;
        QString why;
    };
    const Case cases[] = {
        {{"--bogus"}, "qvdemo: unknown option: --bogus\n"},
        {{"-x"}, "qvdemo: unknown option: -x\n"},
        {{"--help=all"}, "qvdemo: unknown option: --help=all\n"},
        {{"-"}, "qvdemo: unknown option: -\n"},
        {{}, ""},
        {{"one", "two"}, ""},
        {{"--help", "one"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const qvtest::ConsoleRun run = qvtest::ConsoleRunGet("qvdemo", c.arguments, folder.path());
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, QString());
        EXPECT_TRUE(run.err.startsWith(c.why + usage)) << run.err.toStdString();
        EXPECT_EQ(Entries(folder.path()), QStringList());
    }
    const qvtest::ConsoleRun written = qvtest::ConsoleRunGet("qvdemo", {"./-x"}, folder.path());
    ASSERT_TRUE(written.finished);
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("-x/Demo.qvc")));
}

// Under a file size limit (`ulimit -f`, the program's alone) that the
// demonstration outgrows, qvdemo says why it cannot write it, and ends with 1.
TEST(DemoProgram, UnderAFileSizeLimitSaysWhyTheDemoCannotBeWritten)
{
    const qvtest::CTempFolder folder("qvdemo");
    qvtest::CChildProcess qvdemo({QV_BINARY_DIR "/bin/qvdemo", (folder / "demo").string()}, false, true, 4096);
    ASSERT_TRUE(qvdemo.Started());
    const std::string said = qvdemo.OutputRead(60s);
    ASSERT_TRUE(qvdemo.EndWait(60s)) << said;
    EXPECT_EQ(qvdemo.EndTextGet(), "exit status 1") << said;
    EXPECT_EQ(said.rfind("qvdemo: ", 0), 0u) << said;
}

} // namespace
