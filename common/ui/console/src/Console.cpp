#include "Ui/Console.h"

#include <cstdio>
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

bool ConsoleAnswered(int argc, const char* const argv[], const Usage& usage)
{
    if (argc != 2) return false;
    const std::string_view argument = argv[1];
    std::string answer;
    if (argument == "--help" || argument == "-h")
        answer = UsageText(usage);
    else if (argument == "--version")
        answer = std::string(usage.name) + " " + SuiteVersionGet() + "\n";
    else
        return false;
    std::fputs(answer.c_str(), stdout);
    std::fflush(stdout);
    return true;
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
