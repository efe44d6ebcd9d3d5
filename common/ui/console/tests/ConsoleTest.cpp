#include "Ui/Console.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Orvik::Ui;

const Usage Tool{"QVTest", "[FILE]", "Tests things."};
const std::string ToolUsage = "usage: QVTest [FILE]\n"
                              "       QVTest -h | --help | --version\n"
                              "Tests things.\n";

// A lone --help or -h gets the usage, a lone --version the name and the
// suite's version, both on standard output; anything else is the program's
// to read.
TEST(Console, AnswersALoneHelpOrVersionArgumentOnStandardOutput)
{
    struct Case {
        std::vector<const char*> argv;
        std::optional<int> status;
        std::string out;
    };
    const std::string version = std::string("QVTest ") + SuiteVersionGet() + "\n";
    const Case cases[] = {
        {{"QVTest"}, std::nullopt, ""},
        {{"QVTest", "file.qvd"}, std::nullopt, ""},
        {{"QVTest", "--version", "file.qvd"}, std::nullopt, ""},
        {{"QVTest", "file.qvd", "--help"}, std::nullopt, ""},
        {{"QVTest", "--helpful"}, std::nullopt, ""},
        {{"QVTest", "-help"}, std::nullopt, ""},
        {{"QVTest", "--version"}, 0, version},
        {{"QVTest", "--help"}, 0, ToolUsage},
        {{"QVTest", "-h"}, 0, ToolUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.back());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(ConsoleAnswered(static_cast<int>(c.argv.size()), c.argv.data(), Tool), c.status);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// A program without arguments shows none in its usage; a refusal says why
// (when it can) and gives the usage on standard error, and exit status 2.
TEST(Console, UsageNamesWhatTheProgramTakesAndARefusalGoesToStandardError)
{
    const Usage bare{"QVBare", "", "Takes nothing."};
    EXPECT_EQ(UsageText(bare), "usage: QVBare\n       QVBare -h | --help | --version\nTakes nothing.\n");
    for (const std::string& why : {std::string("unknown option: -x"), std::string()}) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(ArgumentsRefused(Tool, why), 2);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), (why.empty() ? "" : "QVTest: " + why + "\n") + ToolUsage);
    }
}

} // namespace
