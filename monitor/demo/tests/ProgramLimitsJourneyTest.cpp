// The monitor whole, started on the demonstration with a soft limit of
// descriptors below the hard one: its data server raises its own limit for
// its clients, and a program an alarm starts still gets the limit the monitor
// was started with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>

#include <QTemporaryDir>

#include "Alarms/AlarmFile.h"
#include "Demo/DemoDocument.h"
#include "Demo/DemoFiles.h"
#include "Profile/Profile.h"
#include "qvtest/EnvironmentSet.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/TcpClient.h"
#include "qvtest/WaitUntil.h"

namespace {

using namespace Orvik::Quorvane;

std::string Read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

/// The soft limit the first run of argv_dump wrote ("nofile N"); empty
/// before a run has ended its record.
std::string FirstLimit(const std::string& dump)
{
    std::istringstream text(Read(dump));
    std::string limit;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("nofile ", 0) == 0) limit = line.substr(7);
        if (line == "end") return limit;
    }
    return {};
}

TEST(ProgramLimitsJourney, AnAlarmsProgramGetsTheDescriptorLimitTheMonitorWasStartedWith)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    constexpr rlim_t Started = 500;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= Started + 12)
        GTEST_SKIP() << "the hard limit leaves no room";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string demo = folder.path().toStdString() + "/demo";
    {
        qvtest::CChildProcess qvdemo({QV_BINARY_DIR "/bin/qvdemo", demo});
        ASSERT_EQ(qvdemo.Wait(), 0);
    }
    // The data server on, as a user sets it in the profile qvdemo wrote.
    const qvtest::CEnvironmentSet profileFolder("QV_PROFILE_FOLDER", demo);
    ASSERT_TRUE(
        Orvik::Profile::CProfile().IntegerSet(Orvik::Profile::Settings, Orvik::Profile::TcpPort, qvtest::FreePort()));

    // A high alarm far below every value on the voltmeter and the
    // thermocouple, starting argv_dump, in the alarm file the workspace names
    // (last in it, quoted; qvdemo leaves it empty).
    AlarmSet alarms;
    for (const auto& [id, units] :
         {std::pair{Orvik::Demo::Voltmeter, Orvik::Unit::Volts}, std::pair{Orvik::Demo::TypeK, Orvik::Unit::Celsius}}) {
        Alarm alarm = AlarmDefault(AlarmType::High, units);
        alarm.on = true;
        alarm.fireOnce = true;
        alarm.threshold = -1e9;
        alarm.actionPath = QV_ARGV_DUMP_PROGRAM;
        alarms[{AlarmType::High, id}] = alarm;
    }
    const std::string alarmFile = demo + "/Demo.qva";
    std::ofstream(alarmFile, std::ios::binary) << AlarmFileText(alarms);
    const std::string workspacePath = demo + "/" + Orvik::Demo::WorkspaceName;
    std::string workspace = Read(workspacePath);
    const std::size_t unnamed = workspace.rfind("\"\"");
    ASSERT_NE(unnamed, std::string::npos) << workspace;
    workspace.replace(unnamed, 2, "\"" + alarmFile + "\"");
    std::ofstream(workspacePath, std::ios::binary) << workspace;

    const std::string dump = demo + "/dump.txt";
    const qvtest::CEnvironmentSet argvDump("QV_ARGV_DUMP", dump);
    const qvtest::CEnvironmentSet scenario("LB00201_SCENARIO", QV_SOURCE_DIR "/monitor/demo/demo.scenario");
    // Started as from a shell whose soft limit is low.
    const rlimit low{Started, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    qvtest::CChildProcess monitor({QV_BINARY_DIR "/bin/QVMonitor"});
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_TRUE(monitor.Started());

    ASSERT_TRUE(qvtest::WaitUntil([&] { return !FirstLimit(dump).empty(); }, std::chrono::minutes(3)))
        << "no alarm started its program";
    EXPECT_EQ(FirstLimit(dump), std::to_string(Started));
}

} // namespace
