// End to end: the demo's model 201 signs on to our stand-in library, and the
// user sees that it is no hardware: the mode pane says "Stand-in Mode" in the
// simulation's red and the device-status log names the library.
#include "InputMonitorSupport.h"

#include "HAL/LibraryLoader.h"
#include "Shell/MainFrame.h"
#include "Shell/StatusLogView.h"

namespace {

using namespace InputMonitorTest;

TEST(StandInDemo, TheModePaneAndTheDeviceStatusLogSayTheConverterIsAStandIn)
{
    qvtest::CMonitorDemo demo({InputMonitorRegistration()});
    ASSERT_TRUE(demo.StartedGet());
    ASSERT_NE(demo.InputMonitorNew("demo", true), nullptr);
    Orvik::Quorvane::CMainFrame& frame = demo.MainFrameGet();
    const QString library =
        QString::fromStdString(Orvik::HAL::CLibraryLoader::StandInFolder()) + QStringLiteral("/libLB00201.so");
    const QString line = QStringLiteral("Stand-in library ") + library +
                         QStringLiteral(": it simulates the converter without hardware.");
    EXPECT_TRUE(EventsUntil([&] {
        return frame.PaneTextGet(Orvik::Quorvane::Pane::Simulation) == QStringLiteral("Stand-in Mode") &&
               frame.StatusEditGet()->toPlainText().contains(line);
    })) << frame.StatusEditGet()->toPlainText().toStdString();
    EXPECT_EQ(frame.PaneColourGet(Orvik::Quorvane::Pane::Simulation), QColor(255, 0, 0));
    EXPECT_EQ(frame.StatusEditGet()->toPlainText().count(line), 1);
}

} // namespace
