// QVMonitor and its administrator version QVMonitorAdmin, the programs
// themselves, started on a desktop as its menu starts them: both run on the
// monitor's profile, and the title bar tells which of them runs.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Profile/Profile.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/Desktop.h"
#include "qvtest/EnvironmentSet.h"
#include "qvtest/WaitUntil.h"

namespace {

namespace P = Orvik::Profile;

TEST(MonitorPrograms, TheAdministratorVersionSaysSoInItsTitleBar)
{
    QV_DESKTOP_TEST_START();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string demo = folder.filePath("demo").toStdString();
    {
        qvtest::CChildProcess qvdemo({QV_BINARY_DIR "/bin/qvdemo", demo});
        ASSERT_EQ(qvdemo.Wait(), 0);
    }
    // The demo's configuration and profile, without its workspace: the
    // main window alone, with the caption it gets at start.
    const qvtest::CEnvironmentSet profileFolder("QV_PROFILE_FOLDER", demo);
    ASSERT_TRUE(P::CProfile().IntegerSet(P::Settings, P::LoadLastWorkspace, 0));

    struct Case {
        const char* program;
        QString caption;
    };
    const Case cases[] = {
        {"QVMonitor", "Quorvane Monitor"},
        {"QVMonitorAdmin", "Quorvane Monitor - Administrator Version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        qvtest::CChildProcess program({std::string(QV_BINARY_DIR "/bin/") + c.program});
        ASSERT_TRUE(program.Started());
        QStringList shown;
        EXPECT_TRUE(qvtest::WaitUntil([&] {
            shown = qvtest::CaptionsOfProcessGet(program.PidGet());
            return shown.contains(c.caption);
        })) << shown.join(" | ").toStdString();
        EXPECT_EQ(shown, QStringList{c.caption});
        EXPECT_EQ(P::CProfile().IntegerGet(P::Settings, P::ActiveHandle, 0), program.PidGet())
            << "the monitor's profile names the running program";
    }
}

} // namespace
