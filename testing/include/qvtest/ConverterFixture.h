// A converter device on its stand-in vendor library under test: a recording
// host, the debug output captured, "status" lines and passes observed, and the
// configuration blocks that set it up.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <initializer_list>
#include <string>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "HAL/Config.h"
#include "HAL/Input.h"
#include "HAL/RecordingHost.h"
#include "Plintho/Debug.h"
#include "qvtest/Passes.h"
#include "qvtest/StatusLines.h"
#include "xstl/exceptions.h"

namespace qvtest {

/// A position of the configuration block and its descriptor values.
struct Position {
    std::uint16_t channel;
    std::uint16_t subchannel;
    double value = 0.0;
    double secondValue = 0.0;
};

/// A block listing the positions as analog inputs with ids 1, 2, ... and the
/// settings block as its parameter image.
template <class Settings>
Orvik::HAL::Config::CManager Block(std::initializer_list<Position> positions, const Settings& settings)
{
    Orvik::HAL::Config::CManager block(3);
    std::uint16_t id = 1;
    for (const Position& p : positions)
        block.analogInputs[id++] = {p.channel, p.subchannel, p.value, p.secondValue};
    block.parameters = settings.ImageGet();
    return block;
}

/// A folder holding a file of the library's name that is no library: named
/// first to the loader, the library fails to load.
class CUnloadableLibrary {
public:
    explicit CUnloadableLibrary(const std::string& fileName)
        : _folder(std::filesystem::path(::testing::TempDir()) / ("qv_nolib_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(_folder);
        std::ofstream(_folder / fileName) << "not a library";
    }
    ~CUnloadableLibrary() { std::filesystem::remove_all(_folder); }
    std::string FolderGet() const { return _folder.string(); }

private:
    std::filesystem::path _folder;
};

/// A vendor library failure was said as `said`: on the debug output, in one
/// box and in one status line, which the device-status log hears.
inline void LibraryFailureSaid(const Orvik::HAL::Host::CRecordingHost& host, const std::string& debugText,
                               const CStatusLines& status, const std::string& said)
{
    EXPECT_NE(debugText.find(said + "\n"), std::string::npos) << debugText;
    const auto boxes = host.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, said);
    EXPECT_EQ(boxes[0].icon, Orvik::HAL::Host::Icon::Stop);
    EXPECT_EQ(status.Lines(), std::vector<std::string>{said + "\r\n"});
}

/// A configured device in its error state runs nothing, whatever is asked of
/// it: no sign-on and no pass until it is destroyed.
template <class Device>
void NothingRuns(std::unique_ptr<Device>& device, const CPasses& passes, const CStatusLines& status)
{
    device->LoadSettings("");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    device.reset();
    EXPECT_EQ(passes.Count(), 0);
    EXPECT_EQ(status.Count("Signing on"), 0u);
}

/// A device (not simulated) with its own passes and "status" lines, beside
/// the fixture's; destroyed before them.
template <class Device> struct TObservedDevice {
    TObservedDevice() : device(std::make_unique<Device>(false))
    {
        device->attach(Orvik::HAL::Device::Aspect::Update, &passes);
        device->attach(Orvik::HAL::Device::Aspect::Status, &status);
    }
    ~TObservedDevice() { device.reset(); }
    /// Waits for `count` more passes.
    bool More(int count) { return passes.WaitFor(passes.Count() + count); }

    CPasses passes;
    CStatusLines status;
    std::unique_ptr<Device> device;
};

template <class Device, class StandIn> class TConverterFixture : public ::testing::Test {
protected:
    TConverterFixture() : host(std::make_shared<Orvik::HAL::Host::CRecordingHost>()), scope(host) {}

    /// A new device, observed (not configured yet).
    Device& Make(bool simulation = false)
    {
        device = std::make_unique<Device>(simulation);
        device->RandomSeed(12);
        device->attach(Orvik::HAL::Device::Aspect::Status, &status);
        device->attach(Orvik::HAL::Device::Aspect::Update, &passes);
        return *device;
    }

    /// The reading of channel id `id` and whether a pass has stored it.
    std::pair<double, bool> Value(unsigned short id, Orvik::Unit::Type units = Orvik::Unit::Millivolts)
    {
        return ValueOf(*device, id, units);
    }
    /// The same of the device a pass hands its observers (the fixture's
    /// pointer is not to be read on the acquisition thread).
    static std::pair<double, bool> ValueOf(Orvik::HAL::Device::IDevice& passed, unsigned short id,
                                           Orvik::Unit::Type units = Orvik::Unit::Millivolts)
    {
        double value = 0.0;
        Plintho::System::Time::CTime time;
        dynamic_cast<Orvik::HAL::Device::IInput&>(passed).GetValue(id, units, value, time);
        return {value, time != Plintho::System::Time::CTime()};
    }

    /// The vendor library fails, looked for in `folder` first (empty: as
    /// usual): Configure completes and leaves the device in its error state,
    /// without passes; the debug output, a box and a line for the
    /// device-status log give `text` and, on a line of its own, `detail` (the
    /// file and why).
    void LibraryFailureExpect(const std::string& folder, const Orvik::HAL::Config::CManager& block,
                              const std::string& text, const std::string& detail)
    {
        SCOPED_TRACE(text);
        if (!folder.empty()) ::setenv("QV_VENDOR_LIB_DIR", folder.c_str(), 1);
        debug.Clear();
        host->Clear();
        status.Clear();
        passes.Reset();
        Make();
        EXPECT_NO_THROW(device->Configure(block));
        LibraryFailureSaid(*host, debug.Text(), status, text + "\n" + detail);
        NothingRuns(device, passes, status);
        ::unsetenv("QV_VENDOR_LIB_DIR");
    }

    /// A simulated device configured with `block`: channel id 1 after each
    /// of `count` passes must move from `start` by steps in [-bound, bound).
    void SimulatedStepsExpect(const Orvik::HAL::Config::CManager& block, Orvik::Unit::Type units, double start,
                              double bound, int count = 20)
    {
        Make(true);
        std::vector<double> seen;
        passes.ActionSet(
            [&](int, Orvik::HAL::Device::IDevice& passed) { seen.push_back(ValueOf(passed, 1, units).first); });
        device->Configure(block);
        ASSERT_TRUE(passes.WaitFor(count));
        passes.ActionSet(nullptr);
        device.reset();
        ASSERT_GE(seen.size(), static_cast<std::size_t>(count));
        double previous = start;
        std::set<double> steps;
        for (const double value : seen) {
            EXPECT_GE(value - previous, -bound);
            EXPECT_LT(value - previous, bound);
            steps.insert(value - previous);
            previous = value;
        }
        // Random steps, not one fixed drift.
        EXPECT_GT(steps.size(), 2u);
    }

    /// The host answers `answer` to the sign-on question of a converter that
    /// does not answer the first time (`arrange` sets the stand-in up):
    /// Retry signs on, Ignore goes on in simulation, Abort asks the program
    /// to close (and simulates).
    void SignOnAnswerExpect(Orvik::HAL::Host::Answer answer, const Orvik::HAL::Config::CManager& block,
                            const std::string& question, const std::function<void()>& arrange)
    {
        namespace Host = Orvik::HAL::Host;
        SCOPED_TRACE(static_cast<int>(answer));
        host->Clear();
        passes.Reset();
        lib.Reset();
        arrange();
        host->AnswerSet(answer);
        Make().Configure(block);
        ASSERT_TRUE(passes.WaitFor(2));
        const bool simulation = answer != Host::Answer::Retry;
        const bool closeRequested = answer == Host::Answer::Abort;
        EXPECT_EQ(device->SimulationGet(), simulation);
        ASSERT_EQ(host->Questions().size(), 1u);
        EXPECT_EQ(host->Questions()[0].text, question);
        EXPECT_EQ(host->Questions()[0].defaultAnswer, Host::Answer::Retry);
        EXPECT_EQ(Posted<Host::CloseRequestMessage>().size(), closeRequested ? 1u : 0u);
        // Abort only asks the program to close.
        const auto states = Posted<Host::SimulationStateMessage>();
        EXPECT_EQ(states.empty(), closeRequested);
        if (!states.empty()) {
            EXPECT_EQ(states.back().simulation, simulation);
        }
        device.reset();
    }

    template <class M> std::vector<M> Posted() const
    {
        std::vector<M> found;
        for (const auto& message : host->Posted())
            if (const M* m = std::get_if<M>(&message)) found.push_back(*m);
        return found;
    }

    StandIn lib;
    Plintho::Debug::Capture debug;
    std::shared_ptr<Orvik::HAL::Host::CRecordingHost> host;
    Orvik::HAL::Host::CHostScope scope;
    CStatusLines status;
    CPasses passes;
    std::unique_ptr<Device> device;
};

} // namespace qvtest
