/*
 * Drives the Model 201 settings widget against a simulated converter in one pass, from opening to
 * OK. The steps build on each other: the folder learned from the failed load is where new settings
 * are found after Apply, and the count of one notice must still hold then. The message box and the
 * file question are replaced by functions of the test, so neither waits for a user.
 */
#include "HAL/UI/Model201DialogWidget.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "HAL/Config.h"
#include "HAL/Model201/Converter201.h"

namespace {

namespace A = Orvik::HAL::Implementation::AD201;
using Orvik::HAL::Implementation::AD201Settings;
using Orvik::HAL::Implementation::CAD201Dialog;
using Orvik::HAL::Implementation::CConverter201;

TEST(Model201DialogWidget, MovesValuesInAndOutAndApplies)
{
    // An application for this test only, unless one runs already.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication takes argc by reference and requires it and argv to stay valid
    // for as long as the application exists.
    static int argc = 1;
    static char name[] = "orvikhal_ui_tests";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> application;
    if (!QApplication::instance()) application = std::make_unique<QApplication>(argc, argv);

    // The process id keeps test runs at the same time from sharing, and removing, one folder.
    const auto folder = std::filesystem::path(::testing::TempDir()) / ("m201_widget_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    // A simulated converter on the stand-in library beside the tests.
    AD201Settings settings;
    CConverter201::DefaultsWrite(settings);
    settings.Set(A::ScanRate, 1000.0f);
    settings.Set(A::Averaging, 1);
    Orvik::HAL::Config::CManager block(1);
    block.analogInputs[1] = {0, 0, 0.0, 0.0};
    block.parameters = settings.ImageGet();
    CConverter201 device(true);
    device.Configure(block);
    // The interval may not be known as soon as Configure returns, so it is polled up to 600 times
    // at 50 ms, about 30 seconds.
    for (int i = 0; i < 600 && device.GetScanInterval() <= 0.0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GT(device.GetScanInterval(), 0.0);

    CAD201Dialog dialog(device);
    Orvik::HAL::UI::CModel201DialogWidget widget(dialog);
    QStringList notices;
    widget.NoticeShowSet([&](QWidget*, const QString& text) { notices << text; });
    widget.FileAskSet([&](QWidget*, bool, const QString&, const QString& filter) {
        EXPECT_EQ(filter, QStringLiteral("Quorvane Hardware Settings (*.qvh);;All Files(*.*)"));
        return QString::fromStdString((folder / "old.qvh").string());
    });
    widget.Initialize();
    EXPECT_EQ(widget.windowTitle(), QStringLiteral("Hardware Configuration"));
    EXPECT_EQ(widget.ComPortEdit()->text(), QStringLiteral("1"));
    EXPECT_EQ(widget.BaudBox()->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(widget.ScanRateEdit()->text(), QStringLiteral("1000"));
    EXPECT_EQ(widget.AveragingShown()->text(), QStringLiteral("1"));
    EXPECT_EQ(widget.FilterShown()->text(), QStringLiteral("400"));
    EXPECT_EQ(widget.MaximumShown()->text(), QStringLiteral("3600"));
    EXPECT_EQ(widget.ScanIntervalEdit()->text(), widget.MinimumShown()->text());
    EXPECT_TRUE(widget.OkButton()->isEnabled());
    EXPECT_TRUE(widget.ApplyButton()->isEnabled());

    // Loading a missing file names the folder for the new settings.
    widget.LoadButton()->click();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], QStringLiteral("Warning, could not load file."));

    // The slider holds a position, not the count: position 4 shows 16, the value found in the
    // device after Apply.
    widget.AveragingSlider()->setValue(4);
    EXPECT_EQ(widget.AveragingShown()->text(), QStringLiteral("16"));
    EXPECT_EQ(widget.ScanIntervalEdit()->text(), widget.MinimumShown()->text());

    // A rate of 1025 is refused by disabling both buttons, without a notice; the valid 500 enables
    // Apply again.
    widget.ScanRateEdit()->setText(QStringLiteral("1025"));
    EXPECT_FALSE(widget.OkButton()->isEnabled());
    EXPECT_FALSE(widget.ApplyButton()->isEnabled());
    widget.ScanRateEdit()->setText(QStringLiteral("500"));
    EXPECT_TRUE(widget.ApplyButton()->isEnabled());

    widget.ComPortEdit()->setText(QStringLiteral("2"));
    widget.ApplyButton()->click();
    // Still the one notice of the failed load: Apply has told nothing. The joined texts show what
    // was told if this fails.
    EXPECT_EQ(notices.size(), 1) << notices.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(widget.ApplyButton()->isEnabled());
    const AD201Settings applied = device.SettingsGet();
    EXPECT_EQ(applied.Get(A::Averaging), 16);
    EXPECT_EQ(applied.Get(A::ScanRate), 500.0f);
    // The port typed as 2 does not reach the device with this Apply, unlike the averaging and the
    // rate: the device keeps 1.
    EXPECT_EQ(applied.Get(A::ComPort), 1);
    EXPECT_TRUE(std::filesystem::exists(folder / "new_settings.qvh"));

    // The widget was never run with exec, so result() is what tells how the click ended it.
    widget.OkButton()->click();
    EXPECT_EQ(widget.result(), QDialog::Accepted);
    std::filesystem::remove_all(folder);
}

} // namespace
