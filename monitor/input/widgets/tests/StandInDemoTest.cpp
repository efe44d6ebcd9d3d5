// End to end: the demo's model 201 signs on to our stand-in library, and the
// user sees that it is no hardware: the device-status log names the library
// and the mode pane shows "Stand-in Mode". A vendor's library found first
// (the same entries without our mark) is taken for hardware. A file under the
// library's name that is none leaves the model 201 in its error state, named
// with the file and why, and the demo opens all the same.
#include <stdlib.h>

#include "InputMonitorSupport.h"

#include "HAL/LibraryLoader.h"
#include "qvtest/ConverterFixture.h"
#include "Shell/MainFrame.h"
#include "Shell/StatusLogView.h"

namespace {

using namespace InputMonitorTest;

TEST(StandInDemo, TheDeviceStatusLogNamesTheStandInAndThePaneClaimsNoHardware)
{
    qvtest::CMonitorDemo demo({InputMonitorRegistration()});
    ASSERT_TRUE(demo.StartedGet());
    ASSERT_NE(demo.InputMonitorNew("demo", true), nullptr);
    Orvik::Quorvane::CMainFrame& frame = demo.MainFrameGet();
    const QString library =
        QString::fromStdString(Orvik::HAL::CLibraryLoader::StandInFolder()) + QStringLiteral("/libLB00201.so");
    const QString line = QStringLiteral("Stand-in library ") + library +
                         QStringLiteral(": it simulates the converter without hardware.");
    EXPECT_TRUE(EventsUntil([&] { return frame.StatusEditGet()->toPlainText().contains(line); }))
        << frame.StatusEditGet()->toPlainText().toStdString();
    // Once for the library, however often the device signs on.
    EXPECT_EQ(frame.StatusEditGet()->toPlainText().count(line), 1);
    // Whichever of the demo's devices reports last, the pane names the
    // stand-in one of them runs on.
    EXPECT_EQ(frame.PaneTextGet(Orvik::Quorvane::Pane::Simulation), QStringLiteral("Stand-in Mode"));
    EXPECT_EQ(frame.PaneColourGet(Orvik::Quorvane::Pane::Simulation), QColor(255, 0, 0));
}

// A device says its first lines as it is configured and signs on, before
// the log listens to it: the log still shows them, after the device's
// enabled line.
TEST(StandInDemo, TheDeviceStatusLogHoldsWhatTheDevicesSaidAsTheyStarted)
{
    qvtest::CMonitorDemo demo({InputMonitorRegistration()});
    ASSERT_TRUE(demo.StartedGet());
    ASSERT_NE(demo.InputMonitorNew("demo", true), nullptr);
    Orvik::Quorvane::CMainFrame& frame = demo.MainFrameGet();
    const auto text = [&] { return frame.StatusEditGet()->toPlainText(); };
    EXPECT_TRUE(EventsUntil([&] { return text().contains(QStringLiteral("Signing on COM1 at ")); }))
        << text().toStdString();
    const auto enabled = text().indexOf(QStringLiteral("Device Engine enabled for device 0x"));
    EXPECT_GE(enabled, 0) << text().toStdString();
    EXPECT_LT(enabled, text().indexOf(QStringLiteral("Signing on COM1 at ")));
}

TEST(StandInDemo, AVendorsLibraryFoundFirstIsNotAnnounced)
{
    ::setenv("QV_VENDOR_LIB_DIR", LB00201_UNMARKED_DIR, 1);
    {
        qvtest::CMonitorDemo demo({InputMonitorRegistration()});
        ASSERT_TRUE(demo.StartedGet());
        ASSERT_NE(demo.InputMonitorNew("demo", true), nullptr);
        Orvik::Quorvane::CMainFrame& frame = demo.MainFrameGet();
        // Signed on: the connection pane names the port.
        EXPECT_TRUE(EventsUntil([&] { return frame.PaneTextGet(Orvik::Quorvane::Pane::Connection) == "COM 1"; }))
            << frame.PaneTextGet(Orvik::Quorvane::Pane::Connection).toStdString();
        EXPECT_FALSE(frame.StatusEditGet()->toPlainText().contains(QStringLiteral("Stand-in library")))
            << frame.StatusEditGet()->toPlainText().toStdString();
        EXPECT_NE(frame.PaneTextGet(Orvik::Quorvane::Pane::Simulation), QStringLiteral("Stand-in Mode"));
    }
    ::unsetenv("QV_VENDOR_LIB_DIR");
}

TEST(StandInDemo, ALibraryThatFailsIsNamedWithWhyAndTheDemoStillOpens)
{
    const qvtest::CUnloadableLibrary unloadable("libLB00201.so");
    ::setenv("QV_VENDOR_LIB_DIR", unloadable.FolderGet().c_str(), 1);
    {
        qvtest::CMonitorDemo demo({InputMonitorRegistration()});
        ASSERT_TRUE(demo.StartedGet());
        ASSERT_NE(demo.InputMonitorNew("demo", true), nullptr);
        demo.ui->Answer(Orvik::Ui::Button::Ok); // the library's box, queued meanwhile
        const QString failure = QStringLiteral("Error Loading \"LB00201.DLL\".");
        const QString why =
            QString::fromStdString(unloadable.FolderGet()) + QStringLiteral("/libLB00201.so: file too short");
        EXPECT_TRUE(EventsUntil([&] { return demo.ui->BoxTexts().contains(failure + "\n" + why); }))
            << demo.ui->BoxTexts().join('|').toStdString();
        const auto log = [&] { return demo.MainFrameGet().StatusEditGet()->toPlainText(); };
        EXPECT_TRUE(EventsUntil([&] { return log().contains(failure) && log().contains(why); })) << log().toStdString();
        EXPECT_FALSE(log().contains(QStringLiteral("Stand-in library"))) << "nothing signed on";
        EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join('|').toStdString();
    }
    ::unsetenv("QV_VENDOR_LIB_DIR");
}

} // namespace
