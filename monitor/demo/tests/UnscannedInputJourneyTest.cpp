// The demo with a model 401 beside it, from a configuration made before the
// editor refused such a wiring: the 401's cold junction sits on sub-channel
// 16, which the converter cannot scan. The user is told so on the
// device-status log; the report shows no value for the junction nor for its
// thermocouple, whose conversion waits for it; and the calibration wizard
// acquires no reading from the thermocouple (not 0 K dated now).
#include <gtest/gtest.h>

#include <cstdlib>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "Calibration/WizardDialog.h"
#include "Demo/DemoDocument.h"
#include "HAL/Model401/Converter401.h"
#include "Input/InputDoc.h"
#include "Input/InputReport.h"
#include "Input/InputWnd.h"
#include "Monitor/Templates.h"
#include "Profile/Profile.h"
#include "Shell/MainFrame.h"
#include "Shell/StatusLogView.h"
#include "qvtest/EventsUntil.h"
#include "qvtest/MonitorRun.h"

namespace {

using namespace Orvik::Quorvane;
using qvtest::EventsUntil;
namespace A401 = Orvik::HAL::Implementation::AD401;

// The expected texts in the test below spell these input numbers out ("Input 7", "Input 6:",
// "Input 8:"), so a change here must be made there too.
constexpr std::uint16_t Network = 28;
constexpr std::uint16_t Volts401 = 6;
constexpr std::uint16_t Junction401 = 7;
constexpr std::uint16_t Probe401 = 8;

// The demo's configuration plus one hardware network and three inputs on it. The input number ties
// the two halves together: it is the key into the network's analogInputs and the first argument of
// each Input.
Orvik::Config::CManager DemoWithModel401()
{
    Orvik::Config::CManager document = Orvik::Demo::Demo();
    Orvik::Config::Node::CHardware network = Orvik::Demo::Hardware(4, Network, "Demo");
    // The second number is the sub-channel. With 0 to 15 scanned, 14 and 15 are the last two in
    // range and 16 is the first beyond it, so only the junction is out of reach.
    network.block.analogInputs[Probe401] = {0, 14, 0.0, 0.0};
    network.block.analogInputs[Volts401] = {0, 15, 0.0, 0.0};
    network.block.analogInputs[Junction401] = {0, 16, 0.0, 0.0};
    Orvik::HAL::Implementation::AD401Settings settings;
    Orvik::HAL::Implementation::CConverter401::DefaultsWrite(settings);
    settings.Set(A401::ScanType, A401::ExtendedScan);
    settings.Set(A401::Rate, 1000.0);
    settings.Set(A401::Averaging, 1);
    // The image is taken after the defaults and the three changes, so that it holds them all.
    network.block.parameters = settings.ImageGet();
    document.hardware.push_back(network);

    Orvik::Config::Node::CInput volts = Orvik::Demo::Input(Volts401, 0, Network, "401 volts");
    volts.parameter = 9;
    Orvik::Config::Node::CInput junction = Orvik::Demo::Input(Junction401, 3, Network, "401 junction");
    junction.calibration = Orvik::IO::CCalibration({{0.0, {0.0, 100.0}}});
    Orvik::Config::Node::CInput probe = Orvik::Demo::Input(Probe401, 8, Network, "401 probe");
    // This link alone costs the thermocouple its value: its own sub-channel, 14, is scanned.
    probe.reference = Junction401;
    document.inputs.insert(document.inputs.end(), {volts, junction, probe});
    return document;
}

TEST(UnscannedInputJourney, TheStatusLogSaysSoAndNobodyGetsAReadingFromIt)
{
    ::setenv("LB00201_SCENARIO", QV_SOURCE_DIR "/monitor/demo/demo.scenario", 1);
    qvtest::CMonitorRun run(DemoWithModel401(), ProgramTemplates(), "Demo.qvc");
    ASSERT_TRUE(run.StartedGet());
    Orvik::Profile::CProfile().TextSet(Orvik::Profile::Settings, Orvik::Profile::IpAddress401,
                                       QStringLiteral("10.0.0.2"));
    Input::CInputDoc* monitor = run.InputMonitorNew("m", true);
    ASSERT_NE(monitor, nullptr);
    Input::CInputReport& report = dynamic_cast<Input::CInputWnd&>(*monitor->FramesGet().front()).ReportGet();
    // Whether the input's value cell in the report has text; it is looked up anew at each call, so
    // it can be polled.
    const auto shown = [&](unsigned short id) {
        return !report.item(report.ItemGet(id), Input::CInputReport::Value)->text().isEmpty();
    };
    CMainFrame& frame = run.MainFrameGet();
    const QString line = QStringLiteral("Input 7: sub-channel 16 cannot be scanned; the device scans sub-channels 0 "
                                        "to 15, so the input has no reading.");
    // Values from both the new network and the demo's own thermocouple must have arrived before
    // the empty cells below mean anything; otherwise they could just be early. The log view is
    // updated on each pass so that its text is current when searched.
    EXPECT_TRUE(EventsUntil([&] {
        frame.StatusEditGet()->Update();
        return shown(Volts401) && shown(Orvik::Demo::TypeK) && frame.StatusEditGet()->toPlainText().contains(line);
    })) << frame.StatusEditGet()->toPlainText().toStdString();
    for (const char* scanned : {"Input 6:", "Input 8:"})
        EXPECT_FALSE(frame.StatusEditGet()->toPlainText().contains(QString::fromLatin1(scanned))) << scanned;
    EXPECT_FALSE(shown(Junction401));
    EXPECT_FALSE(shown(Probe401));

    // The wizard asked to acquire the thermocouple: no reading to take.
    QString acquired;
    // The dialog's handler and the box's answer are both set up before the command is triggered,
    // as the results are read straight after it.
    run.ui->Dialog([&](QDialog& dialog) {
        auto& wizard = dynamic_cast<Calibration::CWizardDialog&>(dialog);
        const auto items = wizard.SelectPage()->InputList()->findItems(QStringLiteral("401 probe"), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        items[0]->setCheckState(Qt::Checked);
        wizard.NextButton()->click();
        wizard.GatherPage()->ManualEdit()->setText(QStringLiteral("20"));
        wizard.GatherPage()->AcquireButton()->click();
        // The text is copied out while the dialog is still open.
        acquired = wizard.GatherPage()->AcquiredLabel()->text();
        dialog.reject();
    });
    run.ui->Answer(Orvik::Ui::Button::Ok);
    frame.CommandGet(Command::CalibrationWizard)->trigger();
    // This also guards the next check, since last() needs a list that isn't empty.
    ASSERT_FALSE(run.ui->BoxTexts().isEmpty());
    EXPECT_EQ(run.ui->BoxTexts().last(),
              "Readings aren't available from some of the inputs. Try to acquire again when they are.");
    // A string never assigned equals an empty one, so this would pass even if nothing had been
    // clicked; the box's text above shows that the acquisition was tried.
    EXPECT_EQ(acquired, QString());
    EXPECT_TRUE(run.ui->Failures().isEmpty()) << run.ui->Failures().join("\n").toStdString();
}

} // namespace
