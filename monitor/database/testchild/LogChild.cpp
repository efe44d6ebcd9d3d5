// A log writer for the crash tests: creates the log when it is not there,
// then writes a row per reading as fast as it can and reports on its output
// where it started ("start <last reading>") and every reading number it knows
// to be on disk, one per line, until it is killed.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Database/QuorvaneDb.h"

using namespace Orvik::Quorvane::Database;

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: qvdatabase_log_child <log.qvd>\n", stderr);
        return 2;
    }
    const std::string path = argv[1];
    try {
        if (!std::filesystem::exists(path)) {
            CQuorvaneDb::InputAliasSourceSet([](std::uint16_t id) { return "Input " + std::to_string(id); });
            CQuorvaneDb::Info info;
            info.channels = {{3, 1}, {7, 5}};
            info.statisticsMask = 1 | 2;
            CQuorvaneDb::Create(path, info); // interval 0: every reading is a row
        }
        CQuorvaneDb log(path, true);
        std::printf("start %d\n", log.LastReadingGet());
        std::fflush(stdout);
        std::int32_t reported = log.LastCommittedReadingGet();
        for (double value = 0.0;; value += 0.5) {
            log.AddTimedEntry(CQuorvaneDb::CTime(true), {{3, value}, {7, -value}});
            const std::int32_t committed = log.LastCommittedReadingGet();
            if (committed != reported) {
                reported = committed;
                std::printf("%d\n", committed);
                std::fflush(stdout);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
