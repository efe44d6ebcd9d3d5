// A log written while a device of its own inputs runs on one of our stand-in
// vendor libraries names the library and the device in its InfoTable, so the
// file can never pass for a measurement; other logs keep InfoTable as it
// always was, whatever else of the process runs on a stand-in.
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Database/QuorvaneDb.h"
#include "HAL/StandInUse.h"
#include "qvtest/TempFolder.h"

using namespace Orvik::Quorvane::Database;
using Plintho::System::Time::CTime;

namespace {

// A device of the process signed on to a stand-in for the scope's life,
// delivering the inputs `inputs`.
class StandInDevice {
public:
    StandInDevice(const std::string& path, std::uint16_t id, std::vector<std::uint16_t> inputs)
    {
        Orvik::HAL::StandInUseSet(this, {path, id, "Rack " + std::to_string(id), std::move(inputs)});
    }
    ~StandInDevice() { Orvik::HAL::StandInUseSet(this, {}); }
};

class StandInLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CQuorvaneDb::InputAliasSourceSet([](std::uint16_t) { return std::optional<std::string>("Probe"); });
        CQuorvaneDb::Info info;
        info.channels = {{3, 1}}; // interval 0: every reading is a row
        CQuorvaneDb::Create(Path(), info);
    }
    void TearDown() override { CQuorvaneDb::InputAliasSourceSet({}); }

    /// Minute `minute` of the log's morning.
    static CTime At(int minute)
    {
        CTime time;
        std::tie(time.year, time.month, time.day, time.hour, time.minute) = std::tuple(2026, 3, 2, 9, minute);
        return time;
    }

    std::string Path() const { return (folder / "log.qvd").string(); }

    /// InfoTable's columns as a fresh reader sees them.
    std::vector<std::string> InfoColumns() const
    {
        CConnection reader;
        reader.Open(Path(), CConnection::Access::ReadOnly);
        std::vector<std::string> names;
        for (const auto& column : reader.Columns("InfoTable"))
            names.push_back(column.name);
        return names;
    }

    qvtest::CTempFolder folder{"qvstandin"};
};

TEST_F(StandInLogTest, ALogOnHardwareKeepsItsInfoTable)
{
    // Another device of the process on a stand-in, delivering inputs this
    // log does not record.
    const StandInDevice other("/opt/q/lib/quorvane/standin/libM40x.so", 8, {4, 7});
    CQuorvaneDb db(Path(), true);
    db.AddTimedEntry(At(0), {{3, 1.0}});
    db.Commit();
    EXPECT_EQ(db.StandInNoteGet(), "");
    EXPECT_EQ(InfoColumns(), (std::vector<std::string>{"Interval", "Mode", "InfoType"}));
}

TEST_F(StandInLogTest, ALogMadeOnAStandInNamesItAndItsDeviceAndKeepsNamingThem)
{
    const std::string first = "/opt/q/lib/quorvane/standin/libLB00201.so";
    const std::string second = "/opt/q/lib/quorvane/standin/libM40x.so";
    {
        CQuorvaneDb db(Path(), true);
        const StandInDevice elsewhere(second, 8, {7});
        db.AddTimedEntry(At(0), {{3, 1.0}}); // its own input on hardware so far
        const StandInDevice device(first, 26, {1, 3});
        db.AddTimedEntry(At(1), {{3, 2.0}});
        db.AddTimedEntry(At(2), {{3, 3.0}});
        db.Close();
    }
    EXPECT_EQ(InfoColumns(), (std::vector<std::string>{"Interval", "Mode", "InfoType", "Description"}));
    {
        CQuorvaneDb db(Path(), true); // still a valid log
        EXPECT_EQ(db.StandInNoteGet(), StandInDescription(first, 26, "Rack 26")) << "not the device of input 7";
        EXPECT_NE(db.StandInNoteGet().find("Rack 26, whose converter it simulates without hardware"),
                  std::string::npos);
        EXPECT_EQ(db.LastReadingGet(), 2);

        // Reopened and written with its input on the same stand-in and on
        // another device's: both named, each once.
        const StandInDevice same(first, 26, {1, 3});
        const StandInDevice other(second, 9, {3});
        db.AddTimedEntry(At(3), {{3, 4.0}});
        db.AddTimedEntry(At(4), {{3, 5.0}});
        EXPECT_EQ(db.StandInNoteGet(),
                  StandInDescription(first, 26, "Rack 26") + " " + StandInDescription(second, 9, "Rack 9"));
    }
}

} // namespace
