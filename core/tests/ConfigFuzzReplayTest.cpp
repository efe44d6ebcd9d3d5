// Replays the fuzz corpus and the regression cases through the document
// reader, so the cases that once failed keep being checked in every build.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fuzz/ConfigReaderCheck.h"

namespace {

namespace fs = std::filesystem;

TEST(ConfigFuzzReplay, StoredCasesReadOrFailCleanly)
{
    std::size_t replayed = 0;
    for (const char* folder : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(QV_SOURCE_DIR) / "fuzz" / folder;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (!entry.is_regular_file() || entry.path().filename().string().starts_with("README")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                                  std::istreambuf_iterator<char>());
            std::string failure;
            EXPECT_NO_THROW(failure = ConfigFuzz::CheckBody(bytes.data(), bytes.size())) << entry.path();
            EXPECT_EQ(failure, "") << entry.path();
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0u);
}

} // namespace
