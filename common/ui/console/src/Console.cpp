/*
 * Builds the usage text once for both outcomes: a requested answer goes to standard output, a
 * refusal to standard error. The returned statuses are for the caller to exit with; nothing here
 * ends the program.
 */
#include "Ui/Console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace Orvik::Ui {

const char* SuiteVersionGet()
{
    return QV_VERSION;
}

std::string UsageText(const Usage& usage)
{
    const std::string name = usage.name;
    std::string text = "usage: " + name;
    if (*usage.arguments != '\0') text += std::string(" ") + usage.arguments;
    text += "\n       " + name + " -h | --help | --version\n";
    text += std::string(usage.summary) + "\n";
    return text;
}

std::optional<int> ConsoleAnswered(int argc, const char* const argv[], const Usage& usage)
{
    if (argc != 2) return std::nullopt;
    const std::string_view argument = argv[1];
    std::string answer;
    if (argument == "--help" || argument == "-h")
        answer = UsageText(usage);
    else if (argument == "--version")
        answer = std::string(usage.name) + " " + SuiteVersionGet() + "\n";
    else
        return std::nullopt;
    // Cleared so that an error left by an earlier call is not reported as the reason.
    errno = 0;
    // Output may be buffered, so a full disk can show only at the flush; both calls must succeed.
    if (std::fputs(answer.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    // Saved before the string work below, which may change errno.
    const int error = errno;
    std::string text = std::string(usage.name) + ": cannot write the answer to standard output";
    if (error != 0) text += std::string(": ") + std::strerror(error);
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

int ArgumentsRefused(const Usage& usage, const std::string& why)
{
    std::string text;
    if (!why.empty()) text = std::string(usage.name) + ": " + why + "\n";
    text += UsageText(usage);
    std::fputs(text.c_str(), stderr);
    return 2;
}

} // namespace Orvik::Ui
