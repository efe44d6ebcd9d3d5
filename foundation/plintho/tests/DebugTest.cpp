// The debug output: heard only where a sink listens or QV_DEBUG asks for it,
// so that busy paths format their lines only then.
#include <cstdlib>

#include <gtest/gtest.h>

#include "Plintho/Debug.h"

TEST(DebugTest, HeardWhileASinkListens)
{
    const bool byVariable = std::getenv("QV_DEBUG") != nullptr;
    EXPECT_EQ(Plintho::Debug::Heard(), byVariable);
    {
        Plintho::Debug::Capture capture;
        EXPECT_TRUE(Plintho::Debug::Heard());
        Plintho::Debug::Output("line\n");
        EXPECT_EQ(capture.Text(), "line\n");
    }
    EXPECT_EQ(Plintho::Debug::Heard(), byVariable);
}
