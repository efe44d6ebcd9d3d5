// The device engine end to end without hardware: configuration documents
// written here go through CHybrid::Initialize to converted values, with the
// stand-ins of the converters and scripted devices delivering the readings.
#include "device/Hybrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <filesystem>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "EngineSupport.h"
#include "HAL/Model301/AD301Dialog.h"
#include "HAL/Model301/Converter301.h"
#include "HAL/Model401/AD401Dialog.h"
#include "HAL/Model401/Converter401.h"
#include "HAL/RecordingHost.h"
#include "Plintho/Debug.h"
#include "Plintho/Exceptions.h"
#include "buffer/Buffer.h"
#include "config/Manager.h"
#include "config/Scramble.h"
#include "device/SimulatedStarts.h"
#include "qvtest/StatusLines.h"
#include "input/SolidState.h"
#include "input/Thermocouple.h"
#include "input/ThermocoupleI.h"
#include "input/VoltMeter.h"
#include "qvtest/ConfigSamples.h"
#include "qvtest/NetworkConverterStandIn.h"
#include "qvtest/NistTable.h"
#include "qvtest/StandIn.h"
#include "qvtest/ThrownText.h"
#include "qvtest/UsbConverterStandIn.h"
#include "xstl/exceptions.h"

namespace {

using namespace EngineTest;
namespace fs = std::filesystem;
namespace Node = Orvik::Config::Node;
namespace Host = Orvik::HAL::Host;
using Orvik::Config::CManager;
using Orvik::Device::CHybrid;
using Orvik::IO::AInput;
using qvtest::ThrownText;

// One segment from 0 with the coefficients 0 and 1, that is 0 + 1 × x: the value passes unchanged.
const Orvik::IO::CCalibration Identity(Orvik::IO::CCalibration::Segments{{0.0, {0.0, 1.0}}});

/// An input record with every field set.
Node::CInput Record(unsigned short id, short code, unsigned short reference = 0, unsigned short connection = 1)
{
    Node::CInput record = ConfigSamples::Input(id, code, code, "Input " + std::to_string(id));
    // A reference of 0 means that the input has none. The connection is the id of the hardware
    // record that delivers the input, by default 1.
    record.reference = reference;
    record.connection = connection;
    record.userVisible = 1;
    record.systemCalibration = Identity;
    return record;
}

/// A solid-state cold junction: 10 mV per kelvin, 2981.5 mV at 25 °C.
Node::CInput ColdJunction(unsigned short id)
{
    Node::CInput record = Record(id, 3);
    // The calibration works on volts: 2981.5 mV is 2.9815 V, times 100 gives 298.15 K, which is 25
    // °C.
    record.calibration = Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {0.0, 100.0}}});
    return record;
}

/// A model 201 record (kind 0 simulated, 1 on the stand-in) scanning the
/// points' channels fast; `millivolts` are the descriptors' starting values.
Node::CHardware Model201(std::uint16_t kind, unsigned short id,
                         const std::vector<std::pair<unsigned short, double>>& millivolts)
{
    Node::CHardware record = ConfigSamples::Hardware(kind, false, id);
    std::uint16_t channel = 0;
    for (const auto& [key, value] : millivolts)
        record.block.analogInputs[key] = {channel++, 0, value, 0.0};
    record.block.parameters = qvtest::Image(qvtest::FastSettings());
    record.block.text = "model 201 #" + std::to_string(id);
    return record;
}

const qvtest::CNistTable& TypeK()
{
    // Loaded on the first call and kept for the whole run. Callers include an action that runs
    // while the engine announces values; the initialisation of a local static is thread-safe, so
    // the first call may come from any thread.
    static const qvtest::CNistTable table(std::string(QV_TESTDATA_DIR) + "/its90/type_k.tab");
    return table;
}

// Gives each test a folder of its own and a recording host that collects the message boxes the
// engine raises. Engines are locals of the test bodies, so they are gone before TearDown deletes
// the folder and before the host members are destroyed.
class Engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel runs of the same test apart.
        std::string name = std::string("qv-engine-") + info->name() + "-" + std::to_string(::getpid());
        // The name of a parameterised test contains a slash, as in "Test/Thermocouple3", which
        // would make the folder a nested path.
        std::replace(name.begin(), name.end(), '/', '_');
        _folder = fs::temp_directory_path() / name;
        // A folder left by an earlier process with the same id would otherwise lend its files to
        // this test.
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }

    // Returns the path for Initialize. Without a name, a second call in the same test overwrites
    // the first document, which the tests that loop over cases make use of.
    std::string Save(const CManager& document, const std::string& name = "engine.qvc") const
    {
        const std::string path = (_folder / name).string();
        document.Write(path);
        return path;
    }
    std::string PathOf(const std::string& name) const { return (_folder / name).string(); }

    // Takes the input half of an engine. In a CHybrid an output may carry the same id, and its own
    // NodeGet then yields the output; through this parameter type the lookup stays among the
    // inputs.
    static xstl::handle<AInput> Input(const Orvik::Device::CInput& engine, unsigned short id)
    {
        xstl::handle<AInput> point;
        engine.NodeGet(id, point);
        return point;
    }

    // The longest scan interval among the devices, or 0 without devices. Patience gets it together
    // with a number of scans, so that the time limits of the waits follow the slowest device.
    double ScanSeconds(const CHybrid& engine) const
    {
        const auto devices = engine.ConnectionEnumerate();
        double seconds = 0.0;
        for (const auto& device : devices)
            seconds = std::max(seconds, device->GetScanInterval());
        return seconds;
    }

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : host->Boxes()) {
            EXPECT_EQ(box.caption, "Exception:");
            EXPECT_EQ(box.buttons, Host::Buttons::Ok);
            texts.push_back(box.text);
        }
        // The order in which inputs fail depends on the timing of the devices, so the texts are
        // sorted and compared as a set. The order is that of strings: "Input 10" comes before
        // "Input 4".
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    std::shared_ptr<Host::CRecordingHost> host = std::make_shared<Host::CRecordingHost>();
    // Declared after the host it is given, and so destroyed before it.
    Host::CHostScope scope{host};

private:
    fs::path _folder;
};

// ---- Conversions through the engine ----------------------------------------

struct Layout {
    // The ids are varied because an engine that converts in id order would meet the thermocouple
    // before its cold junction in one layout and after it in the other.
    unsigned short thermocouple;
    unsigned short coldJunction;
    unsigned short voltmeter;
};

class Headless : public Engine, public ::testing::WithParamInterface<Layout> {};

CManager ThermocoupleDocument(std::uint16_t kind, const Layout& ids)
{
    CManager document;
    document.hardware.push_back(
        Model201(kind, 1, {{ids.thermocouple, 3.096}, {ids.coldJunction, 2981.5}, {ids.voltmeter, 1.5}}));
    // The thermocouple's record stands before that of its cold junction, so the engine has to
    // resolve a reference to a record it has not reached yet.
    document.inputs = {Record(ids.thermocouple, 8, ids.coldJunction), ColdJunction(ids.coldJunction),
                       Record(ids.voltmeter, 0)};
    return document;
}

TEST_P(Headless, WanderingReadingsConvertAgainstTheColdJunction)
{
    const Layout ids = GetParam();
    const std::string path = Save(ThermocoupleDocument(0, ids));
    // Declared before the engine, as the mutex and the list are, so that what the action writes to
    // outlives the engine that announces the values.
    CValues values;
    std::mutex mutex;                            // guards seen
    std::vector<std::pair<double, double>> seen; // reading, table
    CHybrid engine;
    engine.Initialize(path);
    const auto tc = Input(engine, ids.thermocouple);
    const auto cj = Input(engine, ids.coldJunction);
    // The three values are taken inside the announcement. The simulated readings wander from scan
    // to scan, so values fetched later by the test's own thread could come from different scans
    // and miss the table.
    values.ActionSet([&](AIO&) {
        const double emf = tc->Get(Unit::Millivolts).first;
        const double celsius = tc->Get(Unit::Celsius).first;
        const double junction = cj->Get(Unit::Celsius).first;
        std::lock_guard lock(mutex);
        // The expected temperature is worked out independently of the engine: the junction's
        // temperature becomes millivolts by the table, the measured voltage is added, and the sum
        // is looked up again. For 25 °C and 3.096 mV that is 1.000 + 3.096 = 4.096 mV, or 100 °C.
        seen.emplace_back(celsius, TypeK().Celsius(emf + TypeK().Millivolts(junction)));
    });
    tc->attach(Orvik::IO::Aspect::Value, &values);
    ASSERT_TRUE(values.WaitFor(ids.thermocouple, 6, Patience(ScanSeconds(engine), 6)));
    // The action holds references to tc and cj, which are destroyed before the engine because they
    // are declared after it; the observer must be off before the test's scope ends.
    tc->detach(Orvik::IO::Aspect::Value, &values);

    std::lock_guard lock(mutex);
    std::set<double> readings;
    for (const auto& [celsius, table] : seen) {
        // The first check follows the wandering voltage through the table. The second keeps the
        // result near the start of 100 °C, which a consistent pair of wrong values could miss.
        EXPECT_NEAR(celsius, table, 0.03);
        EXPECT_NEAR(celsius, 100.0, 1.0) << "no sentinel";
        readings.insert(celsius);
    }
    EXPECT_GT(readings.size(), 1u) << "the simulated readings wander";
    EXPECT_NEAR(Input(engine, ids.voltmeter)->Get(Unit::Volts).first, 0.0015, 1e-4);
    // A thermocouple converted before its cold junction had a reading would
    // have failed once, with a box.
    EXPECT_TRUE(BoxTexts().empty());
}

// In the first layout the thermocouple has the lower id (3 against 5), in the second the higher
// one (9 against 2). The thermocouple's id also names the test instance.
INSTANTIATE_TEST_SUITE_P(IdOrders, Headless, ::testing::Values(Layout{3, 5, 7}, Layout{9, 2, 4}),
                         [](const auto& info) { return "Thermocouple" + std::to_string(info.param.thermocouple); });

TEST_F(Engine, ScenarioOnTheStandInGivesTheTableTemperature)
{
    qvtest::CStandIn lib;
    const Layout ids{3, 5, 7};
    const std::string path = Save(ThermocoupleDocument(1, ids));
    // 4.096 mV is 100 °C on type K, 1.000 mV is 25 °C.
    lib.Input(0, 0, 3.096);
    // Channel 1 is the cold junction and channel 2 the voltmeter, in the order in which
    // ThermocoupleDocument lists them.
    lib.Input(1, 0, 2981.5);
    lib.Input(2, 0, 1.5);
    CValues values;
    CHybrid engine;
    engine.Initialize(path);
    const auto tc = Input(engine, ids.thermocouple);
    tc->attach(Orvik::IO::Aspect::Value, &values);
    ASSERT_TRUE(values.WaitFor(ids.thermocouple, 3, Patience(ScanSeconds(engine), 3)));
    tc->detach(Orvik::IO::Aspect::Value, &values);
    EXPECT_NEAR(Input(engine, ids.coldJunction)->Get(Unit::Celsius).first, 25.0, 0.0005);
    EXPECT_NEAR(tc->Get(Unit::Celsius).first, 100.0, 0.01);
    EXPECT_TRUE(BoxTexts().empty());
}

// ---- The USB and network converters ---------------------------------------------

namespace A301 = Orvik::HAL::Implementation::AD301;
namespace A401 = Orvik::HAL::Implementation::AD401;
using Orvik::HAL::Implementation::AD301Settings;
using Orvik::HAL::Implementation::AD401Settings;
using Orvik::HAL::Implementation::CConverter301;
using Orvik::HAL::Implementation::CConverter401;

/// A model 301 record (USB device 4, 1024 Hz) with the point on (0, 0).
Node::CHardware Model301(unsigned short id, unsigned short point)
{
    Node::CHardware record = ConfigSamples::Hardware(3, false, id);
    record.block.analogInputs[point] = {0, 0, 0.0, 0.0};
    AD301Settings settings;
    // The defaults go in first, so that the image is complete in the fields the test does not
    // choose and the two values set afterwards stay in force.
    CConverter301::DefaultsWrite(settings);
    // A number the settings dialog test does not edit; it checks afterwards that the 4 is still
    // there.
    settings.Set(A301::DeviceNumber, std::uint16_t{4});
    settings.Set(A301::Rate, 1024.0);
    record.block.parameters = settings.ImageGet();
    return record;
}

/// A model 401 record (extended scan, 1000 Hz, `averaging`) with the point on
/// (0, 0).
Node::CHardware Model401(unsigned short id, unsigned short point, std::int32_t averaging)
{
    Node::CHardware record = ConfigSamples::Hardware(4, false, id);
    record.block.analogInputs[point] = {0, 0, 0.0, 0.0};
    AD401Settings settings;
    CConverter401::DefaultsWrite(settings);
    settings.Set(A401::ScanType, A401::ExtendedScan);
    settings.Set(A401::Rate, 1000.0);
    // With 4 the first reading exists after four scans; with 1 each scan gives one.
    settings.Set(A401::Averaging, averaging);
    record.block.parameters = settings.ImageGet();
    return record;
}

// A model 401 averaging four scans has a reading from its fourth scan on:
// no input announces anything before.
TEST_F(Engine, AveragingConverterAnnouncesReadingsOnly)
{
    qvtest::CNetworkConverterStandIn lib;
    host->ProfileTextSet(Host::Profile::IpAddress401, "10.0.0.2");
    lib.Input(0, 0, 0.25, 0.0);
    CManager document;
    document.hardware = {Model401(1, 3, 4)};
    document.inputs = {Record(3, 0)};
    const std::string path = Save(document);
    CValues values;
    std::atomic<int> wrong{0};
    values.ActionSet([&](AIO& point) {
        // Two kinds of false announcement are counted: one without a date, which means there is no
        // reading yet, and one whose value is not the constant 0.25 V, such as a placeholder 0.
        // They are counted in an atomic because the action runs while the engine announces,
        // outside the test's thread.
        if (point.LastUpdateGet().TickCount() == 0 || std::abs(point.Get(Unit::Volts).first - 0.25) > 1e-12) ++wrong;
    });
    CHybrid engine;
    engine.Initialize(path);
    const auto voltmeter = Input(engine, 3);
    voltmeter->attach(Orvik::IO::Aspect::Value, &values);
    // Three announcements cover the first reading, the one a placeholder would have come before,
    // and two that follow it.
    ASSERT_TRUE(values.WaitFor(3, 3, Patience()));
    voltmeter->detach(Orvik::IO::Aspect::Value, &values);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(host->Boxes().empty());
}

// Apply in a converter's settings dialog, the configuration stored, the
// engine made again from it: the devices run with the edit.
TEST_F(Engine, SettingsDialogEditsAreKept)
{
    qvtest::CUsbConverterStandIn usb;
    qvtest::CNetworkConverterStandIn network;
    host->ProfileTextSet(Host::Profile::IpAddress401, "10.0.0.2");
    CManager document;
    document.hardware = {Model301(1, 3), Model401(2, 5, 1)};
    document.inputs = {Record(3, 0), Record(5, 0)};
    const std::string path = Save(document);
    // Drives either dialog through their common base in the order a user would: open, change the
    // text fields, validate, apply. All three calls are expected to return false. Fields the
    // caller does not name keep what FieldsGet returned.
    const auto apply = [](Orvik::HAL::Implementation::AScanSettingsDialog& dialog, const char* averaging,
                          const char* discard, const char* rate) {
        EXPECT_FALSE(dialog.Init());
        auto fields = dialog.FieldsGet();
        fields.averaging = averaging;
        fields.discard = discard;
        fields.rate = rate;
        EXPECT_FALSE(dialog.Validate(fields));
        EXPECT_FALSE(dialog.OnApply(fields));
    };
    {
        // This engine and its converters are gone before the second engine starts, so the edits
        // can reach it through the stored file alone.
        CHybrid engine;
        engine.Initialize(path);
        const auto devices = engine.ConnectionEnumerate();
        // Stops before the indexing below if a device is missing. The devices come in the order of
        // the hardware records: the 301 first, then the 401. A wrong type would make the reference
        // casts throw.
        ASSERT_EQ(devices.size(), 2u);
        Orvik::HAL::Implementation::CAD301Dialog usbDialog(dynamic_cast<CConverter301&>(*devices[0]));
        apply(usbDialog, "8", "3", "250");
        Orvik::HAL::Implementation::CAD401Dialog networkDialog(dynamic_cast<CConverter401&>(*devices[1]));
        apply(networkDialog, "5", "0", "500");
        // Store writes to the file the engine was started from, and the second engine reads that
        // same file.
        engine.Store(path);
    }
    CHybrid restarted;
    restarted.Initialize(path);
    const auto devices = restarted.ConnectionEnumerate();
    ASSERT_EQ(devices.size(), 2u);
    const AD301Settings usbSettings = dynamic_cast<CConverter301&>(*devices[0]).SettingsGet();
    EXPECT_EQ(usbSettings.Get(A301::Averaging), 8u);
    EXPECT_EQ(usbSettings.Get(A301::Discard), 3u);
    EXPECT_EQ(usbSettings.Get(A301::Rate), 250.0);
    // Not a field of the dialog edit above, so it must come through unchanged from the record.
    EXPECT_EQ(usbSettings.Get(A301::DeviceNumber), 4u);
    const auto& converter401 = dynamic_cast<CConverter401&>(*devices[1]);
    EXPECT_EQ(converter401.SettingsGet().Get(A401::Averaging), 5);
    EXPECT_EQ(converter401.SettingsGet().Get(A401::Rate), 500.0);
    // The edit has to arrive in the block meant for the converter's library as well as in the
    // settings: the averaging of 5 in its own byte and the rate of 500 in the block's copy.
    EXPECT_EQ(converter401.LibraryBlockGet().Get(A401::AveragingByte), 5);
    EXPECT_EQ(converter401.LibraryBlockGet().Get(A401::BlockRateCopy), 500.0);
    // Reads the file once more without an engine: the stored parameters have the full size of a
    // settings image.
    EXPECT_EQ(CManager(path).hardware[1].block.parameters.size(), A401::SettingsSize);
}

// The converters scan sub-channels 0 to 15 of a channel: an input on another
// never has a reading, on every device type that scans them (the model 201 on
// its stand-in and simulated, the 301, the 401), and the engine names it for
// the device-status log. Its neighbour on sub-channel 15 reads as usual.
TEST_F(Engine, AnInputOnASubchannelTheConverterCannotScanHasNoReadingAndIsNamed)
{
    struct Case {
        const char* name;
        // A function instead of a record, so that each record is built when its turn comes in the
        // loop.
        std::function<Node::CHardware()> hardware;
        double tolerance; // volts: the converters deliver 0.25 V as their precision holds it, the simulation wanders
    };
    qvtest::CStandIn serial;
    qvtest::CUsbConverterStandIn usb;
    qvtest::CNetworkConverterStandIn network;
    host->ProfileTextSet(Host::Profile::IpAddress401, "10.0.0.2");
    serial.Input(0, 15, 250.0);
    usb.Input(0, 15, 250.0);
    network.Input(0, 15, 0.25, 0.0);
    const auto model201 = [](std::uint16_t kind) {
        // Called without points because Model201 puts its points on sub-channel 0, while this test
        // needs sub-channels 15 and 16. The id 27 is the connection the two input records name.
        Node::CHardware record = Model201(kind, 27, {});
        // The simulation starts from the descriptors' millivolts.
        record.block.analogInputs[3] = {0, 15, 250.0, 0.0};
        record.block.analogInputs[5] = {0, 16, 250.0, 0.0};
        return record;
    };
    const auto converter = [](Node::CHardware record) {
        // Removes the point the model functions put on sub-channel 0, so that the last sub-channel
        // that is scanned and the first that is not remain.
        record.block.analogInputs.clear();
        record.block.analogInputs[3] = {0, 15, 0.0, 0.0};
        record.block.analogInputs[5] = {0, 16, 0.0, 0.0};
        return record;
    };
    const Case cases[] = {
        {"model 201", [&] { return model201(1); }, 0.001},
        {"simulator", [&] { return model201(0); }, 0.001},
        {"model 301", [&] { return converter(Model301(27, 3)); }, 1e-6}, // single precision
        {"model 401", [&] { return converter(Model401(27, 3, 1)); }, 1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CManager document;
        document.hardware = {c.hardware()};
        document.inputs = {Record(3, 0, 0, 27), Record(5, 0, 0, 27)};
        const std::string path = Save(document);
        // New for each device type and declared before the engine, so that the counts start at 0
        // and the observer outlives the engine announcing to it.
        CValues values;
        CHybrid engine;
        engine.Initialize(path);
        Input(engine, 3)->attach(Orvik::IO::Aspect::Value, &values);
        // Three values on the good neighbour prove that the device has scanned several times, so
        // the missing reading of input 5 is not merely a matter of time.
        ASSERT_TRUE(values.WaitFor(3, 3, Patience()));
        Input(engine, 3)->detach(Orvik::IO::Aspect::Value, &values);
        EXPECT_NEAR(Input(engine, 3)->Get(Unit::Volts).first, 0.25, c.tolerance);
        EXPECT_FALSE(Input(engine, 5)->Available());
        EXPECT_THROW(Input(engine, 5)->Get(Unit::Volts), xstl::unavailable);
        // Asked of the device itself: nothing read, dated nothing.
        const auto devices = engine.ConnectionEnumerate();
        ASSERT_EQ(devices.size(), 1u);
        auto& device = dynamic_cast<Orvik::HAL::Device::IInput&>(*devices[0]);
        // Starts at a value that is neither 0 nor the signal: the 0.0 expected below shows that
        // GetValue wrote its result even without a reading.
        double value = -1.0;
        Plintho::System::Time::CTime time;
        device.GetValue(5, Unit::Volts, value, time);
        EXPECT_TRUE(time.TickCount() == 0);
        EXPECT_EQ(value, 0.0);
        // Said by the device as it was made: the log that attaches later
        // hears it.
        qvtest::CStatusLines status;
        devices[0]->attach(Orvik::HAL::Device::Aspect::Status, &status);
        EXPECT_EQ(status.Count("Input 5: sub-channel 16 cannot be scanned; the device scans sub-channels 0 to 15, so "
                               "the input has no reading.\r\n"),
                  1u);
        // The line concerns input 5 alone; its neighbour on sub-channel 15 is not mentioned.
        EXPECT_EQ(status.Count("Input 3"), 0u);
        devices[0]->detach(Orvik::HAL::Device::Aspect::Status, &status);
    }
    // The unscannable input is reported as a status line of the device and does not raise a
    // message box.
    EXPECT_TRUE(BoxTexts().empty());
}

// ---- Failures during acquisition ---------------------------------------------

/// Waits until the host holds `count` boxes.
bool WaitForBoxes(const Host::CRecordingHost& host, std::size_t count)
{
    // Polls the host and gives up at the deadline with false. It returns as soon as the count is
    // reached, so boxes that follow are not ruled out; a caller that needs an exact number lets
    // further scans pass and then compares the texts.
    const auto deadline = std::chrono::steady_clock::now() + Patience();
    while (host.Boxes().size() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST_F(Engine, FailingInputsNeverStopTheOthers)
{
    qvtest::CStandIn lib;
    // Channel 2 belongs to input 8, the third point of the record below. It is the input that has
    // to go on converting.
    lib.Input(2, 0, 1.5);
    Plintho::Debug::Capture debug;
    CManager document;
    document.hardware.push_back(Model201(1, 1, {{4, 0.0}, {6, 0.0}, {8, 0.0}, {12, 0.0}}));
    // On the simulated converter as the editor files them: a signal input on
    // a digital line, a serial temperature and a serial resistance.
    document.hardware.push_back(Model201(0, 3, {{16, 0.0}, {18, 0.0}}));
    document.hardware.back().block.digitalInputs[14] = {0, 0, 0.0, 0.0};
    // A signal input on an analog converter, a thermocouple without its
    // reference, a good voltmeter, a thermistor on a device that delivers
    // Celsius, and a thermocouple whose reference names no input.
    Node::CInput oven = Record(12, 11, 7);
    // Named inputs show their name in the message, as in Input 12 "Oven"; inputs without one of
    // their own do with the id.
    oven.name = "Oven";
    Node::CInput door = Record(14, 4, 0, 3);
    door.name = "Door";
    // Eight inputs, of which 8 converts and the other seven fail for reasons of their own. These
    // are the seven boxes waited for below.
    document.inputs = {Record(4, 4), Record(6, 8), Record(8, 0),         Record(10, 2, 0, 2),
                       oven,         door,         Record(16, 24, 0, 3), Record(18, 26, 0, 3)};
    const std::string path = Save(document);

    CValues values;
    CPasses passes;
    // The test engine accepts a device made by hand, which the configuration has no record for.
    CTestEngine engine;
    engine.Initialize(path);
    const xstl::handle<Orvik::HAL::Device::IInput> celsius(new CScripted(Unit::Celsius, 25.0));
    // Gives the scripted device the id 2, the connection that input 10 already names, and puts
    // input 10 on it. This comes before ConnectionAdd, so that the engine meets a configured
    // device.
    celsius->Configure(Block(2, {10}));
    engine.ConnectionAdd(celsius);
    celsius->attach(Orvik::HAL::Device::Aspect::Update, &passes);
    const auto voltmeter = Input(engine, 8);
    voltmeter->attach(Orvik::IO::Aspect::Value, &values);

    ASSERT_TRUE(WaitForBoxes(*host, 7));
    // Several more scans of both devices: no failure is reported again.
    ASSERT_TRUE(passes.WaitFor(10, Patience()));
    // Ten values of the good input and ten passes of the scripted device give a failure that is
    // reported per scan ample time to show up as an extra box.
    ASSERT_TRUE(values.WaitFor(8, 10, Patience(ScanSeconds(engine), 10)));
    voltmeter->detach(Orvik::IO::Aspect::Value, &values);
    celsius->detach(Orvik::HAL::Device::Aspect::Update, &passes);

    // A thermocouple without its cold junction is named with its type, what
    // it lacks and where to set it; so is an input on a device that cannot
    // deliver what it reads, with the devices that can.
    const std::string where =
        " In QVMonitorAdmin, open the configuration and set the Reference field of this input (its Properties) to "
        "the id of the input that reads its cold junction; save it, close the workspace and open it again.";
    // The text for an input whose device cannot deliver what it reads: the device's id and type
    // first, then the device types that can serve it.
    const auto unserved = [](const std::string& device, const std::string& serving) {
        return "\nIts device " + device + ", cannot deliver what an input of its type reads, so it shows no value; " +
               serving +
               " can. In QVMonitorAdmin, open the configuration and set the Connection field of this input (its "
               "Properties) to the id of such a device, or choose another Type; save it, close the workspace and "
               "open it again.";
    };
    const std::string serial = "a Serial Instrument or a Tarvelo Serial Instrument";
    // The first line of each message, in the string order BoxTexts produces, which is why input 4
    // comes after input 18. The debug output carries these lines alone; the boxes add the
    // explanation.
    const std::vector<std::string> expected{"Input 10: Type",
                                            "Input 12 \"Oven\" (ThermocoupleB): reference",
                                            "Input 14 \"Door\" (Signal): compatible units not available",
                                            "Input 16 (Serial Input): compatible units not available",
                                            "Input 18 (Serial Input Resistor): compatible units not available",
                                            "Input 4 (Signal): compatible units not available",
                                            "Input 6 (ThermocoupleK): reference"};
    const std::vector<std::string> said{
        "Input 10: Type",
        expected[1] +
            "\nIts Reference field names input 7, which the configuration does not hold: it has no cold "
            "junction and shows no value." +
            where,
        expected[2] + unserved("3, a Simulator", "a Parallel DIO"),
        expected[3] + unserved("3, a Simulator", serial),
        expected[4] + unserved("3, a Simulator", serial),
        expected[5] + unserved("1, an A/D converter model 201", "a Parallel DIO"),
        expected[6] + "\nIt has no reference input, the input that reads its cold junction, so it shows no value." +
            where};
    // Comparing the whole list also catches a failure that was boxed twice and a box nobody
    // expected.
    EXPECT_EQ(BoxTexts(), said);
    // Another thread's line may be written in pieces around this one: each
    // failure ends one line, or begins one of its own.
    const auto lines = debug.Lines();
    for (const auto& text : expected)
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.ends_with(text); }), 1)
            << text;
    EXPECT_TRUE(engine.Active());
    // 1.5 mV in volts. The failures of its neighbours on the same converter have not disturbed the
    // reading.
    EXPECT_NEAR(voltmeter->Get(Unit::Volts).first, 0.0015, 1e-9);
}

// A configuration as the editor's dialogs make it: each input with the
// equation the form proposes (volts as they are), on the simulated converter,
// whose channels start at their descriptors' values. At 0 mV the cold
// junction read absolute zero and its thermocouple below it. With the starts
// set, every input that reads millivolts reads a plausible value, and it
// wanders; the demo's own start (an ice point) stays as it is, and so does a
// channel of a converter that never simulates.
TEST_F(Engine, SimulatedStartsReadPlausibleValuesThatWander)
{
    struct Case {
        // The range is what counts as plausible for the input in the given units. Input 9 is the
        // exception: it keeps a start of its own and has to read within 1 °C of the ice point.
        unsigned short id;
        short code;
        Unit::Type units;
        double low, high;
    };
    const Case cases[] = {
        {1, 0, Unit::Volts, -1.0, 1.0},    {2, 2, Unit::Celsius, 0.0, 50.0},  {3, 3, Unit::Celsius, 0.0, 50.0},
        {4, 5, Unit::Ohms, 0.0, 1e6},      {5, 6, Unit::Percent, 0.0, 100.0}, {6, 8, Unit::Celsius, 0.0, 50.0},
        {7, 16, Unit::Celsius, 0.0, 50.0}, {8, 23, Unit::Celsius, 0.0, 50.0}, {9, 3, Unit::Celsius, -1.0, 1.0},
    };
    CManager document;
    Node::CHardware simulated = Model201(0, 1, {});
    Node::CHardware other = ConfigSamples::Hardware(3, false, 2);
    for (const Case& c : cases) {
        // The two thermocouples, codes 8 and 16, take input 3 as their cold junction; the others
        // need no reference.
        Node::CInput record = Record(c.id, c.code, c.code == 8 || c.code == 16 ? 3 : 0);
        record.calibration = Identity;
        record.parameter = c.code == 6 ? Unit::Percent : 0;
        document.inputs.push_back(record);
        // All inputs share channel 0 and lie on sub-channels 0 to 8. Their starts are 0, which is
        // what SimulatedStartsSet is expected to replace.
        simulated.block.analogInputs[c.id] = {0, static_cast<std::uint16_t>(c.id - 1), 0.0, 0.0};
    }
    // The demo's simulated reference: 0 °C at 10 mV per kelvin.
    document.inputs.back().calibration =
        Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {0.0, 100.0}}});
    // 2731.5 mV is 2.7315 V, times 100 gives 273.15 K, the ice point. Since the value is not 0, it
    // must survive the call below.
    simulated.block.analogInputs[9].value = 2731.5;
    other.block.analogInputs[20] = {0, 0, 0.0, 0.0};
    document.hardware = {simulated, other};
    document.inputs.push_back(Record(20, 3, 0, 2));

    // Works on the document, so it has to come before Save; the engine then finds the starts in
    // the file.
    Orvik::Device::SimulatedStartsSet(document);
    EXPECT_EQ(document.hardware[0].block.analogInputs[9].value, 2731.5);
    EXPECT_EQ(document.hardware[1].block.analogInputs[20].value, 0.0);
    // The second converter and its input were there to show that a device which does not simulate
    // keeps its 0. The engine is started with the simulator alone.
    document.hardware.pop_back();
    document.inputs.pop_back();

    CValues values;
    CHybrid engine;
    engine.Initialize(Save(document));
    std::vector<xstl::handle<AInput>> points;
    for (const Case& c : cases) {
        points.push_back(Input(engine, c.id));
        points.back()->attach(Orvik::IO::Aspect::Value, &values);
    }
    // The first values, then those of a few scans later: each plausible,
    // and the thermocouple's has moved.
    std::vector<double> first;
    // The first pass waits for one value of each input, the second for a total of four (1 + 3 ×
    // 1), so that there are scans in between for the readings to move.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases)
            ASSERT_TRUE(values.WaitFor(c.id, 1 + 3 * pass, Patience(ScanSeconds(engine), 3 + 3 * pass))) << c.id;
        // The points were collected in the order of the cases, so the index i means the same input
        // in both, and in the list of first values too.
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Case& c = cases[i];
            const double value = points[i]->Get(c.units).first;
            EXPECT_TRUE(value >= c.low && value <= c.high) << "input " << c.id << " reads " << value;
            if (pass == 0) first.push_back(value);
        }
    }
    // Index 5 is input 6, the thermocouple with code 8; index 2 is input 3, its cold junction.
    EXPECT_NE(points[5]->Get(Unit::Celsius).first, first[5]) << "the thermocouple wanders";
    // The junction may wander by 0.1 °C around 25 °C. The thermocouple adds its own small voltage
    // to the junction's and is given 5 °C.
    EXPECT_NEAR(points[2]->Get(Unit::Celsius).first, 25.0, 0.1) << "the cold junction";
    EXPECT_NEAR(points[5]->Get(Unit::Celsius).first, 25.0, 5.0) << "the thermocouple over it";
    for (const auto& point : points)
        point->detach(Orvik::IO::Aspect::Value, &values);
}

TEST_F(Engine, ReferenceOnASlowerDeviceIsAwaitedSilently)
{
    CValues values;
    CPasses fastPasses;
    CTestEngine engine;
    const xstl::handle<Orvik::HAL::Device::IInput> fast(new CScripted(Unit::Millivolts, 3.096));
    // The third argument holds the device back until Open is called. The plain pointer is kept
    // beside the handle so that the test can make that call later.
    auto* slow = new CScripted(Unit::Kelvin, 298.15, true);
    const xstl::handle<Orvik::HAL::Device::IInput> slowHandle(slow);
    fast->Configure(Block(1, {3}));
    slowHandle->Configure(Block(2, {5}));
    engine.ConnectionAdd(fast);
    engine.ConnectionAdd(slowHandle);
    // Input 3 is a thermocouple on the fast device, with input 5 on the slow one as its cold
    // junction.
    engine.InputsAdd({Record(3, 8, 5), Record(5, 3)});
    fast->attach(Orvik::HAL::Device::Aspect::Update, &fastPasses);
    const auto tc = Input(engine, 3);
    tc->attach(Orvik::IO::Aspect::Value, &values);
    // Starts the engine's thread once devices, inputs and observers are in place, so that no early
    // value is missed.
    engine.InitializeThread();

    // Twenty passes of the fast device give the engine many chances to convert the thermocouple
    // without its junction or to complain about it. It must do neither.
    ASSERT_TRUE(fastPasses.WaitFor(20, Patience()));
    EXPECT_TRUE(BoxTexts().empty()) << "the cold junction has not scanned yet";
    EXPECT_EQ(values.Count(3), 0);
    // Nor does whoever asks get a value: no reading yet, not 0 K dated now.
    EXPECT_FALSE(tc->Available());
    EXPECT_THROW(tc->Get(Unit::Celsius), xstl::unavailable);
    // The date tells a missing reading from a value of 0: without a conversion it stays at 0
    // ticks.
    EXPECT_EQ(tc->LastUpdateGet().TickCount(), 0u);
    // From here on the junction delivers 298.15 K, and the waiting thermocouple starts converting
    // without further help.
    slow->Open();
    ASSERT_TRUE(values.WaitFor(3, 2, Patience()));
    tc->detach(Orvik::IO::Aspect::Value, &values);
    fast->detach(Orvik::HAL::Device::Aspect::Update, &fastPasses);
    // 298.15 K is 25 °C or 1.000 mV; with the 3.096 mV of the fast device that makes 4.096 mV, 100
    // °C.
    EXPECT_NEAR(tc->Get(Unit::Celsius).first, 100.0, 0.01);
    EXPECT_TRUE(BoxTexts().empty());
}

// A device that averages several scans per reading announces passes before
// its first reading: until then its inputs have no value. The engine neither
// converts nor announces what the device holds meanwhile (0, dated nothing),
// and an input whose reference is one of them waits silently.
TEST_F(Engine, NoPlaceholderIsAReading)
{
    CValues values;
    // Counts, over the whole test and all three inputs, the announcements whose input has no date.
    // One of them is enough to fail the check at the end.
    std::atomic<int> undated{0};
    values.ActionSet([&](AIO& point) {
        if (point.LastUpdateGet().TickCount() == 0) ++undated;
    });
    // Constructed with true, this observer stops the device that announces to it after two
    // announcements, until Release is called. That freezes the averaging device in the state
    // before its first reading.
    CPasses held(true);
    CTestEngine engine;
    const xstl::handle<Orvik::HAL::Device::IInput> fast(new CScripted(Unit::Millivolts, 3.096));
    // With 5 as its last argument the device makes its first two announcements without a reading
    // behind them.
    const xstl::handle<Orvik::HAL::Device::IInput> averaging(new CScripted(Unit::Kelvin, 298.15, false, 5));
    // Declared last of the objects involved and so destroyed first, also when an ASSERT leaves the
    // test early. Otherwise the engine and the devices would be torn down while a device's thread
    // still waits in the observer.
    struct Releaser {
        CPasses& held;
        ~Releaser() { held.Release(); }
    } releaser{held};
    fast->Configure(Block(1, {3, 9}));
    averaging->Configure(Block(2, {5}));
    engine.ConnectionAdd(fast);
    engine.ConnectionAdd(averaging);
    // After the engine's observer: the averaging device announces twice,
    // both times without a reading, then waits.
    averaging->attach(Orvik::HAL::Device::Aspect::Update, &held);
    // Input 3 waits for input 5 on the averaging device. Input 9 needs no reference and shares the
    // fast device with input 3, so its values show that the engine is making passes.
    engine.InputsAdd({Record(3, 8, 5), Record(5, 3), Record(9, 0)});
    for (const unsigned short id : {3, 5, 9})
        Input(engine, id)->attach(Orvik::IO::Aspect::Value, &values);
    engine.InitializeThread();

    ASSERT_TRUE(held.WaitFor(2, Patience()));
    // The engine wakes for the fast device's scans and takes every device
    // that announced since: two of its passes later both announcements of
    // the averaging device have been taken.
    ASSERT_TRUE(values.WaitFor(9, 1, Patience()));
    // Counting from the present number makes the next two values certain to come from passes after
    // both announcements were made.
    const int voltmeter = values.Count(9);
    ASSERT_TRUE(values.WaitFor(9, voltmeter + 2, Patience()));
    EXPECT_EQ(values.Count(5), 0) << "the cold junction has no reading yet";
    // Whoever asks the input directly must get the same answer as the observers: there is no
    // reading yet.
    EXPECT_FALSE(Input(engine, 5)->Available());
    EXPECT_EQ(values.Count(3), 0) << "the thermocouple waits for its cold junction";
    EXPECT_TRUE(BoxTexts().empty());

    // Lets the averaging device go on to its first reading. The cold junction then has a value and
    // the thermocouple follows.
    held.Release();
    ASSERT_TRUE(values.WaitFor(3, 2, Patience()));
    for (const unsigned short id : {3, 5, 9})
        Input(engine, id)->detach(Orvik::IO::Aspect::Value, &values);
    averaging->detach(Orvik::HAL::Device::Aspect::Update, &held);
    EXPECT_EQ(undated.load(), 0);
    // 298.15 K less 273.15 is 25 °C.
    EXPECT_NEAR(Input(engine, 5)->Get(Unit::Celsius).first, 25.0, 1e-9);
    EXPECT_NEAR(Input(engine, 3)->Get(Unit::Celsius).first, 100.0, 0.01);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Engine, EveryDeviceThatAnnouncedIsRead)
{
    CValues values;
    // One observer for each device, which stops it after its second announcement.
    CPasses holdA(true), holdB(true);
    CTestEngine engine;
    const xstl::handle<Orvik::HAL::Device::IInput> a(new CScripted(Unit::Millivolts, 1.0));
    const xstl::handle<Orvik::HAL::Device::IInput> b(new CScripted(Unit::Millivolts, 2.0));
    // Lets the devices' threads go before anything ends.
    struct Releaser {
        CPasses& a;
        CPasses& b;
        ~Releaser()
        {
            a.Release();
            b.Release();
        }
    } releaser{holdA, holdB};
    a->Configure(Block(1, {3}));
    b->Configure(Block(2, {5}));
    engine.ConnectionAdd(a);
    engine.ConnectionAdd(b);
    // After the engine's observer: each device announces twice, then waits.
    a->attach(Orvik::HAL::Device::Aspect::Update, &holdA);
    b->attach(Orvik::HAL::Device::Aspect::Update, &holdB);
    engine.InputsAdd({Record(3, 0), Record(5, 0)});
    Input(engine, 3)->attach(Orvik::IO::Aspect::Value, &values);
    Input(engine, 5)->attach(Orvik::IO::Aspect::Value, &values);
    // Both devices have announced and stand still before the engine's thread exists. No further
    // announcement can come to the rescue, so the engine has to take both from what it noted
    // meanwhile.
    ASSERT_TRUE(holdA.WaitFor(2, Patience()));
    ASSERT_TRUE(holdB.WaitFor(2, Patience()));

    // An engine that remembered just the latest device, or read one device per wake-up, would
    // leave input 3 or input 5 without a value here.
    engine.InitializeThread();
    EXPECT_TRUE(values.WaitFor(3, 1, Patience()));
    EXPECT_TRUE(values.WaitFor(5, 1, Patience()));
    Input(engine, 3)->detach(Orvik::IO::Aspect::Value, &values);
    Input(engine, 5)->detach(Orvik::IO::Aspect::Value, &values);
    // 2.0 mV from the second device, in volts. Both devices use channels of their own, so a mix-up
    // would show 0.001.
    EXPECT_EQ(Input(engine, 5)->Get(Unit::Volts).first, 0.002);
}

TEST_F(Engine, DevicesOutliveTheEngineWithoutCallingIt)
{
    CPasses passes;
    const xstl::handle<Orvik::HAL::Device::IInput> replaced(new CScripted(Unit::Millivolts, 1.0));
    const xstl::handle<Orvik::HAL::Device::IInput> later(new CScripted(Unit::Millivolts, 2.0));
    // Both devices get the id 1: the second one added takes the place of the first in the engine's
    // table.
    replaced->Configure(Block(1, {3}));
    later->Configure(Block(1, {3}));
    {
        CTestEngine engine;
        engine.ConnectionAdd(replaced);
        engine.ConnectionAdd(later);
        engine.InputsAdd({Record(3, 0)});
        engine.InitializeThread();
        // The qualified name asks the input half, where the scripted devices were added.
        const auto devices = engine.CInput::ConnectionEnumerate();
        ASSERT_EQ(devices.size(), 1u);
        // Both sides are compared as pointers to the same base, since the address of an object can
        // differ between its base classes. The device left in the table is the later one.
        EXPECT_EQ(devices[0].get(), static_cast<Orvik::HAL::Device::IDevice*>(later.get()));
    }
    // Both devices go on announcing to whoever still observes them.
    replaced->attach(Orvik::HAL::Device::Aspect::Update, &passes);
    // The engine is destroyed by now. Five announcements show that the replaced device's thread
    // still runs; a leftover engine observer would be called on a destroyed object.
    EXPECT_TRUE(passes.WaitFor(5, Patience()));
    replaced->detach(Orvik::HAL::Device::Aspect::Update, &passes);
}

// ---- Configuration -------------------------------------------------------------

TEST_F(Engine, ReferenceRingsAreRefusedAtConfiguration)
{
    struct Case {
        // Pairs of an input and the input it refers to. A reference of 0 ends the chain.
        std::vector<std::pair<unsigned short, unsigned short>> references; // id, reference
        std::string thrown;
    };
    // The message lists the ids in ascending order, not in the order of the ring or of the
    // records: 7 to 3, 3 to 5 and 5 to 7 is reported as "3, 5, 7". The last case is a chain that
    // ends at input 7 and must be accepted.
    const Case cases[] = {
        {{{5, 5}}, "Reference cycle: inputs 5"},
        {{{5, 7}, {7, 5}}, "Reference cycle: inputs 5, 7"},
        {{{7, 3}, {3, 5}, {5, 7}}, "Reference cycle: inputs 3, 5, 7"},
        {{{3, 5}, {5, 7}, {7, 0}}, "nothing thrown"},
    };
    for (const Case& c : cases) {
        Plintho::Debug::Capture debug;
        CManager document;
        for (const auto& [id, reference] : c.references)
            document.inputs.push_back(Record(id, 0, reference));
        const std::string path = Save(document);
        CHybrid engine;
        // ThrownText returns the exception's text, or "nothing thrown" if there was none, so one
        // comparison covers refused and accepted documents.
        EXPECT_EQ(ThrownText<xstl::io_error>([&] { engine.Initialize(path); }), c.thrown);
        std::vector<xstl::handle<AIO>> points;
        engine.NodeEnumerate(points);
        // The accepted chain must keep its links; a refused document must leave no points behind
        // and no engine running.
        if (c.thrown == "nothing thrown") {
            EXPECT_EQ(points.size(), 3u);
            EXPECT_EQ(Input(engine, 3)->GetReferenceID(), 5);
            EXPECT_EQ(Input(engine, 5)->GetReferenceID(), 7);
        } else {
            EXPECT_TRUE(points.empty()) << c.thrown;
            EXPECT_FALSE(engine.Active());
            const auto lines = debug.Lines();
            EXPECT_EQ(std::count(lines.begin(), lines.end(), c.thrown), 1);
        }
    }

    // The input engine alone names the file; an unknown reference is none.
    CManager ring;
    // An input that refers to itself is the smallest ring.
    ring.inputs = {Record(5, 0, 5)};
    const std::string ringPath = Save(ring, "ring.qvc");
    Orvik::Device::CInput input;
    // The input engine on its own throws the path of the file, whereas the hybrid above passes on
    // the text that names the ring.
    EXPECT_EQ(ThrownText<xstl::io_error>([&] { input.Initialize(ringPath); }), ringPath);
    CManager unknown;
    // No input 9 exists. The reference is dropped and reads back as 0, and the start succeeds.
    unknown.inputs = {Record(3, 0, 9)};
    CHybrid engine;
    engine.Initialize(Save(unknown, "unknown.qvc"));
    std::vector<xstl::handle<AInput>> points;
    engine.CInput::NodeEnumerate(points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->GetReferenceID(), 0);
}

// A ring made at run time (a reference probe changed) is cut: its inputs
// convert no more, so their values cannot climb on each other's, and the
// ring is reported once with the text the configuration check gives. Whoever
// asks them meanwhile gets their last conversion with its own time, or no
// reading when the ring came before their first one. The inputs convert
// again once it is broken.
TEST_F(Engine, ReferenceRingMadeAtRunTimeIsCutAndReported)
{
    struct Case {
        const char* name;
        // Each pair is set with ReferenceSet while the engine exists. Before that, both
        // thermocouples refer to input 7, so the configuration itself holds no ring.
        std::vector<std::pair<unsigned short, unsigned short>> ring; // id, reference
        std::string text;
        bool beforeFirstConversion;
    };
    const Case cases[] = {
        {"two inputs", {{3, 5}, {5, 3}}, "Reference cycle: inputs 3, 5", false},
        {"an input its own reference", {{3, 3}}, "Reference cycle: inputs 3", false},
        {"two inputs before their first conversion", {{3, 5}, {5, 3}}, "Reference cycle: inputs 3, 5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host lives as long as the test, so the boxes of the case before must go first.
        host->Clear();
        Plintho::Debug::Capture debug;
        CValues values;
        CTestEngine engine;
        // Thermocouples 3 and 5 and a voltmeter 9 on one device, their cold
        // junction 7 on another.
        const xstl::handle<Orvik::HAL::Device::IInput> millivolts(new CScripted(Unit::Millivolts, 1.0));
        const xstl::handle<Orvik::HAL::Device::IInput> kelvin(new CScripted(Unit::Kelvin, 298.15));
        millivolts->Configure(Block(1, {3, 5, 9}));
        kelvin->Configure(Block(2, {7}));
        engine.ConnectionAdd(millivolts);
        engine.ConnectionAdd(kelvin);
        // Input 9 takes no part in the ring. It sits on the same device as the thermocouples, so
        // its values prove that the device is still being read while they stand still.
        engine.InputsAdd({Record(3, 8, 7), Record(5, 8, 7), Record(7, 3), Record(9, 0)});
        for (const unsigned short id : {3, 5, 9})
            Input(engine, id)->attach(Orvik::IO::Aspect::Value, &values);
        const auto ring = [&] {
            for (const auto& [id, reference] : c.ring)
                Input(engine, id)->ReferenceSet(Input(engine, reference));
        };
        // Made before the thread starts, the ring is there at the first pass and no thermocouple
        // ever gets a value. Otherwise two conversions come first, so that there is a last value
        // to keep.
        if (c.beforeFirstConversion) ring();
        engine.InitializeThread();
        if (!c.beforeFirstConversion) {
            ASSERT_TRUE(values.WaitFor(3, 2, Patience()));
            ring();
        }
        // The box is the sign that the engine has found the ring. Counts taken before it could
        // still grow.
        ASSERT_TRUE(WaitForBoxes(*host, 1));
        const int three = values.Count(3);
        const xstl::handle<AInput> tc = Input(engine, 3);
        // Stays empty when the ring came first, which selects the other set of checks below.
        std::optional<Orvik::IO::Reading> last;
        if (!c.beforeFirstConversion) last = tc->Get(Unit::Celsius);
        // Passes go on reading the ring's inputs: they convert no more.
        ASSERT_TRUE(values.WaitFor(9, values.Count(9) + 5, Patience()));
        // Input 9 has had five more values, input 3 none.
        EXPECT_EQ(values.Count(3), three);
        if (last) {
            // A reading is a value with its time, so equality also rules out that the old value
            // was given a new date.
            EXPECT_EQ(tc->Get(Unit::Celsius), *last) << "the value and its date as they were";
        } else {
            EXPECT_EQ(three, 0);
            EXPECT_FALSE(tc->Available());
            EXPECT_THROW(tc->Get(Unit::Celsius), xstl::unavailable);
        }

        // One change is enough: input 3 refers to the cold junction again, and input 5, if it
        // refers to input 3, is then part of an open chain.
        tc->ReferenceSet(Input(engine, 7));
        EXPECT_TRUE(values.WaitFor(3, three + 2, Patience())) << "converts again once the ring is broken";
        EXPECT_TRUE(values.WaitFor(5, values.Count(5) + 2, Patience()));
        for (const unsigned short id : {3, 5, 9})
            Input(engine, id)->detach(Orvik::IO::Aspect::Value, &values);
        // Exactly one box, although many passes went by while the ring existed.
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.text});
        const auto lines = debug.Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.text), 1);
        // 1.0 mV over a junction at 25 °C, itself 1.000 mV, makes 2.000 mV in all, which is about
        // 49.4 °C on type K.
        EXPECT_NEAR(tc->Get(Unit::Celsius).first, 25.0 + 24.4, 1.0);
    }
}

TEST_F(Engine, FactoryBuildsEachRecordFromItsOwnSelection)
{
    namespace Impl = Orvik::Input::Implementation;
    Node::CPolynomial custom;
    // Two straight lines that are roughly each other's inverse: 39.45 × 0.025 is about 0.99. Each
    // entry has a number, the limits of its range and the coefficients.
    custom.first = {2208, -200.0, 1300.0, {0.0, 39.45}};
    custom.second = {2208, -5000.0, 50000.0, {0.0, 0.025}};
    Node::CPolynomial empty;
    // An entry without coefficients: input 3 selects it and must still become a standard
    // thermocouple.
    empty.first = {2213, 0.0, 0.0, {}};
    Node::CInput own = Record(1, 22);
    own.secondaryImplementation = 8;
    Node::CInput none = Record(2, 22);
    none.secondaryImplementation = 7; // no polynomial of its own
    Node::CInput emptyRange = Record(3, 22);
    emptyRange.secondaryImplementation = 13;
    Node::CInput serial = Record(4, 24);
    // The same parameter is set on two kinds of input. The serial input takes it as its default
    // unit; the voltmeter below stays with volts.
    serial.parameter = Unit::Kelvin;
    Node::CInput volts = Record(5, 0);
    volts.parameter = Unit::Kelvin;
    // Two records share the id 6. The later one replaces the earlier, which shows in its gain of
    // 1000 and in its reference. That reference names input 7, whose record comes after it.
    Node::CInput first = Record(6, 0);
    first.gain = 2.0;
    Node::CInput later = Record(6, 0, 7);
    later.gain = 1000.0;
    Node::CInput signal = Record(7, 4);
    // Hidden by its record, yet a signal input reports itself as visible.
    signal.userVisible = 0;

    CTestEngine engine;
    engine.InputsAdd({own, none, emptyRange, serial, volts, first, later, signal}, {custom, empty});
    // The engine keeps the input, so the plain pointer stays valid after the temporary handle is
    // gone.
    const auto* custom1 = dynamic_cast<const Impl::CThermocoupleI*>(Input(engine, 1).get());
    ASSERT_NE(custom1, nullptr);
    EXPECT_EQ(custom1->FallbackTypeGet(), 8);
    EXPECT_NE(dynamic_cast<const Impl::CThermocoupleJ*>(Input(engine, 2).get()), nullptr)
        << "the record before it lends it nothing";
    EXPECT_NE(dynamic_cast<const Impl::CThermocoupleN*>(Input(engine, 3).get()), nullptr);
    EXPECT_EQ(Input(engine, 4)->DefUnitsGet(), Unit::Kelvin);
    EXPECT_EQ(Input(engine, 5)->DefUnitsGet(), Unit::Volts);
    EXPECT_EQ(dynamic_cast<const Impl::CVoltMeter&>(*Input(engine, 6)).GainGet(), 1000.0);
    EXPECT_EQ(Input(engine, 6)->GetReferenceID(), 7) << "linked to a record further on";
    EXPECT_TRUE(Input(engine, 7)->IsUserVisible());
    EXPECT_EQ(Input(engine, 1)->tessel::Property::alias<AIO>::get(), "Input 1");
    EXPECT_EQ(Input(engine, 5)->UserCalibrationGet().Calibrate(3.5), 3.5);

    // An input code that the factory does not know is refused.
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { engine.InputsAdd({Record(8, 99)}); }), "Implementation");
    Node::COutput percent = ConfigSamples::Output(20, 0), negative = ConfigSamples::Output(21, 1),
                  bad = ConfigSamples::Output(22, 2);
    // The third output has a type the factory refuses. The two before it stay in the table: adding
    // outputs is not undone by a later failure.
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { engine.OutputsAdd({percent, negative, bad}); }), "Outputs");
    std::vector<xstl::handle<Orvik::IO::AOutput>> outputs;
    engine.COutput::NodeEnumerate(outputs);
    EXPECT_EQ(outputs.size(), 2u);
}

/// A file of the configuration form around `body`.
void Scrambled(const std::string& path, const std::string& body)
{
    // The four leading bytes are scrambled in place together with the body. The temporary stream
    // closes at the end of its statement, so the file is complete when the function returns.
    std::string bytes = std::string(4, '\0') + body;
    Orvik::Config::Scramble(bytes.data(), bytes.size());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(Engine, FailedInitialisationLeavesNothingAndMayBeRetried)
{
    // Two files that fail at different stages: the first with its version byte of 19, the second
    // after a version of 20, because of the ending that end(1) writes.
    Scrambled(PathOf("v19.qvc"), ConfigSamples::CBytes().u8(19).end().data);
    Scrambled(PathOf("length.qvc"), ConfigSamples::CBytes().u8(20).end(1).data);
    CManager kind7;
    // The first device is good and the second is refused, so the start fails when one device
    // already exists. That is the case in which something could be left behind.
    kind7.hardware = {Model201(0, 1, {{3, 1.0}}), ConfigSamples::Hardware(7, false, 2)};
    kind7.inputs = {Record(3, 0)};
    const std::string kind7Path = Save(kind7, "kind7.qvc");

    CHybrid engine;
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { engine.Initialize(PathOf("missing.qvc")); }), "file");
    // Caught by hand because the version found is checked as well as the text.
    try {
        engine.Initialize(PathOf("v19.qvc"));
        ADD_FAILURE() << "version 19 accepted";
    } catch (const xstl::version_conflict<float>& e) {
        EXPECT_STREQ(e.what(), "File version");
        EXPECT_EQ(e.found(), 19.0f);
    }
    EXPECT_EQ(ThrownText<xstl::bad_checksum>([&] { engine.Initialize(PathOf("length.qvc")); }), "Stream");
    EXPECT_EQ(ThrownText<xstl::io_error>([&] { engine.Initialize(kind7Path); }), kind7Path);
    CManager unknownCode = kind7;
    // Removes the hardware that cannot be made, which leaves the input code as the one reason for
    // the failure.
    unknownCode.hardware.pop_back();
    unknownCode.inputs = {Record(3, 99)};
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { engine.Initialize(Save(unknownCode, "code99.qvc")); }),
              "Implementation")
        << "the hybrid passes the factory's text on";
    // An input that would divide its voltage by a gain of 0 is refused with a
    // text naming it, which both engines pass on.
    CManager zeroGain = unknownCode;
    zeroGain.inputs = {Record(3, 0)};
    zeroGain.inputs[0].gain = 0.0;
    const std::string zeroGainPath = Save(zeroGain, "gain0.qvc");
    const std::string refused =
        "Input 3: the gain 0 cannot divide its voltage; it must be a finite number other than 0.";
    EXPECT_EQ(ThrownText<std::out_of_range>([&] { engine.Initialize(zeroGainPath); }), refused);
    {
        Orvik::Device::CInput input;
        EXPECT_EQ(ThrownText<std::out_of_range>([&] { input.Initialize(zeroGainPath); }), refused);
    }
    // The same engine has been through all the failures above and must look as if it had never
    // been started.
    EXPECT_TRUE(engine.ConnectionEnumerate().empty());
    EXPECT_TRUE(engine.CInput::ConnectionEnumerate().empty()) << "the device made before is released";
    EXPECT_FALSE(engine.Active());
    EXPECT_EQ(engine.HardwareTextGet(), "") << "no text of a document that did not start";
    engine.HardwareTextSet("before");
    // A text set before a failed start must neither be cleared nor be replaced by the text of the
    // refused document.
    EXPECT_THROW(engine.Initialize(kind7Path), xstl::io_error);
    EXPECT_EQ(engine.HardwareTextGet(), "before") << "a failed start changes nothing";
    engine.HardwareTextSet("");

    CManager good;
    good.hardware = {Model201(0, 1, {{3, 1.0}})};
    good.inputs = {Record(3, 0)};
    const std::string path = Save(good);
    // Starts the engine that has failed repeatedly, not a fresh one.
    engine.Initialize(path);
    EXPECT_TRUE(engine.Active());
    EXPECT_EQ(engine.ConnectionEnumerate().size(), 1u);
    // A second start is refused while the engine runs, and the devices of the first stay as they
    // are.
    EXPECT_EQ(ThrownText<xstl::already_init>([&] { engine.Initialize(path); }), "object is already initialized.");
    EXPECT_EQ(engine.ConnectionEnumerate().size(), 1u);
}

TEST_F(Engine, HybridTablesJoinBothHalves)
{
    CManager document;
    // This device serves inputs and outputs, so the hybrid has to list it once although both
    // halves hold it. The model 201 belongs to the input half alone.
    Node::CHardware dio = ConfigSamples::Hardware(2, false, 2);
    dio.block.text = "parallel";
    document.hardware = {dio, Model201(0, 1, {{12, 1.0}})};
    // Id 12 exists as an input and as an output; 3 is an input and 15 an output.
    document.inputs = {Record(12, 0), Record(3, 0)};
    document.outputs = {ConfigSamples::Output(12, 0), ConfigSamples::Output(15, 1)};
    CHybrid engine;
    engine.Initialize(Save(document));

    const auto devices = engine.ConnectionEnumerate();
    ASSERT_EQ(devices.size(), 2u);
    // The order is that of the hardware records, not of the ids.
    EXPECT_EQ(devices[0]->IdProperty::get(), 2);
    EXPECT_EQ(devices[1]->IdProperty::get(), 1);
    EXPECT_EQ(engine.CInput::ConnectionEnumerate().size(), 2u);
    const auto outputDevices = engine.COutput::ConnectionEnumerate();
    ASSERT_EQ(outputDevices.size(), 1u);
    EXPECT_EQ(outputDevices[0].get(), devices[0].get()) << "one object, shared";

    xstl::handle<AIO> point;
    engine.NodeGet(12, point);
    // For an id both halves know, the hybrid returns the output. The input remains reachable
    // through the input half.
    EXPECT_NE(dynamic_cast<Orvik::IO::AOutput*>(point.get()), nullptr);
    EXPECT_NE(Input(engine, 12).get(), nullptr);
    std::vector<xstl::handle<AIO>> all;
    engine.NodeEnumerate(all);
    std::vector<unsigned short> ids;
    for (const auto& p : all)
        ids.push_back(IdOf(*p));
    // Four records give three entries: sorted by id, with 12 listed once.
    EXPECT_EQ(ids, (std::vector<unsigned short>{3, 12, 15}));
    EXPECT_EQ(ThrownText<std::invalid_argument>([&] { engine.NodeGet(4, point); }), "ID");

    EXPECT_EQ(engine.HardwareTextGet(), "model 201 #1") << "the last record's";
    engine.HardwareTextSet("");
    EXPECT_EQ(engine.HardwareTextGet(), "");
}

TEST_F(Engine, OutputsSendTheirSettingToTheirDevice)
{
    // On the heap so that the test can destroy the engine while points and device live on.
    auto engine = std::make_unique<CTestEngine>();
    auto* device = new CRecordingOutput(7);
    const xstl::handle<Orvik::HAL::Device::IOutput> handle(device);
    engine->ConnectionAdd(handle);
    Node::COutput negative = ConfigSamples::Output(4, 1), percent = ConfigSamples::Output(5, 0),
                  orphan = ConfigSamples::Output(6, 0);
    negative.connection = percent.connection = 7;
    // No device has the id 8, so this output has nowhere to send its setting.
    orphan.connection = 8;
    engine->OutputsAdd({negative, percent, orphan});
    xstl::handle<Orvik::IO::AOutput> n, p, o;
    engine->COutput::NodeGet(4, n);
    engine->COutput::NodeGet(5, p);
    engine->COutput::NodeGet(6, o);

    n->Set(0.25, Unit::Percent);
    p->Set(0.5, Unit::Percent);
    // The failure reaches the caller of Set, and nothing is recorded on the device that exists.
    EXPECT_EQ(ThrownText<xstl::bad_object>([&] { o->Set(0.5, Unit::Percent); }), "bad object.");
    auto sent = device->SentGet();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].channel, 4);
    EXPECT_EQ(sent[0].units, Unit::Percent);
    // An output of type 1 sends the complement, 1 - 0.25 = 0.75; type 0 sends the setting as it
    // is.
    EXPECT_EQ(sent[0].value, 0.75) << "the inverted setting";
    EXPECT_EQ(sent[1].channel, 5);
    EXPECT_EQ(sent[1].value, 0.5);

    // Points outlive the engine: their values reach no deleted observer.
    engine.reset();
    p->Set(0.75, Unit::Percent);
    // Still the two settings from before: with the engine gone, the point takes its new value but
    // nothing carries it to the device.
    EXPECT_EQ(device->SentGet().size(), 2u);
}

TEST_F(Engine, StoreWritesEveryDeviceIntoItsOwnRecord)
{
    qvtest::CStandIn lib;
    CManager document;
    Node::CHardware model = Model201(1, 1, {{3, 0.0}, {5, 0.0}});
    model.extended = model.block.extended = true;
    model.block.analogInputs[3].secondValue = -4.5;
    model.block.parameters.assign(64, '\x11'); // not a settings image: the converter's defaults replace it
    document.hardware = {model, ConfigSamples::Hardware(2, false, 2)};
    document.inputs = {Record(3, 0), Record(5, 8, 3)};
    document.inputs[0].name = "Oven";
    document.inputs[0].userVisible = 0;
    document.inputs[0].systemCalibration =
        Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {1.0, 2.0}}});
    document.outputs = {ConfigSamples::Output(9, 1)};
    const std::string path = Save(document);
    CHybrid engine;
    engine.Initialize(path);

    // The second argument is the position of the model 201's record. It equals the number of
    // records put in front of it, which is why the expected size adds it.
    const auto compare = [&](const CManager& stored, std::size_t model201) {
        ASSERT_EQ(stored.hardware.size(), document.hardware.size() + model201);
        const Node::CHardware& m = stored.hardware[model201];
        // The document's record has 64 bytes of parameters and the stored one 180, so this
        // equality can hold only if it leaves the parameters out. Their size is checked on its own
        // below.
        EXPECT_EQ(m, document.hardware[0]);
        EXPECT_EQ(m.block.text, "model 201 #1");
        EXPECT_EQ(m.block.analogInputs.at(3).secondValue, -4.5);
        EXPECT_EQ(m.block.parameters.size(), 180u);
        EXPECT_EQ(stored.hardware[model201 + 1], document.hardware[1]);
        ASSERT_EQ(stored.inputs.size(), 2u);
        EXPECT_EQ(stored.inputs[0], document.inputs[0]);
        EXPECT_EQ(stored.inputs[0].name, "Oven");
        EXPECT_EQ(stored.inputs[0].userVisible, 0);
        EXPECT_EQ(stored.inputs[0].systemCalibration, document.inputs[0].systemCalibration);
        EXPECT_EQ(stored.outputs, document.outputs);
    };
    engine.Store(path);
    // The second call reads what the first one wrote; storing twice must change nothing more.
    engine.Store(path);
    compare(CManager(path), 0);

    // A record added in front since: each device still finds its own, the
    // new one stays as it is.
    CManager edited(path);
    // A record the running engine has no device for, with parameters that are not a settings
    // image. Store has to match by something other than position and leave these bytes alone.
    Node::CHardware foreign = ConfigSamples::Hardware(5, false, 9);
    foreign.block.parameters = {'x', 'y', 'z'};
    edited.hardware.insert(edited.hardware.begin(), foreign);
    edited.Write(path);
    engine.Store(path);
    const CManager stored(path);
    compare(stored, 1);
    EXPECT_EQ(stored.hardware[0].block.parameters, foreign.block.parameters);
}

// Saving the settings reads and writes the document outside the engines'
// locks. A lease on the document holds Store's read up (the kernel makes an
// open wait until the lease holder gives it back) while the test looks
// whether acquisition goes on and the tables can be looked at.
TEST_F(Engine, StoreDoesItsFileWorkOutsideTheEngineLocks)
{
    CManager document;
    document.hardware = {Model201(0, 1, {{3, 1.0}})};
    document.inputs = {Record(3, 0)};
    const std::string path = Save(document);
    // The kernel tells a lease holder with SIGIO, which would end the process.
    struct SigioIgnored {
        // Installed with the object and put back by its destructor, also when the test is skipped
        // halfway.
        void (*previous)(int) = std::signal(SIGIO, SIG_IGN);
        ~SigioIgnored() { std::signal(SIGIO, previous); }
    } ignored;
    {
        // Not every file system grants leases, so it is tried first. A write lease needs the file
        // to have no other open descriptor, which is why the probe is closed again before the real
        // holder opens it.
        const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool leases = probe >= 0 && ::fcntl(probe, F_SETLEASE, F_WRLCK) == 0;
        if (probe >= 0) ::close(probe);
        if (!leases) GTEST_SKIP() << "no file leases here: " << Plintho::SystemMessage(errno);
    }
    // Runs Store and, while its read waits, `progress`.
    const auto whileStoreReads = [&](Orvik::Device::IDevice& engine, const std::function<bool()>& progress) {
        // Holds the lease that makes Store's open wait. Store runs on a thread of its own, since
        // the test's thread has to stay free to look and then to release it.
        const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::fcntl(holder, F_SETLEASE, F_WRLCK), 0);
        std::thread store([&] { engine.Store(path); });
        // The lease is being broken once Store's open waits for it.
        bool waiting = false;
        const auto deadline = std::chrono::steady_clock::now() + Patience();
        // Once an open is waiting, the kernel reports the type the lease is to become instead of
        // the write lease. Without this wait the progress check could run before Store has begun
        // and prove nothing.
        while (!(waiting = ::fcntl(holder, F_GETLEASE) != F_WRLCK) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Counts as progress only if Store was really caught waiting.
        const bool progressed = waiting && progress();
        ::fcntl(holder, F_SETLEASE, F_UNLCK);
        ::close(holder);
        // Comes after the lease is given back; joining earlier would wait for a thread that is
        // itself waiting for the lease.
        store.join();
        return progressed;
    };

    {
        Orvik::Device::CInput engine;
        engine.Initialize(path);
        CValues values;
        const auto point = Input(engine, 3);
        point->attach(Orvik::IO::Aspect::Value, &values);
        // Three more values must arrive while the file is held. The 20 seconds stay below the 45
        // after which the kernel by default takes a lease away and lets the open through.
        EXPECT_TRUE(whileStoreReads(engine, [&] {
            return values.WaitFor(3, values.Count(3) + 3, std::chrono::seconds(20));
        })) << "acquisition stalled behind the store";
        point->detach(Orvik::IO::Aspect::Value, &values);
    }
    {
        CHybrid engine;
        engine.Initialize(path);
        // Joined once the store is let go, also when it held the lookup up.
        std::promise<std::size_t> found;
        std::thread lookup;
        EXPECT_TRUE(whileStoreReads(engine, [&] {
            // The lookup has its own thread because it would block on a held lock, and the test
            // could then not release the lease.
            lookup = std::thread([&] {
                std::vector<xstl::handle<AIO>> points;
                engine.NodeEnumerate(points);
                found.set_value(points.size());
            });
            auto result = found.get_future();
            // The result is fetched only once it is ready, since get would otherwise block. One
            // input means one point.
            return result.wait_for(std::chrono::seconds(20)) == std::future_status::ready && result.get() == 1u;
        })) << "the tables were locked behind the store";
        if (lookup.joinable()) lookup.join();
    }
    // Both stores rewrote the file; its inputs must still be those of the document.
    EXPECT_EQ(CManager(path).inputs, document.inputs) << "stored as before";
}

// ---- Buffers over the engine's points --------------------------------------------

/// Pops every reading of a buffer and checks each snapshot against its record.
class CSnapshots : public xstl::unary_cmd<void, Orvik::Buffer::CBuffer&> {
public:
    explicit CSnapshots(std::map<unsigned short, xstl::handle<AInput>> points) : _points(std::move(points)) {}
    void operator()(Orvik::Buffer::CBuffer& buffer) override
    {
        // Empties the buffer on each call, so readings that piled up between two announcements are
        // all checked. The lock is taken per reading, after Pop, which keeps the counts consistent
        // for the waiting test.
        while (!buffer.EOB()) {
            const auto reading = buffer.Pop();
            std::lock_guard lock(_mutex);
            ++_readings;
            for (const auto& [id, snapshot] : reading.mementos) {
                // The id is noted before the checks below, so Ids also shows inputs the map does
                // not know.
                _ids.insert(id);
                const auto found = _points.find(id);
                if (found == _points.end() || snapshot.empty()) continue;
                // The conversion uses the snapshot and not the input's present value. In kelvin it
                // must give back exactly the number stored in the record; a snapshot mixed from
                // two scans or overwritten meanwhile would not be caught by a tolerance as surely.
                const double kelvin = found->second->Get(snapshot, Unit::Kelvin).first;
                if (kelvin != snapshot.as<Orvik::Input::Implementation::Records::KelvinVolts>().kelvin) ++_mismatches;
            }
        }
        _changed.notify_all();
    }
    bool WaitFor(int readings)
    {
        std::unique_lock lock(_mutex);
        // The count runs over the object's lifetime, so a call after enough readings returns at
        // once.
        return _changed.wait_for(lock, Patience(), [&] { return _readings >= readings; });
    }
    std::set<unsigned short> Ids() const
    {
        std::lock_guard lock(_mutex);
        return _ids;
    }
    int Mismatches() const
    {
        std::lock_guard lock(_mutex);
        return _mismatches;
    }

private:
    // Constant after construction, so the callbacks read it without the lock.
    const std::map<unsigned short, xstl::handle<AInput>> _points;
    mutable std::mutex _mutex; // guards the counts and _ids
    std::condition_variable _changed;
    int _readings = 0;
    int _mismatches = 0;
    std::set<unsigned short> _ids;
};

TEST_F(Engine, BuffersSampleSnapshotsAndShutDownInOrder)
{
    Plintho::Debug::Capture debug;
    CManager document = ThermocoupleDocument(0, {3, 5, 7});
    document.inputs.push_back(Record(9, 3)); // on no channel: never a value
    auto engine = std::make_unique<CHybrid>();
    engine->Initialize(Save(document));
    // Input 9 is left out on purpose: it is watched below but is expected to stay absent from the
    // readings.
    std::map<unsigned short, xstl::handle<AInput>> points{{3, Input(*engine, 3)}, {5, Input(*engine, 5)}};
    CSnapshots snapshots(points);
    auto buffer = std::make_unique<Orvik::Buffer::CBuffer>(Plintho::System::Time::CRelativeTime(0));
    buffer->attach(Orvik::IO::Aspect::Update, &snapshots);
    for (const unsigned short id : {3, 5, 9})
        buffer->Watch(Input(*engine, id));
    ASSERT_TRUE(snapshots.WaitFor(3));
    // Input 9 is watched too, but without a value it contributes no snapshot.
    EXPECT_EQ(snapshots.Ids(), (std::set<unsigned short>{3, 5}));
    EXPECT_EQ(snapshots.Mismatches(), 0);

    // Taken apart from the outside in: observer, buffer, the test's handles, engine. The buffer
    // watches the engine's inputs and goes before the engine does; the debug lines are then
    // checked for that order.
    buffer->detach(Orvik::IO::Aspect::Update, &snapshots);
    buffer.reset();
    points.clear();
    engine.reset();
    const auto lines = debug.Lines();
    const auto shutdown =
        std::find(lines.begin(), lines.end(), "\t[CORE] *** shutting down Device::CInput::_InputThread ().");
    ASSERT_NE(shutdown, lines.end());
    // This also proves that the buffer's line exists: if it were missing, find would return the
    // end, which is not less than the position of the shutdown line.
    EXPECT_LT(std::find(lines.begin(), lines.end(), "done destructing CBuffer"), shutdown);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Engine, BufferObserversRaceWatchAndRemove)
{
    auto engine = std::make_unique<CHybrid>();
    engine->Initialize(Save(ThermocoupleDocument(0, {3, 5, 7})));
    const std::map<unsigned short, xstl::handle<AInput>> points{{3, Input(*engine, 3)}, {5, Input(*engine, 5)}};
    CSnapshots first(points), second(points);
    // Two buffers over the same inputs, so that an input has observers coming and going from both
    // while it announces.
    Orvik::Buffer::CBuffer a{Plintho::System::Time::CRelativeTime(0)}, b{Plintho::System::Time::CRelativeTime(0)};
    a.attach(Orvik::IO::Aspect::Update, &first);
    b.attach(Orvik::IO::Aspect::Update, &second);
    std::atomic<bool> done{false};
    // Watches and removes both inputs on both buffers in turn until told to stop. The yield
    // between the two calls gives the buffers a chance to take a reading.
    std::thread watcher([&] {
        while (!done)
            for (const auto& [id, point] : points)
                for (auto* buffer : {&a, &b}) {
                    buffer->Watch(point);
                    std::this_thread::yield();
                    buffer->Remove(point);
                }
    });
    // Kept in a variable instead of asserted here: leaving the test with the thread still joinable
    // would end the process. The thread is stopped and joined before the result is judged.
    const bool enough = first.WaitFor(5) && second.WaitFor(5);
    done = true;
    watcher.join();
    EXPECT_TRUE(enough);
    // However Watch and Remove fell in relation to the scans, no snapshot may differ from its
    // record.
    EXPECT_EQ(first.Mismatches() + second.Mismatches(), 0);
    a.detach(Orvik::IO::Aspect::Update, &first);
    b.detach(Orvik::IO::Aspect::Update, &second);
}

} // namespace
