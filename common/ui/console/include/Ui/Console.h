// What a program says on a console before it makes its application, so that
// it needs no display: its usage to "--help" or "-h", its name and the
// suite's version to "--version"; and how it refuses arguments it does not
// take.
#pragma once

#include <optional>
#include <string>

namespace Orvik::Ui {

/// The suite's version (the project's version in the top CMakeLists.txt),
/// which --version and every About box give.
const char* SuiteVersionGet();

/// How a program is called.
struct Usage {
    const char* name;      ///< "QVViewer"
    const char* arguments; ///< what it takes, "[FILE.qvd]"; "" for nothing
    const char* summary;   ///< what it does, in lines of at most 80 characters
};

/// "usage: NAME ARGUMENTS", "       NAME -h | --help | --version" and the
/// summary, each on a line of its own.
std::string UsageText(const Usage& usage);

/// When the command line (argv, the name first) is the name and one of
/// "--help", "-h" (the usage text) or "--version" ("NAME VERSION"): writes
/// the answer on standard output and gives the status the program then ends
/// with: 0, or 1 when the answer could not be written (a full disk, a closed
/// output), which standard error tells ("NAME: cannot write the answer to
/// standard output: REASON"). None for any other command line, which is the
/// program's to read.
std::optional<int> ConsoleAnswered(int argc, const char* const argv[], const Usage& usage);

/// Refuses the command line: "NAME: WHY" (when `why` is not empty) and the
/// usage text on standard error. Gives 2, the exit status of a program
/// called wrongly.
int ArgumentsRefused(const Usage& usage, const std::string& why);

} // namespace Orvik::Ui
