// The logging engine on the device engine without hardware: a simulated
// model 201 delivers the readings, device access loads a configuration
// written here, and the rows are read back from the log's file.
#include "Database/Experiment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Database/UserNotice.h"
#include "HAL/RecordingHost.h"
#include "Shell/Engine.h"
#include "config/Manager.h"
#include "qvtest/ConfigSamples.h"
#include "qvtest/LogCopy.h"
#include "qvtest/StandIn.h"
#include "qvtest/TempFolder.h"
#include "qvtest/ThrownText.h"
#include "qvtest/WaitUntil.h"

namespace {

using namespace Orvik::Quorvane;
using namespace Orvik::Quorvane::Database;
using Plintho::System::Time::CRelativeTime;
using Plintho::System::Time::CTime;

constexpr std::int32_t Volts = 9;

/// Boxes kept, questions kept with their answers for the test to give.
class CAnswerNotice : public IUserNotice {
public:
    struct Question {
        std::string text;
        std::string question;
        std::function<void(bool)> answer;
    };
    void MessagePost(const std::string& text) override
    {
        std::lock_guard lock(_mutex);
        _messages.push_back(text);
    }
    void QuestionPost(const std::string& text, const std::string& question, std::function<void(bool)> answer) override
    {
        std::lock_guard lock(_mutex);
        _questions.push_back({text, question, std::move(answer)});
    }
    std::size_t QuestionCount() const
    {
        std::lock_guard lock(_mutex);
        return _questions.size();
    }
    Question QuestionGet(std::size_t index) const
    {
        std::lock_guard lock(_mutex);
        return _questions.at(index);
    }
    std::vector<std::string> MessagesGet() const
    {
        std::lock_guard lock(_mutex);
        return _messages;
    }

private:
    mutable std::mutex _mutex; // guards what follows
    std::vector<std::string> _messages;
    std::vector<Question> _questions;
};

/// Holds the converter's acquisition thread before it sets up scanning
/// (it reads the offset setting first, outside the device's lock) until
/// released: a log opens meanwhile, as one the workspace opens at start may
/// on a busy machine.
class CScanSetUpHold : public Orvik::HAL::Host::CRecordingHost {
public:
    std::int32_t ProfileIntegerGet(const std::string& section, const std::string& entry,
                                   std::int32_t defaultValue) override
    {
        if (entry == Orvik::HAL::Host::Profile::OffsetValues) {
            std::unique_lock lock(_mutex);
            _held = true;
            _changed.notify_all();
            _changed.wait_for(lock, std::chrono::minutes(1), [this] { return _released; });
        }
        return CRecordingHost::ProfileIntegerGet(section, entry, defaultValue);
    }
    /// Whether the converter is held; waits (generously) for it.
    bool HeldWait()
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, std::chrono::minutes(1), [this] { return _held; });
    }
    void Release()
    {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

private:
    std::mutex _mutex; // guards what follows
    std::condition_variable _changed;
    bool _held = false;
    bool _released = false;
};

/// Releases a hold when it goes: declared after the log, it lets the
/// converter go before the log's engine waits for it to stop.
struct CHoldRelease {
    CScanSetUpHold& hold;
    ~CHoldRelease() { hold.Release(); }
};

/// Reading numbers and value cells of DataTable, read through a connection
/// of its own (the log commits first).
struct Rows {
    std::vector<std::int64_t> readings;
    std::vector<std::vector<bool>> present; // per row: which value cells hold a value
};

class ExperimentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserNoticeSet(notice);
        const std::string configuration = ConfigurationWrite();
        DeviceLoaderSet([configuration](IEngine& engine, CDeviceStatusDialog&) { engine.Initialize(configuration); });
    }
    void TearDown() override
    {
        DeviceLoaderSet({});
        UserNoticeSet(nullptr);
    }

    /// A simulated model 201 (id 1) measuring inputs 3, 5 and 7; input 9 is
    /// wired to no channel of it and never reports.
    std::string ConfigurationWrite() const
    {
        Orvik::Config::CManager document;
        Orvik::Config::Node::CHardware hardware = ConfigSamples::Hardware(0, false, 1);
        std::uint16_t channel = 0;
        for (const unsigned short key : {3, 5, 7})
            hardware.block.analogInputs[key] = {channel++, 0, 1.5 * key, 0.0};
        hardware.block.parameters = qvtest::Image(qvtest::FastSettings());
        document.hardware.push_back(hardware);
        for (const unsigned short id : {3, 5, 7, 9}) {
            Orvik::Config::Node::CInput input = ConfigSamples::Input(id, 0, 0, "Probe " + std::to_string(id));
            input.systemCalibration = Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {0.0, 1.0}}});
            document.inputs.push_back(input);
        }
        const std::string path = (folder / "plant.qvc").string();
        document.Write(path);
        return path;
    }

    /// A new log recording `ids` in volts, a row per reading unless an
    /// interval is given.
    std::string LogCreate(const std::string& name, std::int32_t mode, const std::vector<std::uint16_t>& ids,
                          const CRelativeTime& interval = CRelativeTime())
    {
        CQuorvaneDb::Info info;
        info.interval = interval;
        info.mode = mode;
        for (const std::uint16_t id : ids)
            info.channels[id] = Volts;
        const std::string path = (folder / name).string();
        CQuorvaneDb::Create(path, info);
        return path;
    }

    static std::unique_ptr<CExperiment> LogOpen(const std::string& path)
    {
        const CTime now(true);
        return std::make_unique<CExperiment>(path, "test log", now, now, false, 0, 0, 0, 0, now, now);
    }

    /// The log at the scan interval with `ids` enabled, not yet started.
    static std::unique_ptr<CExperiment> LogOpenRecording(const std::string& path, const std::vector<std::uint16_t>& ids)
    {
        auto log = LogOpen(path);
        log->ScanIntervalSet();
        for (const std::uint16_t id : ids)
            log->IOEnable(id);
        return log;
    }

    static Rows RowsRead(const std::string& path)
    {
        CConnection reader;
        reader.Open(path, CConnection::Access::ReadOnly);
        CStatement query = reader.Prepare("SELECT * FROM DataTable ORDER BY rowid;");
        Rows rows;
        while (query.Step()) {
            rows.readings.push_back(query.Integer(0));
            std::vector<bool> present;
            for (int column = 3; column < query.ColumnCount(); ++column)
                present.push_back(!query.IsNull(column));
            rows.present.push_back(present);
        }
        return rows;
    }

    static void ExpectContiguous(const std::vector<std::int64_t>& readings)
    {
        for (std::size_t i = 0; i < readings.size(); ++i)
            ASSERT_EQ(readings[i], static_cast<std::int64_t>(i));
    }

    qvtest::CTempFolder folder{"qvexperiment"};
    std::shared_ptr<CAnswerNotice> notice = std::make_shared<CAnswerNotice>();
};

TEST_F(ExperimentTest, TimedRowsFollowTheSamplingIntervalAndNumbersGoOnAcrossRestarts)
{
    const std::string path = LogCreate("timed.qvd", CExperiment::TimedMode, {3, 5});
    // The log opens before its converter has set up scanning.
    const auto hold = std::make_shared<CScanSetUpHold>();
    const Orvik::HAL::Host::CHostScope host(hold);
    auto log = LogOpen(path);
    const CHoldRelease release{*hold};
    ASSERT_TRUE(hold->HeldWait());
    const auto converters = CDeviceAccess::EngineGet()->ConnectionEnumerate();
    ASSERT_EQ(converters.size(), 1u);
    ASSERT_EQ(converters.front()->GetScanInterval(), 0.0) << "the scan interval is not known yet";
    EXPECT_FALSE(log->IsActive());
    EXPECT_EQ(log->ModeGet(), CExperiment::TimedMode);
    log->ScanIntervalSet();
    // Recorders start disabled; enabling one twice counts it once, or no
    // reading could ever be complete.
    EXPECT_FALSE(log->IOEnabled(3));
    log->IOEnable(3);
    log->IOEnable(5);
    log->IOEnable(5);
    EXPECT_EQ(log->EnabledCountGet(), 2);

    log->Start();
    log->Start(); // already active: nothing changes
    hold->Release();
    ASSERT_TRUE(qvtest::WaitUntil([&] { return log->DatabaseGet().LastReadingGet() >= 2; }));
    // The first complete reading took the converter's scan interval, known
    // by then, and switched the buffer to it.
    CRelativeTime scan;
    scan.FromDecimalSeconds(converters.front()->GetScanInterval());
    const CRelativeTime sampling = log->SamplingIntervalGet();
    EXPECT_EQ(sampling, scan);
    EXPECT_GT(sampling, CRelativeTime());
    EXPECT_LT(sampling, CRelativeTime(0, 0, 0, 1));
    EXPECT_EQ(log->BufferIntervalGet(), sampling);
    log->Stop();
    log->Stop(); // inactive: nothing changes
    const std::int32_t first = log->DatabaseGet().LastReadingGet();

    log->Start();
    ASSERT_TRUE(qvtest::WaitUntil([&] { return log->DatabaseGet().LastReadingGet() > first + 1; }));
    log->Stop();
    const Rows rows = RowsRead(path);
    ASSERT_EQ(static_cast<std::int64_t>(rows.readings.size()), log->DatabaseGet().LastReadingGet() + 1);
    ExpectContiguous(rows.readings);
    for (const auto& present : rows.present)
        EXPECT_EQ(present, (std::vector<bool>{true, true}));
    EXPECT_TRUE(notice->MessagesGet().empty());
}

TEST_F(ExperimentTest, OnlyCompleteReadingsOfConfiguredInputsAreLogged)
{
    // Input 9 never reports; input 11 is not in the configuration.
    const std::string path = LogCreate("partial.qvd", CExperiment::TimedMode, {3, 5, 9, 11});
    const std::string control = LogCreate("control.qvd", CExperiment::TimedMode, {3, 5});
    auto log = LogOpen(path);
    EXPECT_EQ(log->DatabaseGet().AliasesGet(), (std::vector<std::string>{"Probe 3", "Probe 5", "Probe 9", "Input 11"}));
    EXPECT_TRUE(log->IOLogged(9));
    EXPECT_FALSE(log->IOLogged(11));
    EXPECT_FALSE(log->IOEnabled(11));
    for (const std::uint16_t id : {3, 5, 9})
        log->IOEnable(id);
    EXPECT_EQ(qvtest::ThrownText<database_error>([&] { log->IOEnable(11); }),
              "Couldn't enable id, no field in the database");
    EXPECT_EQ(log->EnabledCountGet(), 3);

    auto reference = LogOpen(control);
    reference->IOEnable(3);
    reference->IOEnable(5);
    log->Start();
    reference->Start();
    // The same manager thread samples both buffers: by the time the control
    // log has rows, the other has seen as many readings, none complete.
    ASSERT_TRUE(qvtest::WaitUntil([&] { return reference->DatabaseGet().LastReadingGet() >= 3; }));
    log->Stop();
    EXPECT_EQ(log->DatabaseGet().LastReadingGet(), -1);

    EXPECT_EQ(qvtest::ThrownText<std::invalid_argument>(
                  [&] { CExperiment::CLogIO(&log->DatabaseGet(), xstl::handle<Orvik::IO::AIO>(), Volts, true); }),
              "IO");
}

TEST_F(ExperimentTest, DirectModeAsksWithoutWaitingAndYesDropsOnlyThatInput)
{
    // A row a second: between rows the file is free for another writer.
    const std::string path = LogCreate("direct.qvd", CExperiment::DirectMode, {3, 5}, CRelativeTime(0, 0, 0, 1));
    auto log = LogOpen(path);
    log->IOEnable(3);
    log->IOEnable(5);
    log->Start();
    ASSERT_TRUE(qvtest::WaitUntil([&] { return log->DatabaseGet().LastReadingGet() >= 1; }));

    // Another program takes DataTable away: every row fails from now on.
    CConnection other;
    other.Open(path, CConnection::Access::ReadWrite);
    other.Execute("ALTER TABLE DataTable RENAME TO Elsewhere;");
    // Each input asks once and skips its values until the answer; the input
    // thread never waits for it.
    ASSERT_TRUE(qvtest::WaitUntil([&] { return notice->QuestionCount() >= 2; }));
    other.Execute("ALTER TABLE Elsewhere RENAME TO DataTable;");
    other.Close();
    EXPECT_EQ(notice->QuestionCount(), 2u);
    const auto first = notice->QuestionGet(0);
    EXPECT_EQ(first.question, "An error occoured. Disable logging of this I/O for this session?");
    EXPECT_NE(first.text.find("DataTable"), std::string::npos) << first.text;
    first.answer(true);
    notice->QuestionGet(1).answer(false);
    const bool dropped3 = !log->IOEnabled(3);
    EXPECT_NE(dropped3, !log->IOEnabled(5)) << "exactly one input is dropped";

    // The other input goes on alone.
    const std::int32_t before = log->DatabaseGet().LastReadingGet();
    ASSERT_TRUE(qvtest::WaitUntil([&] { return log->DatabaseGet().LastReadingGet() >= before + 2; }));
    log->Stop();
    const Rows rows = RowsRead(path);
    ASSERT_GE(rows.present.size(), 2u);
    const std::vector<bool> expected = dropped3 ? std::vector<bool>{false, true} : std::vector<bool>{true, false};
    EXPECT_EQ(rows.present.back(), expected);
    EXPECT_NE(std::find(rows.present.begin(), rows.present.end(), std::vector<bool>{true, true}), rows.present.end());
}

TEST_F(ExperimentTest, StartAndStopWhileRowsAreWritten)
{
    const std::string path = LogCreate("loop.qvd", CExperiment::TimedMode, {3, 5, 7});
    auto log = LogOpenRecording(path, {3, 5, 7});
    for (int round = 0; round < 8; ++round) {
        const std::int32_t last = log->DatabaseGet().LastReadingGet();
        log->Start();
        ASSERT_TRUE(qvtest::WaitUntil([&] { return log->DatabaseGet().LastReadingGet() > last; })) << round;
        log->Stop();
        EXPECT_FALSE(log->IsActive());
    }
    const Rows rows = RowsRead(path);
    ASSERT_EQ(static_cast<std::int64_t>(rows.readings.size()), log->DatabaseGet().LastReadingGet() + 1);
    ExpectContiguous(rows.readings);

    // A log that is dropped while it runs stops first.
    log->Start();
    const auto written = static_cast<std::int32_t>(rows.readings.size());
    ASSERT_TRUE(qvtest::WaitUntil([&] { return log->DatabaseGet().LastReadingGet() >= written; }));
    log.reset();
    ExpectContiguous(RowsRead(path).readings);
}

TEST_F(ExperimentTest, AStopThatCannotFinishTheFileSaysSoOnTheDeviceStatusLog)
{
    const std::string path = LogCreate("held.qvd", CExperiment::TimedMode, {3, 5, 7});
    auto log = LogOpenRecording(path, {3, 5, 7});
    log->Start();
    CQuorvaneDb& database = log->DatabaseGet();
    ASSERT_TRUE(qvtest::WaitUntil([&] { return database.LastCommittedReadingGet() >= 0; }));
    // Another program reads from a snapshot it keeps while more rows come.
    CConnection reader;
    reader.Open(path, CConnection::Access::ReadOnly);
    reader.Begin();
    const std::size_t seen = RowsRead(path).readings.size();
    CStatement count = reader.Prepare("SELECT count(*) FROM DataTable;");
    ASSERT_TRUE(count.Step());
    count.Reset();
    ASSERT_TRUE(
        qvtest::WaitUntil([&] { return database.LastCommittedReadingGet() >= static_cast<std::int32_t>(seen) + 1; }));
    CDeviceAccess::StatusLog()->Take();
    // The stop waits the busy time for the reader in vain (about 5 s).
    log->Stop();
    const std::string status = CDeviceAccess::StatusLog()->Take();
    EXPECT_NE(status.find("could not be finished"), std::string::npos) << status;
    EXPECT_NE(status.find(path), std::string::npos) << status;

    // Once the reader lets go, the rows reach the file alone all the same.
    reader.Rollback();
    const std::int64_t rows = database.LastReadingGet() + 1;
    EXPECT_TRUE(qvtest::WaitUntil([&] { return qvtest::CopiedRows(path, folder / "copy.qvd") == rows; },
                                  std::chrono::milliseconds(30000)));
}

} // namespace

namespace {

TEST(DeviceAccessCore, WithoutALoaderNoLogIsMadeAndNothingIsHeld)
{
    qvtest::CTempFolder folder("qvnoloader");
    const std::string path = (folder / "log.qvd").string();
    CQuorvaneDb::FileCreate(path);
    const auto previous = DeviceLoaderSet({});
    const CTime now(true);
    EXPECT_EQ(qvtest::ThrownText<device_access_error>(
                  [&] { CExperiment log(path, "", now, now, false, 0, 0, 0, 0, now, now); }),
              "Error: Application must be initialized before initializing device.");
    EXPECT_EQ(CDeviceAccess::UseCount(), 0);
    EXPECT_EQ(CDeviceAccess::EngineGet(), nullptr);
    EXPECT_EQ(CDeviceAccess::StatusLog(), nullptr);
    DeviceLoaderSet(previous);
}

} // namespace
