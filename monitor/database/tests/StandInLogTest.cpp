// A log written while a device runs on one of our stand-in vendor libraries
// names the library in its InfoTable, so the file can never pass for a
// measurement; other logs keep InfoTable as it always was.
#include <tuple>

#include <gtest/gtest.h>

#include "Database/QuorvaneDb.h"
#include "HAL/StandInUse.h"
#include "qvtest/TempFolder.h"

using namespace Orvik::Quorvane::Database;
using Plintho::System::Time::CTime;

namespace {

// A device of the process signed on to a stand-in for the scope's life.
class StandInDevice {
public:
    explicit StandInDevice(const std::string& path) { Orvik::HAL::StandInUseSet(this, path); }
    ~StandInDevice() { Orvik::HAL::StandInUseSet(this, std::string()); }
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
    CQuorvaneDb db(Path(), true);
    db.AddTimedEntry(At(0), {{3, 1.0}});
    db.Commit();
    EXPECT_EQ(db.StandInNoteGet(), "");
    EXPECT_EQ(InfoColumns(), (std::vector<std::string>{"Interval", "Mode", "InfoType"}));
}

TEST_F(StandInLogTest, ALogMadeOnAStandInNamesItAndKeepsNamingIt)
{
    const std::string first = "/opt/q/lib/quorvane/standin/libLB00201.so";
    const std::string second = "/opt/q/lib/quorvane/standin/libM40x.so";
    {
        CQuorvaneDb db(Path(), true);
        db.AddTimedEntry(At(0), {{3, 1.0}}); // on hardware so far
        StandInDevice device(first);
        db.AddTimedEntry(At(1), {{3, 2.0}});
        db.AddTimedEntry(At(2), {{3, 3.0}});
        db.Close();
    }
    EXPECT_EQ(InfoColumns(), (std::vector<std::string>{"Interval", "Mode", "InfoType", "Description"}));
    {
        CQuorvaneDb db(Path(), true); // still a valid log
        EXPECT_EQ(db.StandInNoteGet(), StandInDescription(first));
        EXPECT_NE(db.StandInNoteGet().find("simulates the converter without hardware"), std::string::npos);
        EXPECT_EQ(db.LastReadingGet(), 2);

        // Reopened and written on the same stand-in and on another: both
        // named, each once.
        StandInDevice same(first);
        StandInDevice other(second);
        db.AddTimedEntry(At(3), {{3, 4.0}});
        db.AddTimedEntry(At(4), {{3, 5.0}});
        EXPECT_EQ(db.StandInNoteGet(), StandInDescription(first) + " " + StandInDescription(second));
    }
}

} // namespace
