// What the device-status panes show when several devices report: timed
// reports in, what is shown (or held) out.
#include "Shell/DevicePanes.h"

#include <gtest/gtest.h>

#include "HAL/StandInUse.h"

#include <string>
#include <variant>

namespace {

using namespace std::chrono_literals;
using Orvik::Quorvane::CDevicePanes;
namespace Host = Orvik::HAL::Host;

// A shown message as text: "interval 0.5", "mode simulation", "nothing".
std::string Shown(const std::optional<Host::Message>& message)
{
    if (!message) return "nothing";
    // std::to_string gives six decimals, so 0.5 becomes "0.500000" and three characters keep
    // "0.5". That holds for intervals below ten seconds.
    if (const auto* interval = std::get_if<Host::ScanIntervalMessage>(&*message))
        return "interval " + std::to_string(interval->seconds).substr(0, 3);
    if (const auto* mode = std::get_if<Host::SimulationStateMessage>(&*message)) {
        if (!mode->standIn.empty()) return "mode stand-in " + mode->standIn;
        return mode->simulation ? "mode simulation" : "mode normal";
    }
    if (const auto* connection = std::get_if<Host::ConnectionMessage>(&*message))
        return "connection " + std::to_string(connection->number);
    return "other";
}

struct Step {
    // Counted from the start of the script, not from the step before.
    int millisecond;
    Host::Message report;
    const char* shown; // what Report hands on
};

void Play(const char* what, std::initializer_list<Step> steps)
{
    // Each script gets panes of its own, so no interval held by one script can leak into the next.
    CDevicePanes panes;
    // Time comes from the script and not from the running clock, so steps close to a limit give
    // the same result on a slow machine.
    const auto start = CDevicePanes::Clock::time_point();
    for (const Step& step : steps) {
        const auto now = start + std::chrono::milliseconds(step.millisecond);
        const std::string shown = Shown(panes.Report(step.report, now));
        EXPECT_EQ(shown, step.shown) << what << " at " << step.millisecond << " ms";
    }
}

TEST(DevicePanes, TwoDevicesScanningInTurnKeepTheLongestIntervalSteady)
{
    const auto interval = [](float seconds) { return Host::Message(Host::ScanIntervalMessage{seconds}); };
    // The half-second device reports in between, but the longer interval stays shown as long as
    // its own device keeps renewing it.
    Play("in turn", {{0, interval(0.5f), "interval 0.5"},
                     {100, interval(1.0f), "interval 1.0"},
                     {500, interval(0.5f), "interval 1.0"},
                     {1000, interval(0.5f), "interval 1.0"},
                     {1100, interval(1.0f), "interval 1.0"},
                     {1500, interval(0.5f), "interval 1.0"}});
    // The slow device stops: its interval leaves after twice its time, at
    // least three seconds.
    Play("one stops", {{0, interval(0.5f), "interval 0.5"},
                       {100, interval(1.0f), "interval 1.0"},
                       {2900, interval(0.5f), "interval 1.0"},
                       {3200, interval(0.5f), "interval 0.5"}});
    // Twice four seconds is more than the three-second minimum, so the interval reported at 0
    // holds until 8000 ms: still shown at 7900, gone at 8100.
    Play("a long scan", {{0, interval(4.0f), "interval 4.0"},
                         {500, interval(0.5f), "interval 4.0"},
                         {7900, interval(0.5f), "interval 4.0"},
                         {8100, interval(0.5f), "interval 0.5"}});
    // A longer interval replaces a shorter one at once; only the way down is delayed.
    Play("one device slows down", {{0, interval(0.5f), "interval 0.5"}, {500, interval(2.0f), "interval 2.0"}});
    // A device that speeds up looks like a second, faster one. Its old 2.0 is held for four
    // seconds from 0, so the report at 2000 still shows 2.0 and the one at 4100 shows 0.5.
    Play("one device speeds up", {{0, interval(2.0f), "interval 2.0"},
                                  {2000, interval(0.5f), "interval 2.0"},
                                  {4100, interval(0.5f), "interval 0.5"}});
}

TEST(DevicePanes, ModesAndConnectionsShowAsTheyCome)
{
    const auto mode = [](bool simulation) { return Host::Message(Host::SimulationStateMessage{simulation, {}}); };
    const auto connection = [](int number) { return Host::Message(Host::ConnectionMessage{1, number, ""}); };
    // Unlike intervals, these messages are not held or compared: each report is handed on as it
    // is, even ten milliseconds after a different one.
    Play("the last report shows", {{0, mode(true), "mode simulation"},
                                   {10, mode(false), "mode normal"},
                                   {20, mode(true), "mode simulation"},
                                   {30, connection(1), "connection 1"},
                                   {40, connection(2), "connection 2"},
                                   {50, Host::Message(Host::ScanStartMessage{}), "other"}});
}

TEST(DevicePanes, WhileAnyDeviceRunsOnAStandInTheModeSaysSo)
{
    const auto mode = [](bool simulation, std::string standIn = {}) {
        return Host::Message(Host::SimulationStateMessage{simulation, std::move(standIn)});
    };
    const std::string library = "/q/standin/libLB00201.so";
    CDevicePanes panes;
    const auto now = CDevicePanes::Clock::now();
    // Only the address matters: it is the key under which the use is recorded and later removed.
    int standIn = 0; // a device of the process, as the hardware layer records it
    Orvik::HAL::StandInUseSet(&standIn, {library, 1, "Hardware 1", {1}});
    EXPECT_EQ(Shown(panes.Report(mode(false, library), now)), "mode stand-in " + library);
    // A device on a vendor's library, or a simulated one, reports after it.
    EXPECT_EQ(Shown(panes.Report(mode(false), now)), "mode stand-in " + library);
    EXPECT_EQ(Shown(panes.Report(mode(true), now)), "mode stand-in " + library);
    // The stand-in's device is gone: the next report shows as it comes.
    Orvik::HAL::StandInUseSet(&standIn, {});
    EXPECT_EQ(Shown(panes.Report(mode(false), now)), "mode normal");
    EXPECT_EQ(Shown(panes.Report(mode(true), now)), "mode simulation");
}

} // namespace
