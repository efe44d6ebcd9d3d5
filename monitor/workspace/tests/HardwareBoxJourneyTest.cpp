// End to end: an instrument whose serial port cannot be had, the way a user
// meets it at start. The program's own box about the empty workspace comes
// first; the hardware's box waits until it has closed, and then names the
// port, its device file and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include <QAction>

#include "Demo/DemoDocument.h"
#include "Profile/Profile.h"
#include "Plintho/Debug.h"
#include "Workspace/WorkspaceDoc.h"
#include "qvtest/EventsUntil.h"
#include "qvtest/MonitorRun.h"

namespace {

using namespace Orvik::Quorvane;
using Orvik::Ui::Button;

const QString EmptyText =
    "The workspace is currently empty.  To plot realtime temperature data, create a new .qvi file by choosing "
    "New->Input Monitor (.qvi) from the File menu.  Or, to create log files, create a new .qvl with File->New->Log "
    "Manager (.qvl)";

TEST(HardwareBoxJourney, ASerialPortThatCannotBeHadIsToldAfterTheEmptyWorkspaceBoxCloses)
{
    // An empty workspace made on the demo without the instrument.
    qvtest::CMonitorRun run(Orvik::Demo::Demo(), {{Workspace::TemplateAdd, false, Workspace::CommandsConnect}},
                            "Plant.qvc");
    ASSERT_TRUE(run.StartedGet());
    run.NewDocumentAnswer("plant");
    run.MainFrameGet().CommandGet(Command::NewWorkspace)->trigger();
    ASSERT_NE(Workspace::GetWorkspace(false), nullptr);

    // Meanwhile the configuration gets a serial instrument, whose COM1 the
    // profile names as a regular file.
    const QString regular = run.PathOf("com1.txt");
    std::optional<Plintho::Debug::Capture> debug;
    const auto instrument = [&] {
        Orvik::Config::CManager configuration = Orvik::Demo::Demo();
        configuration.hardware.push_back(Orvik::Demo::Hardware(5, 28, "Serial"));
        configuration.Write(run.ConfigurationGet().toStdString());
        std::ofstream(regular.toStdString()) << "S/N=1\r\n";
        Orvik::Profile::CProfile profile;
        profile.TextSet(Orvik::Profile::Ports, "COM1", regular);
        profile.IntegerSet(Orvik::Profile::Settings, Orvik::Profile::ComPort, 0);
        profile.IntegerSet(Orvik::Profile::Settings, Orvik::Profile::LoadLastWorkspace, 1);
        debug.emplace();
    };
    run.ui->Clear();
    // The empty workspace's box stays open until both instruments have
    // signed on (the serial one fails at once) and the events after ran.
    int looks = 0;
    run.ui
        ->AnswerAfter(Button::Ok,
                      [&] {
                          const auto lines = debug->Lines();
                          return std::count(lines.begin(), lines.end(), "Signing on...") >= 2 && ++looks > 20;
                      })
        .Answer(Button::Ok);
    ASSERT_TRUE(run.Restart(instrument));
    ASSERT_TRUE(run.StartedGet());
    EXPECT_TRUE(qvtest::EventsUntil([&] { return run.ui->PendingGet() == 0; }));

    const QString failure = "COM1: could not open " + regular + ": not a character device.";
    EXPECT_EQ(run.ui->BoxTexts(), (QStringList{EmptyText, "Serial port error\n" + failure}));
    std::vector<int> depths;
    for (const auto& request : run.ui->Requests())
        depths.push_back(request.depth);
    EXPECT_EQ(depths, (std::vector<int>{0, 0})) << "never one box over another";
    EXPECT_TRUE(run.ui->Failures().isEmpty()) << run.ui->Failures().join("\n").toStdString();
}

} // namespace
