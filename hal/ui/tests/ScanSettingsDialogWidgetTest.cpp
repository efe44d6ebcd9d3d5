/*
 * Exercises one shared widget with the logic of two converter models, each on a simulated device.
 * The first test walks through refused and accepted values, with a recorder in place of the
 * message box, and applies with the button; the second checks the form without Discard and that OK
 * alone applies. Both read the device afterwards, since the widget's texts would not prove that
 * the values arrived.
 */
#include "HAL/UI/ScanSettingsDialogWidget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QLineEdit>
#include <QPushButton>

#include "HAL/Config.h"
#include "HAL/Model301/AD301Dialog.h"
#include "HAL/Model301/Converter301.h"
#include "HAL/Model401/AD401Dialog.h"
#include "HAL/Model401/Converter401.h"
#include "qvtest/OffscreenApplication.h"

namespace {

namespace A301 = Orvik::HAL::Implementation::AD301;
namespace A401 = Orvik::HAL::Implementation::AD401;
using Orvik::HAL::Implementation::AD301Settings;
using Orvik::HAL::Implementation::AD401Settings;
using Orvik::HAL::Implementation::CAD301Dialog;
using Orvik::HAL::Implementation::CAD401Dialog;
using Orvik::HAL::Implementation::CConverter301;
using Orvik::HAL::Implementation::CConverter401;
using Orvik::HAL::UI::CScanSettingsDialogWidget;

// Two analog inputs are configured, and their number counts in the scan interval expected below.
template <class Settings> Orvik::HAL::Config::CManager Block(const Settings& settings)
{
    Orvik::HAL::Config::CManager block(1);
    block.analogInputs[1] = {0, 0, 0.0, 0.0};
    block.analogInputs[2] = {0, 1, 0.0, 0.0};
    block.parameters = settings.ImageGet();
    return block;
}

TEST(ScanSettingsDialogWidget, Model301MovesValuesInAndOutAndApplies)
{
    const auto application = qvtest::OffscreenApplication();
    AD301Settings settings;
    CConverter301::DefaultsWrite(settings);
    settings.Set(A301::Rate, 100.0);
    settings.Set(A301::Averaging, std::uint32_t{4});
    settings.Set(A301::Discard, std::uint32_t{1});
    CConverter301 device(true);
    device.Configure(Block(settings));
    // Waits up to about 30 seconds (600 times 50 ms) for the device to report an interval before
    // the dialog opens on it.
    for (int i = 0; i < 600 && device.GetScanInterval() <= 0.0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    CAD301Dialog dialog(device);
    CScanSettingsDialogWidget widget(dialog);
    QStringList notices;
    widget.NoticeShowSet([&](QWidget*, const QString& text) { notices << text; });
    widget.Initialize();
    EXPECT_EQ(widget.windowTitle(), QStringLiteral("Dialog"));
    EXPECT_EQ(widget.AveragingEdit()->text(), QStringLiteral("4"));
    ASSERT_NE(widget.DiscardEdit(), nullptr);
    EXPECT_EQ(widget.DiscardEdit()->text(), QStringLiteral("1"));
    EXPECT_EQ(widget.RateEdit()->text(), QStringLiteral("100"));
    // Fits two inputs with 4 averaged and 1 discarded reading each at 100 Hz: 2 * (4 + 1) / 100 =
    // 0.1.
    EXPECT_EQ(widget.IntervalShown()->text(), QStringLiteral("0.1"));
    EXPECT_TRUE(widget.IntervalShown()->isReadOnly());
    EXPECT_TRUE(widget.ApplyButton()->isEnabled());

    // Just below the lower limit of 10 Hz given beside the field.
    widget.RateEdit()->setText(QStringLiteral("9.99"));
    EXPECT_FALSE(widget.OkButton()->isEnabled());
    EXPECT_FALSE(widget.ApplyButton()->isEnabled());
    widget.RateEdit()->setText(QStringLiteral("200"));
    widget.DiscardEdit()->setText(QStringLiteral("6"));
    // The new numbers give the same interval: 2 * (4 + 6) / 200 = 0.1.
    EXPECT_EQ(widget.IntervalShown()->text(), QStringLiteral("0.1"));
    widget.AveragingEdit()->setText(QStringLiteral("many"));
    // The first notice so far: the refused rate 9.99 only disabled the buttons, while a text that
    // is no number is told.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], QStringLiteral("Please enter a positive integer."));
    widget.AveragingEdit()->setText(QStringLiteral("14"));
    widget.ApplyButton()->click();
    // With Apply disabled again nothing is left to apply, so the OK click below only closes.
    EXPECT_FALSE(widget.ApplyButton()->isEnabled());
    EXPECT_EQ(device.SettingsGet().Get(A301::Averaging), 14u);
    EXPECT_EQ(device.SettingsGet().Get(A301::Discard), 6u);

    widget.OkButton()->click();
    EXPECT_EQ(widget.result(), QDialog::Accepted);
}

TEST(ScanSettingsDialogWidget, Model401HasNoDiscardAndAppliesOnOk)
{
    const auto application = qvtest::OffscreenApplication();
    AD401Settings settings;
    CConverter401::DefaultsWrite(settings);
    settings.Set(A401::Rate, 100.0);
    settings.Set(A401::Averaging, 2);
    CConverter401 device(true);
    device.Configure(Block(settings));

    CAD401Dialog dialog(device);
    CScanSettingsDialogWidget widget(dialog);
    // The message box is not replaced here, because no step of this test is expected to raise a
    // notice.
    widget.Initialize();
    EXPECT_EQ(widget.windowTitle(), QStringLiteral("Hardware Configuration"));
    EXPECT_EQ(widget.DiscardEdit(), nullptr);
    // The upper limit itself is accepted.
    widget.RateEdit()->setText(QStringLiteral("1024"));
    EXPECT_TRUE(widget.ApplyButton()->isEnabled());
    // OK applies while Apply is enabled.
    widget.OkButton()->click();
    EXPECT_EQ(widget.result(), QDialog::Accepted);
    EXPECT_EQ(device.SettingsGet().Get(A401::Rate), 1024.0);
    // The rate must also reach the block kept for the library, not only the settings.
    EXPECT_EQ(device.LibraryBlockGet().Get(A401::BlockRateCopy), 1024.0);
}

} // namespace
