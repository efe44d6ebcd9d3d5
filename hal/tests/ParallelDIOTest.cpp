/*
 * Tests CParallelDIO, which drives eight digital outputs as the bits of one parallel port byte and
 * switches them in a pattern to give fractional values. Most tests use a port that logs to memory,
 * shared with the test so that it can be read after the device is gone; the last two use the real
 * device-file port with paths that cannot work. Setters change an output record at once, while the
 * port is written in the background, so port effects are awaited with Eventually and records are
 * read directly.
 */
#include "HAL/Implementation/ParallelDIO.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HAL/Config.h"
#include "HAL/Implementation/MemoryPort.h"
#include "HAL/Implementation/PpdevPort.h"
#include "HAL/Property.h"
#include "HAL/RecordingHost.h"
#include "qvtest/StatusLines.h"
#include "qvtest/TempPath.h"

namespace {

using namespace Orvik::HAL;
using Implementation::CMemoryPortLog;
using Implementation::CParallelDIO;
namespace Unit = Orvik::Unit;

// Exposes the output records and the bit rule.
class CProbeDIO : public CParallelDIO {
public:
    using CParallelDIO::CParallelDIO;
    // The most derived class stops the threads before its part goes.
    ~CProbeDIO() override { _Stop(); }
    using ADigitalOutput<8>::_BitGet;
    // Returns a copy, so a test can go on examining the pattern after the device has changed. The
    // index is the channel, not the id: id 10 is at index 0.
    Output OutputGet(std::size_t i) const { return _Outputs[i]; }
};

// Eight digital outputs with ids 10..17 on channels 0..7, and one on channel 8.
Config::CManager Block()
{
    Config::CManager block(4);
    for (std::uint16_t i = 0; i < 8; ++i)
        block.digitalOutputs[static_cast<std::uint16_t>(10 + i)] = {i, 0, 0.0, 0.0};
    block.digitalOutputs[18] = {8, 0, 0.0, 0.0};
    return block;
}

template <class F> std::string Refusal(F call)
{
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(accepted)";
}

// Polls every 5 ms for up to 30 seconds, so a slow machine delays a test rather than failing it.
// The last check after the deadline counts a condition that came true during the final sleep.
bool Eventually(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Fraction of ticks the output is on over whole cycles.
double OnFraction(const CProbeDIO::Output& output)
{
    // Covers eight whole cycles, so the fraction does not depend on where in a cycle the count
    // starts. A constant output has period 0, and max keeps the tick count, and with it the
    // divisor below, above zero. With period 4 and divider 1 that is 32 ticks, 8 of them on for
    // 0.25.
    const std::uint32_t ticks = std::max<std::uint32_t>(output.period, 1) * output.divider * 8;
    std::uint32_t on = 0;
    for (std::uint32_t t = 0; t < ticks; ++t)
        on += CProbeDIO::_BitGet(output, 4294967295u - t) ? 1 : 0;
    return static_cast<double>(on) / ticks;
}

} // namespace

using qvtest::CStatusLines;

TEST(ParallelDIO, DutyPatterns)
{
    CProbeDIO device(CMemoryPortLog::Maker(std::make_shared<CMemoryPortLog>()));
    device.Configure(Block());
    struct Case {
        double value;
        std::uint32_t period;
        bool level;
        double on;
    };
    // The level is the state held for most of a cycle, and one step per period has the opposite
    // one. So 0.25 is off with one step in 4 on, and 0.75 is on with one step in 4 off. Period 0
    // means no switching at all: the level alone decides.
    const Case cases[] = {
        {0.0, 0, false, 0.0},
        {0.25, 4, false, 0.25},
        {0.5, 2, false, 0.5},
        {0.75, 4, true, 0.75},
        {1.0, 0, true, 1.0},
        // Outside 0..1, clamped; not a number: off.
        {-3.0, 0, false, 0.0},
        {7.5, 0, true, 1.0},
        {std::nan(""), 0, false, 0.0},
        {std::numeric_limits<double>::infinity(), 0, true, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        device.SetValue(10, Unit::Percent, c.value);
        const auto output = device.OutputGet(0);
        EXPECT_EQ(output.period, c.period);
        EXPECT_EQ(output.level, c.level);
        EXPECT_DOUBLE_EQ(OnFraction(output), c.on);
    }
    // SetState and the Boolean unit give a constant output, so only the level matters and the
    // period is 0.
    device.SetState(10, true);
    EXPECT_EQ(device.OutputGet(0).level, true);
    EXPECT_EQ(device.OutputGet(0).period, 0u);
    device.SetValue(10, Unit::Boolean, 0.0);
    EXPECT_EQ(device.OutputGet(0).level, false);
}

TEST(ParallelDIO, RateSetsStepsOfTicks)
{
    CProbeDIO device(CMemoryPortLog::Maker(std::make_shared<CMemoryPortLog>()));
    device.Configure(Block());
    device.SetValue(10, Unit::Percent, 0.25);
    device.SetRate(10, 1.0f);
    const auto output = device.OutputGet(0);
    EXPECT_EQ(output.divider, 100u); // 100 ticks of 10 ms: one second per step
    // On for one second (100 ticks) in every four.
    std::uint32_t on = 0;
    // The period of 4 steps times 100 ticks per step makes 400 ticks one full cycle.
    for (std::uint32_t t = 0; t < 400; ++t)
        on += CProbeDIO::_BitGet(output, 4294967295u - t) ? 1 : 0;
    EXPECT_EQ(on, 100u);

    device.SetRate(10, 0.0001f); // quotient 1000000: low 16 bits 0x4240
    // The divider keeps 16 bits: 1000000 is 15 x 65536 + 16960, and the 16960 remains.
    EXPECT_EQ(device.OutputGet(0).divider, 1000000u % 65536u);
}

TEST(ParallelDIO, Refusals)
{
    CProbeDIO device(CMemoryPortLog::Maker(std::make_shared<CMemoryPortLog>()));
    device.Configure(Block()); // a channel outside 0-7 does not stop the configuration
    EXPECT_EQ(Refusal([&] { device.SetValue(10, Unit::Kelvin, 1.0); }), "Unit");
    EXPECT_EQ(Refusal([&] { device.SetValue(99, Unit::Boolean, 1.0); }), "ID");
    // Id 18 is in the block, but its channel 8 has no bit in the byte, so it is refused just like
    // the unknown id 99.
    EXPECT_EQ(Refusal([&] { device.SetValue(18, Unit::Boolean, 1.0); }), "ID");
    EXPECT_EQ(Refusal([&] { device.SetState(18, true); }), "ID");
    EXPECT_EQ(Refusal([&] { device.SetRate(18, 1.0f); }), "ID");
    EXPECT_EQ(Refusal([&] { device.SetRate(99, 1.0f); }), "ID");
    // The divider is 100 / rate cut to a whole number of 16 bits, and it must not become 0. 100.5
    // gives 0.995 and so 0; the last two give 65536 and 131072, whose low 16 bits are 0. Zero,
    // negative and non-finite rates are refused as well.
    const float badRates[] = {0.0f,
                              -1.0f,
                              100.5f,
                              std::nanf(""),
                              std::numeric_limits<float>::infinity(),
                              100.0f / 65536.0f,
                              100.0f / 131072.0f};
    for (float rate : badRates) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(Refusal([&] { device.SetRate(10, rate); }), "Rate");
    }
    // The refused rates left the divider at its initial 1. A rate of 100 gives 100 / 100 = 1 and
    // is still accepted.
    EXPECT_EQ(device.OutputGet(0).divider, 1u);
    device.SetRate(10, 100.0f);
    EXPECT_EQ(device.OutputGet(0).divider, 1u);

    // No input is ever read.
    double value;
    Plintho::System::Time::CTime time;
    EXPECT_EQ(Refusal([&] { device.GetState(10); }), "ID");
    EXPECT_EQ(Refusal([&] { device.GetValue(10, Unit::Percent, value, time); }), "Type");
}

TEST(ParallelDIO, PortBytes)
{
    auto log = std::make_shared<CMemoryPortLog>();
    {
        CProbeDIO device(CMemoryPortLog::Maker(log));
        device.Configure(Block());
        EXPECT_EQ(device.GetProperty("Connection").Get(), "LPT1");
        device.SetState(10, true);
        device.SetState(17, true);
        // Id 10 is channel 0 and id 17 is channel 7, so bits 0 and 7 are set: 0x01 + 0x80 = 0x81.
        ASSERT_TRUE(Eventually([&] { return log->LastGet(CParallelDIO::Lpt1) == 0x81; }));
        EXPECT_TRUE(log->ClaimedGet(CParallelDIO::Lpt1));

        EXPECT_TRUE(device.ChangeProperty("Connection", 5)); // accepted, changes nothing
        EXPECT_EQ(device.PortGet(), CParallelDIO::Lpt1);
        EXPECT_FALSE(device.ChangeProperty("Mode", 0));
        device.GetProperty("Connection").Set(std::string("LPT2"));
        // The new address is visible at once, but the port itself changes only in the background,
        // hence the wait below.
        EXPECT_EQ(device.PortGet(), CParallelDIO::Lpt2);
        // The output states survive the change of port: the same byte appears on LPT2 without
        // another SetState, and by then LPT1 has been given up.
        ASSERT_TRUE(Eventually([&] { return log->LastGet(CParallelDIO::Lpt2) == 0x81; }));
        EXPECT_FALSE(log->ClaimedGet(CParallelDIO::Lpt1));
    }
    // Stopped: all off, then released.
    EXPECT_EQ(log->Writes().back().address, CParallelDIO::Lpt2);
    // The device was destroyed at the end of the block above, so these checks see what its
    // shutdown did. The outputs must not stay on after the program lets go of the port.
    EXPECT_EQ(log->Writes().back().byte, 0x00);
    EXPECT_FALSE(log->ClaimedGet(CParallelDIO::Lpt2));
    // Each opening, on either port, must be matched by one closing.
    EXPECT_EQ(log->OpensGet(), log->ClosesGet());
}

TEST(ParallelDIO, UnavailablePortIsReportedOnceAndTheDeviceGoesOn)
{
    auto log = std::make_shared<CMemoryPortLog>();
    // Must be set before Configure, since the port is opened soon after it.
    log->RefuseSet("Permission denied");
    // Declared before the device so that it outlives it; the device's thread may report to it
    // until detach.
    CStatusLines observer;

    CProbeDIO device(CMemoryPortLog::Maker(log));
    device.attach(Device::Aspect::Status, &observer);
    EXPECT_NO_THROW(device.Configure(Block()));
    ASSERT_TRUE(Eventually([&] { return !observer.Lines().empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // several more cycles
    // Setting an output must still be accepted although there is no port to carry it.
    device.SetState(10, true);
    const auto status = observer.Lines();
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0], "Parallel port LPT1 unavailable: Permission denied\r\n");
    // The refused attempt counts as an opening, so 1 shows that it was not repeated in later
    // cycles.
    EXPECT_EQ(log->OpensGet(), 1);
    EXPECT_TRUE(log->Writes().empty());
    device.detach(Device::Aspect::Status, &observer);
}

TEST(ParallelDIO, PortThatGoesAwayIsReportedOnceAndReleased)
{
    auto log = std::make_shared<CMemoryPortLog>();
    CStatusLines observer;
    CProbeDIO device(CMemoryPortLog::Maker(log));
    device.attach(Device::Aspect::Status, &observer);
    device.Configure(Block());
    // A first write proves that the port was opened, so the refusal set next hits a working port
    // and not the opening.
    ASSERT_TRUE(Eventually([&] { return !log->Writes().empty(); }));
    log->WriteRefuseSet("No such device");
    ASSERT_TRUE(Eventually([&] { return !observer.Lines().empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // several more cycles
    device.SetState(10, true);
    const auto status = observer.Lines();
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0], "Parallel port LPT1 unavailable: No such device\r\n");
    EXPECT_EQ(log->OpensGet(), 1) << "not reopened on every tick";
    // Unlike a port that could not be opened, this one was held, so it has to be closed and its
    // claim dropped after the failed write.
    EXPECT_EQ(log->ClosesGet(), 1);
    EXPECT_FALSE(log->ClaimedGet(CParallelDIO::Lpt1));
    device.detach(Device::Aspect::Status, &observer);
}

TEST(ParallelDIO, PpdevWithoutDeviceFileFailsCleanly)
{
    Implementation::CPpdevPort port("/nonexistent/parport9");
    std::string error;
    // A failed Open returns false and names the path in the error text instead of throwing.
    EXPECT_FALSE(port.Open(error));
    EXPECT_NE(error.find("/nonexistent/parport9"), std::string::npos);
    EXPECT_TRUE(port.Write(0xFF, error)); // nothing open: nothing happens
    EXPECT_EQ(Implementation::CPpdevPort::PathGet(CParallelDIO::Lpt1), "/dev/parport0");
    EXPECT_EQ(Implementation::CPpdevPort::PathGet(CParallelDIO::Lpt2), "/dev/parport1");
}

// The profile's "Ports" section names the device file of LPT1 and LPT2, read
// when the port opens; a file that is no character device is refused on the
// port's status line.
TEST(ParallelDIO, PortPathFromTheProfile)
{
    // The host must be in place before the device is configured, because the path is looked up in
    // its profile on opening.
    auto host = std::make_shared<Host::CRecordingHost>();
    Host::CHostScope scope(host);
    host->ProfileTextSet("LPT2", "/dev/parport7", Host::Profile::Ports);
    // LPT1 has no entry yet and keeps its default path, so an entry for one port does not affect
    // the other.
    EXPECT_EQ(Implementation::CPpdevPort::PathGet(CParallelDIO::Lpt1), "/dev/parport0");
    EXPECT_EQ(Implementation::CPpdevPort::PathGet(CParallelDIO::Lpt2), "/dev/parport7");
    EXPECT_EQ(Implementation::CPpdevPort::PathGet(0x278), "") << "no such port";

    const std::string fifo = qvtest::TempPath("parport-fifo");
    // A FIFO exists and has usable permissions, so the refusal can only come from the check of the
    // file type.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    host->ProfileTextSet("LPT1", fifo, Host::Profile::Ports);
    CStatusLines observer;
    // No port maker is given, so the device uses its default port, the one that takes its path
    // from the profile.
    CProbeDIO device;
    device.attach(Device::Aspect::Status, &observer);
    device.Configure(Block());
    ASSERT_TRUE(Eventually([&] { return !observer.Lines().empty(); }));
    EXPECT_EQ(observer.Lines().at(0), "Parallel port LPT1 unavailable: " + fifo + ": not a character device\r\n");
    device.detach(Device::Aspect::Status, &observer);
    ::unlink(fifo.c_str());
}
