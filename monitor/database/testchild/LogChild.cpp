// A log writer for the crash tests.
//
//   qvdatabase_log_child <log.qvd> [rows per second]
//     creates the log when it is not there, then writes a row per reading as
//     fast as it can (or at the rate given, as a running log does) and
//     reports on its output where it started ("start <last reading>") and
//     every reading number it knows to be on disk, one per line, until it is
//     killed;
//   qvdatabase_log_child --create <folder>
//     makes new empty logs 0.qvd, 1.qvd, ... in the folder one after another
//     and reports the number of each once it is made, until it is killed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Database/QuorvaneDb.h"

using namespace Orvik::Quorvane::Database;

namespace {

CQuorvaneDb::Info LogInfo()
{
    CQuorvaneDb::InputAliasSourceSet([](std::uint16_t id) { return "Input " + std::to_string(id); });
    CQuorvaneDb::Info info;
    info.channels = {{3, 1}, {7, 5}};
    info.statisticsMask = 1 | 2;
    return info; // interval 0: every reading is a row
}

void LogsMake(const std::filesystem::path& folder)
{
    const CQuorvaneDb::Info info = LogInfo();
    for (int number = 0;; ++number) {
        CQuorvaneDb::Create((folder / (std::to_string(number) + ".qvd")).string(), info);
        std::printf("%d\n", number);
        std::fflush(stdout);
    }
}

void RowsWrite(const std::string& path, int rate)
{
    if (!std::filesystem::exists(path)) CQuorvaneDb::Create(path, LogInfo());
    CQuorvaneDb log(path, true);
    std::printf("start %d\n", log.LastReadingGet());
    std::fflush(stdout);
    std::int32_t reported = log.LastCommittedReadingGet();
    auto next = std::chrono::steady_clock::now();
    for (double value = 0.0;; value += 0.5) {
        if (rate > 0) {
            next += std::chrono::microseconds(1000000 / rate);
            std::this_thread::sleep_until(next);
        }
        log.AddTimedEntry(CQuorvaneDb::CTime(true), {{3, value}, {7, -value}});
        const std::int32_t committed = log.LastCommittedReadingGet();
        if (committed != reported) {
            reported = committed;
            std::printf("%d\n", committed);
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    const bool create = argc == 3 && std::string(argv[1]) == "--create";
    const int rate = argc == 3 && !create ? std::atoi(argv[2]) : 0;
    if ((argc != 2 && argc != 3) || (argc == 3 && !create && rate <= 0)) {
        std::fputs("usage: qvdatabase_log_child <log.qvd> [rows per second] | --create <folder>\n", stderr);
        return 2;
    }
    try {
        if (create)
            LogsMake(argv[2]);
        else
            RowsWrite(argv[1], rate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
