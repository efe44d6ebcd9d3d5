// Replays the fuzz corpus and the regression cases through the document
// reader, so the cases that once failed keep being checked in every build.
#include <string>

#include <gtest/gtest.h>

#include "../../fuzz/ConfigReaderCheck.h"
#include "qvtest/FuzzCases.h"

namespace {

TEST(ConfigFuzzReplay, StoredCasesReadOrFailCleanly)
{
    const auto cases = qvtest::FuzzCases();
    ASSERT_FALSE(cases.empty());
    for (const auto& [path, bytes] : cases) {
        std::string failure;
        EXPECT_NO_THROW(failure = ConfigFuzz::CheckBody(bytes.data(), bytes.size())) << path;
        EXPECT_EQ(failure, "") << path;
    }
}

} // namespace
