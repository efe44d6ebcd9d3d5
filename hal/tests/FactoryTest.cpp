/*
 * Checks which concrete device class the IInput, IOutput and IHybrid factories make for each
 * device code, and that unknown codes are refused with std::invalid_argument carrying the text
 * "ID". The same code can give different classes depending on the interface asked for, so each
 * factory is tested separately. The last test goes beyond creation: it configures each device
 * under a recording host and lets it be destroyed while it may still be working.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "HAL/Config.h"
#include "HAL/Hybrid.h"
#include "HAL/Implementation/ParallelDIO.h"
#include "HAL/Implementation/Simulator.h"
#include "HAL/Input.h"
#include "HAL/Model201/Converter201.h"
#include "HAL/Model301/Converter301.h"
#include "HAL/Model401/Converter401.h"
#include "HAL/Output.h"
#include "HAL/RecordingHost.h"
#include "HAL/Serial/SerialPort.h"
#include "HAL/Serial/TarveloSerial.h"
#include "HAL/Specifications.h"

namespace {

using namespace Orvik::HAL;
using Implementation::CParallelDIO;
using Implementation::CSimulator;

// Turns a refusal into its text so that it can be compared in one line. Only std::invalid_argument
// is caught; another exception escapes and fails the test.
template <class F> std::string Refusal(F create)
{
    try {
        create();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(created)";
}

} // namespace

TEST(Factory, OutputAndHybridCodes)
{
    // The created device lives only until the end of the statement, so the cast result is compared
    // at once and not kept.
    EXPECT_NE(dynamic_cast<CSimulator*>(Device::IOutput::Create(IID::Simulator, 5, "x").get()), nullptr);
    EXPECT_NE(dynamic_cast<CSimulator*>(Device::IHybrid::Create(IID::Simulator, 5, "x").get()), nullptr);
    EXPECT_NE(dynamic_cast<CParallelDIO*>(Device::IOutput::Create(IID::ParallelDIO, 0, "").get()), nullptr);
    EXPECT_NE(dynamic_cast<CParallelDIO*>(Device::IHybrid::Create(IID::ParallelDIO, 0, "").get()), nullptr);
    EXPECT_NE(dynamic_cast<CParallelDIO*>(Device::IInput::Create(IID::ParallelDIO, 0, "").get()), nullptr);

    // Some of these codes are valid for inputs, such as those of the converters, yet output and
    // hybrid must refuse them.
    for (short code : {-1, 1, 3, 4, 5, 6, 7, 32767}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Refusal([&] { Device::IOutput::Create(code, 0, ""); }), "ID");
        EXPECT_EQ(Refusal([&] { Device::IHybrid::Create(code, 0, ""); }), "ID");
    }
    for (short code : {-1, 7, 100}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Refusal([&] { Device::IInput::Create(code, 0, ""); }), "ID");
    }
}

TEST(Factory, InputCodes)
{
    using Implementation::CConverter201;
    using Implementation::CConverter301;
    using Implementation::CConverter401;
    using Implementation::CSerialInstrument;
    using Implementation::CTarveloSerial;
    struct Case {
        short code;
        bool (*expected)(Device::IInput*);
    };
    // As an input, the simulator code gives a CConverter201 with simulation switched on, not a
    // CSimulator. The class alone therefore cannot tell the first two rows apart, and
    // SimulationGet decides.
    const Case cases[] = {
        {IID::Simulator,
         [](Device::IInput* d) {
             return dynamic_cast<CConverter201*>(d) && dynamic_cast<CConverter201*>(d)->SimulationGet();
         }},
        {IID::Converter201,
         [](Device::IInput* d) {
             return dynamic_cast<CConverter201*>(d) && !dynamic_cast<CConverter201*>(d)->SimulationGet();
         }},
        {IID::ParallelDIO, [](Device::IInput* d) { return dynamic_cast<CParallelDIO*>(d) != nullptr; }},
        {IID::Converter301, [](Device::IInput* d) { return dynamic_cast<CConverter301*>(d) != nullptr; }},
        {IID::Converter401, [](Device::IInput* d) { return dynamic_cast<CConverter401*>(d) != nullptr; }},
        {IID::SerialInstrument,
         [](Device::IInput* d) { return dynamic_cast<CSerialInstrument*>(d) && !dynamic_cast<CTarveloSerial*>(d); }},
        {IID::TarveloSerial, [](Device::IInput* d) { return dynamic_cast<CTarveloSerial*>(d) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(c.expected(Device::IInput::Create(c.code, 3, "x").get()));
    }
}

TEST(Factory, CreatedDevicesIgnoreIdAndSettings)
{
    // The id 5 and the file name are passed in but must leave no trace: the getters still give 0,
    // empty texts and the interval -1.0.
    auto simulator = Device::IHybrid::Create(IID::Simulator, 5, "settings.qvh");
    EXPECT_EQ(simulator->IdProperty::get(), 0);
    EXPECT_EQ(simulator->AliasProperty::get(), "");
    EXPECT_EQ(simulator->GetScanInterval(), -1.0);
    EXPECT_EQ(simulator->GetSettingsFile(), "");

    auto dio = Device::IOutput::Create(IID::ParallelDIO, 5, "settings.qvh");
    EXPECT_EQ(dio->IdProperty::get(), 0);
    EXPECT_EQ(dio->AliasProperty::get(), "");
    EXPECT_EQ(dio->GetScanInterval(), -1.0);
}

// Every device the factories make creates, configures from an empty block,
// runs and stops cleanly.
TEST(Factory, EveryKnownDeviceRunsAndStops)
{
    // The serial instruments find no port instead of a real COM1.
    auto host = std::make_shared<Host::CRecordingHost>();
    Host::CHostScope scope(host);
    host->ProfileTextSet("COM1", "/nonexistent/ttyQV", Host::Profile::Ports);
    const Config::CManager empty;
    // The range runs one past the known input codes at both ends, so -1 and 7 take the refusal
    // path.
    for (short code = -1; code <= 7; ++code) {
        SCOPED_TRACE(code);
        try {
            auto input = Device::IInput::Create(code, 0, "");
            input->Configure(empty);
            // Gives threads started by the device time to run before the end of the block destroys
            // it. Nothing is asserted here; a crash, a hang or an unexpected exception is what
            // would fail the test.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } catch (const std::invalid_argument& e) {
            // Configure is inside the try as well, so an invalid_argument from it with a text
            // other than "ID" also fails.
            EXPECT_STREQ(e.what(), "ID");
        }
        try {
            auto output = Device::IOutput::Create(code, 0, "");
            output->Configure(empty);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "ID");
        }
    }
}
