// What the model 401's dialog adds: the interval of one or several channels,
// the averaging's low byte, and the library block's rate fields.
#include "HAL/Model401/AD401Dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "Fixture401.h"

namespace {

using namespace Model401Test;
using Orvik::HAL::Implementation::CAD401Dialog;

using Dialog401 = Fixture401;

TEST_F(Dialog401, IntervalAveragingByteAndBothRateFields)
{
    Make(true).Configure(Block({{0, 0}}));
    ASSERT_TRUE(passes.WaitFor(1));
    CAD401Dialog dialog(*device);
    EXPECT_FALSE(dialog.Init());
    EXPECT_STREQ(dialog.CaptionGet(), "Hardware Configuration");
    CAD401Dialog::Fields fields = dialog.FieldsGet();
    fields.averaging = "5";
    fields.rate = "100";
    ASSERT_FALSE(dialog.Validate(fields));
    // One channel: averaging / rate.
    EXPECT_EQ(dialog.FieldsGet().interval, "0.05");
    fields.averaging = "256";
    dialog.Validate(fields);
    EXPECT_FALSE(dialog.FieldsGet().applyEnabled);
    fields.averaging = "257";
    dialog.Validate(fields);
    EXPECT_TRUE(dialog.FieldsGet().applyEnabled);
    // Beyond any real setting, whatever its low byte.
    fields.averaging = "65793";
    dialog.Validate(fields);
    EXPECT_FALSE(dialog.FieldsGet().applyEnabled);

    fields.averaging = "3";
    fields.rate = "400";
    ASSERT_FALSE(dialog.Validate(fields));
    ASSERT_FALSE(dialog.OnApply(fields));
    const auto block = device->LibraryBlockGet();
    EXPECT_EQ(block.Get(A::BlockRate), 400.0);
    EXPECT_EQ(block.Get(A::BlockRateCopy), 400.0);
    EXPECT_EQ(block.Get(A::AveragingByte), 3);
    EXPECT_EQ(device->SettingsGet().Get(A::Averaging), 3);
    EXPECT_DOUBLE_EQ(device->GetScanInterval(), 3 / 400.0);
}

TEST_F(Dialog401, SeveralChannelsShareTheRate)
{
    Make(true).Configure(Block({{0, 0}, {0, 1}, {1, 0}}));
    ASSERT_TRUE(passes.WaitFor(1));
    CAD401Dialog dialog(*device);
    dialog.Init();
    CAD401Dialog::Fields fields = dialog.FieldsGet();
    fields.averaging = "2";
    fields.rate = "150";
    ASSERT_FALSE(dialog.Validate(fields));
    // r = 150 / (5 x 3) = 10 per second.
    EXPECT_EQ(dialog.FieldsGet().interval, "0.2");
}

} // namespace
