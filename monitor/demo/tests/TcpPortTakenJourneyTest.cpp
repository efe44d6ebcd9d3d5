// The monitor itself on the demo, as quorvane-demo starts it, with "TCP Port"
// set to a port it cannot have: another program listens on it, or a second
// monitor runs on the same profile. It says so once, in a box and in the
// device-status log (which its developer output, QV_DEBUG, follows): the
// port, the system's reason and the program that holds the port; then it
// goes on.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Demo/DemoFiles.h"
#include "Profile/Profile.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/EnvironmentSet.h"
#include "qvtest/TcpClient.h"
#include "qvtest/TempFolder.h"
#include "qvtest/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string Heading = "Error initializing the TCP data server.";
const std::string GoesOn = "The monitor goes on without serving its live values over TCP.";

class TcpPortTakenJourney : public testing::Test {
protected:
    TcpPortTakenJourney() { Orvik::Demo::FilesWrite(folder.Path()); }

    // "TCP Port" in the demo's profile.
    void PortSet(std::uint16_t port)
    {
        ASSERT_TRUE(Orvik::Profile::CProfile().IntegerSet(Orvik::Profile::Settings, Orvik::Profile::TcpPort, port));
    }

    // The monitor started on the demo, its developer output read with its
    // standard error.
    static std::unique_ptr<qvtest::CChildProcess> MonitorStart()
    {
        const qvtest::CEnvironmentSet debug("QV_DEBUG", "1");
        return std::make_unique<qvtest::CChildProcess>(std::vector<std::string>{QV_BINARY_DIR "/bin/QVMonitor"}, false,
                                                       true);
    }

    // What the monitor says of the port, from the heading to the end of
    // what it tells; empty when it said nothing of it within half a minute of
    // the server's own line that it cannot listen, or two minutes of its start. Then
    // the monitor is ended as a session ends it.
    static std::string PortTold(qvtest::CChildProcess& monitor, std::string& heard)
    {
        std::string told;
        auto until = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < until) {
            const auto line = monitor.LineRead(1s);
            if (!line) {
                if (monitor.EndWait(0ms)) break;
                continue;
            }
            heard += *line + "\n";
            if (line->starts_with("TCP: Cannot listen on port ")) until = std::chrono::steady_clock::now() + 30s;
            if (*line == Heading)
                told = *line;
            else if (!told.empty())
                told += "\n" + *line;
            if (*line == GoesOn && !told.empty()) break;
        }
        EXPECT_FALSE(monitor.EndWait(0ms)) << "the monitor goes on: " << monitor.EndTextGet();
        EXPECT_TRUE(monitor.SignalDeliver(SIGTERM, 60s));
        heard += monitor.OutputRead(120s);
        EXPECT_TRUE(monitor.EndWait(120s)) << monitor.EndTextGet();
        return told;
    }

    static std::string Expected(std::uint16_t port, const std::string& holder)
    {
        return Heading + "\nThe TCP port " + std::to_string(port) +
               " (\"TCP Port\" in the settings) cannot be listened on: Address already in use. It is held by another "
               "program: " +
               holder + ".\n" + GoesOn;
    }

    qvtest::CTempFolder folder{"qvtcptaken"};
    const qvtest::CEnvironmentSet profileFolder{"QV_PROFILE_FOLDER", folder.Path().string()};
    const qvtest::CEnvironmentSet scenario{"LB00201_SCENARIO", QV_SOURCE_DIR "/monitor/demo/demo.scenario"};
};

TEST_F(TcpPortTakenJourney, APortAnotherProgramListensOnIsToldWithTheProgram)
{
    // The other program listens on a port the system gives it.
    qvtest::CChildProcess holder({"python3", "-c",
                                  "import os, socket, sys\n"
                                  "s = socket.socket()\n"
                                  "s.bind(('', 0))\n"
                                  "s.listen()\n"
                                  "print(s.getsockname()[1], os.getpid(), flush=True)\n"
                                  "sys.stdin.read()\n"},
                                 true);
    ASSERT_TRUE(holder.Started());
    const auto listening = holder.LineRead(60s);
    ASSERT_TRUE(listening) << holder.EndTextGet();
    std::istringstream fields(*listening);
    int port = 0;
    int pid = 0;
    ASSERT_TRUE(fields >> port >> pid) << *listening;
    PortSet(static_cast<std::uint16_t>(port));
    const std::string program = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe").filename().string();

    const auto monitor = MonitorStart();
    std::string heard;
    EXPECT_EQ(PortTold(*monitor, heard),
              Expected(static_cast<std::uint16_t>(port), program + " (process " + std::to_string(pid) + ")"))
        << heard;
}

TEST_F(TcpPortTakenJourney, ASecondMonitorOnTheSameProfileNamesTheFirst)
{
    const std::uint16_t port = qvtest::FreePort();
    PortSet(port);
    // The first monitor serves on the port, on a session bus of its own: the
    // second one meets the port taken, not the bus name.
    qvtest::CChildProcess bus({"dbus-daemon", "--session", "--nofork", "--print-address"});
    ASSERT_TRUE(bus.Started());
    const auto address = bus.LineRead(60s);
    ASSERT_TRUE(address) << bus.EndTextGet();
    std::optional<qvtest::CChildProcess> first;
    {
        const qvtest::CEnvironmentSet own("DBUS_SESSION_BUS_ADDRESS", *address);
        first.emplace(std::vector<std::string>{QV_BINARY_DIR "/bin/QVMonitor"});
    }
    ASSERT_TRUE(first->Started());
    ASSERT_TRUE(qvtest::WaitUntil(
        [&] {
            try {
                Plintho::Network::TCP::CConnection client("127.0.0.1", port);
                client.TimeoutSet(30000);
                QuorvaneTCPDataServer::CMessageDecoder decoder;
                return qvtest::NextMessage(client, decoder).IdGet() == QuorvaneTCPDataServer::CMessage::WelcomeId;
            } catch (const std::exception&) {
                return first->EndWait(0ms);
            }
        },
        std::chrono::minutes(2)))
        << "the first monitor serves";
    ASSERT_FALSE(first->EndWait(0ms)) << first->EndTextGet();

    // The second one, started on the same profile without its workspace.
    ASSERT_TRUE(Orvik::Profile::CProfile().IntegerSet(Orvik::Profile::Settings, Orvik::Profile::LoadLastWorkspace, 0));
    const auto second = MonitorStart();
    std::string heard;
    EXPECT_EQ(PortTold(*second, heard), Expected(port, "QVMonitor (process " + std::to_string(first->PidGet()) + ")"))
        << heard;
    EXPECT_TRUE(first->SignalDeliver(SIGTERM, 60s));
    EXPECT_TRUE(first->EndWait(120s)) << first->EndTextGet();
}

} // namespace
