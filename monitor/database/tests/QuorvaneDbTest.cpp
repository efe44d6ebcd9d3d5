#include <algorithm>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "Database/QuorvaneDb.h"
#include "Database/UserNotice.h"
#include "Plintho/Debug.h"
#include "qvtest/FileSizeLimit.h"
#include "qvtest/Files.h"
#include "qvtest/FolderWatch.h"
#include "qvtest/LogFiles.h"
#include "qvtest/StatisticsReference.h"
#include "qvtest/ThrownText.h"

using namespace Orvik::Quorvane::Database;
using Plintho::System::Time::CRelativeTime;
using Plintho::System::Time::CTime;

namespace {

class CRecordingNotice : public IUserNotice {
public:
    void MessagePost(const std::string& text) override { messages.push_back(text); }
    void QuestionPost(const std::string& text, const std::string& question, std::function<void(bool)>) override
    {
        messages.push_back(text + " / " + question);
    }
    std::vector<std::string> messages;
};

CTime At(int hour, int minute, int second, int millisecond = 0, int day = 17)
{
    CTime time;
    time.year = 2026;
    time.month = 12;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    time.millisecond = millisecond;
    return time;
}

struct Row {
    std::int64_t reading;
    std::string time;
    double elapsed;
    std::vector<std::optional<double>> cells;
};

class QuorvaneDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvdatabase-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        notice = std::make_shared<CRecordingNotice>();
        UserNoticeSet(notice);
        CQuorvaneDb::InputAliasSourceSet([](std::uint16_t id) -> std::optional<std::string> {
            if (id == 3) return "A";
            if (id == 7) return "B";
            return std::nullopt;
        });
    }
    void TearDown() override
    {
        UserNoticeSet(nullptr);
        CQuorvaneDb::InputAliasSourceSet({});
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string Path(const std::string& name = "log.qvd") const { return (folder / name).string(); }

    static CQuorvaneDb::Info TwoChannels(std::int32_t mode = 0, std::uint32_t mask = 1)
    {
        CQuorvaneDb::Info info;
        info.interval = CRelativeTime(0, 0, 1); // one minute
        info.mode = mode;
        info.channels = {{3, 1}, {7, 1}};
        info.statisticsMask = mask;
        return info;
    }

    // Every row of DataTable, read through a connection of its own.
    std::vector<Row> Rows(const std::string& path) const
    {
        CConnection reader;
        reader.Open(path, CConnection::Access::ReadOnly);
        CStatement query = reader.Prepare("SELECT * FROM DataTable ORDER BY rowid;");
        std::vector<Row> rows;
        while (query.Step()) {
            Row row{query.Integer(0), query.Text(1), query.Double(2), {}};
            for (int c = 3; c < query.ColumnCount(); ++c)
                row.cells.push_back(query.IsNull(c) ? std::nullopt : std::optional<double>(query.Double(c)));
            rows.push_back(row);
        }
        return rows;
    }

    std::filesystem::path folder;
    std::shared_ptr<CRecordingNotice> notice;
};

TEST_F(QuorvaneDbTest, TimedRowsCarryValuesAndStatisticsAndContinueAfterReopening)
{
    CQuorvaneDb::Create(Path(), TwoChannels(0, 1 | 2 | 8));
    {
        CQuorvaneDb db(Path(), true);
        db.AddTimedEntry(At(10, 0, 0, 400), {{3, 1.0}, {7, 2.0}}); // row 0
        db.AddTimedEntry(At(10, 0, 30), {{3, 3.0}});               // early: statistics only
        db.AddTimedEntry(At(10, 1, 0, 400), {{3, 5.0}});           // row 1: 7 missing, no reading of 7
        db.AddTimedEntry(At(10, 2, 0, 400), {{3, 6.0}, {7, 4.0}}); // row 2
        EXPECT_EQ(db.LastReadingGet(), 2);
        db.Close();
    }
    const auto rows = Rows(Path());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].reading, 0);
    EXPECT_EQ(rows[0].time, "2026-12-17 10:00:00");
    EXPECT_EQ(rows[0].elapsed, 0.0);
    using C = std::vector<std::optional<double>>;
    EXPECT_EQ(rows[0].cells, (C{1.0, 1.0, 1.0, 2.0, 2.0, 2.0}));
    EXPECT_EQ(rows[1].cells, (C{5.0, 4.0, 5.0, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(rows[1].elapsed, 1.0);
    EXPECT_EQ(rows[2].cells, (C{6.0, 6.0, 6.0, 4.0, 4.0, 4.0}));

    // Reopened: numbers go on, elapsed minutes from the first stored time
    // (whole seconds).
    CQuorvaneDb db(Path(), true);
    db.AddTimedEntry(At(10, 5, 0), {{3, 7.0}, {7, 8.0}});
    db.Commit();
    const auto more = Rows(Path());
    ASSERT_EQ(more.size(), 4u);
    EXPECT_EQ(more[3].reading, 3);
    EXPECT_EQ(more[3].elapsed, 5.0);
    CQuorvaneDb::Info info;
    db.InfoGet(info);
    EXPECT_EQ(info.statisticsMask, 11u);
    EXPECT_EQ(info.interval, CRelativeTime(0, 0, 1));
    EXPECT_EQ(info.channels, (std::map<std::uint16_t, std::int32_t>{{3, 1}, {7, 1}}));
    EXPECT_EQ(db.AliasesGet(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(db.AliasGet(7), "B");
    EXPECT_EQ(db.AliasGet(9), "");
}

TEST_F(QuorvaneDbTest, ClockStepsRestartTheScheduleWithoutGapOrBurst)
{
    CQuorvaneDb::Create(Path(), TwoChannels());
    CQuorvaneDb db(Path(), true);
    db.AddTimedEntry(At(2, 58, 0), {{3, 1.0}}); // row, next 2:59
    db.AddTimedEntry(At(2, 59, 0), {{3, 1.0}}); // row, next 3:00
    db.AddTimedEntry(At(2, 0, 0), {{3, 2.0}});  // clock back an hour: row at once
    db.AddTimedEntry(At(2, 0, 30), {{3, 2.0}}); // not due
    db.AddTimedEntry(At(2, 1, 0), {{3, 2.0}});  // due
    db.AddTimedEntry(At(3, 1, 0), {{3, 3.0}});  // an hour ahead: one row ...
    db.AddTimedEntry(At(3, 1, 20), {{3, 3.0}}); // ... and no burst
    db.AddTimedEntry(At(3, 2, 0), {{3, 3.0}});  // due
    db.Commit();
    std::vector<std::string> times;
    for (const Row& row : Rows(Path()))
        times.push_back(row.time);
    EXPECT_EQ(times, (std::vector<std::string>{"2026-12-17 02:58:00", "2026-12-17 02:59:00", "2026-12-17 02:00:00",
                                               "2026-12-17 02:01:00", "2026-12-17 03:01:00", "2026-12-17 03:02:00"}));
}

TEST_F(QuorvaneDbTest, DirectModeWritesOneRowPerCycle)
{
    auto info = TwoChannels(1);
    info.interval = CRelativeTime();
    CQuorvaneDb::Create(Path(), info);
    CQuorvaneDb db(Path(), true);
    db.AddDirectEntry(At(9, 0, 1), 3, 1.0);
    db.AddDirectEntry(At(9, 0, 2), 7, 2.0);
    db.AddDirectEntry(At(9, 0, 3), 3, 3.0); // a new cycle: row (1.0, 2.0) at 9:00:01
    db.AddDirectEntry(At(9, 0, 4), 3, 5.0); // another: row (3.0, -)
    db.Commit();
    const auto rows = Rows(Path());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].time, "2026-12-17 09:00:01");
    EXPECT_EQ(rows[0].cells, (std::vector<std::optional<double>>{1.0, 2.0}));
    EXPECT_EQ(rows[1].cells, (std::vector<std::optional<double>>{3.0, std::nullopt}));

    CQuorvaneDb::Create(Path("timed.qvd"), TwoChannels(0));
    CQuorvaneDb timed(Path("timed.qvd"), true);
    EXPECT_EQ(qvtest::ThrownText<database_error>([&] { timed.AddDirectEntry(At(9, 0, 0), 3, 1.0); }),
              "Bad experiment mode in AddDirectEntry()");
}

TEST_F(QuorvaneDbTest, BathsAndUnknownInputsKeepTheirPlaces)
{
    CQuorvaneDb::Info info;
    info.interval = CRelativeTime(0, 0, 1);
    info.mode = 2;
    info.bathCount = 2;
    info.channels = {{3, 1}, {12, 5}};
    CQuorvaneDb::Create(Path(), info);
    CQuorvaneDb db(Path(), true);
    EXPECT_EQ(db.AliasesGet(), (std::vector<std::string>{"Bath", "Bath2", "A", "Input 12"}));
    CQuorvaneDb::Info read;
    db.InfoGet(read);
    EXPECT_EQ(read.bathCount, 2u);
    EXPECT_EQ(read.bath, 1);
    EXPECT_EQ(read.channels, (std::map<std::uint16_t, std::int32_t>{{3, 1}, {12, 5}}));
    db.AddTimedEntry(At(8, 0, 0), {{3, 1.5}, {12, 2.5}});
    db.Commit();
    const auto rows = Rows(Path());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells, (std::vector<std::optional<double>>{std::nullopt, std::nullopt, 1.5, 2.5}));
}

TEST_F(QuorvaneDbTest, RefusalsAndDamagedFiles)
{
    EXPECT_EQ(qvtest::ThrownText<std::invalid_argument>([&] { CQuorvaneDb::Create("", TwoChannels()); }), "Path");

    // An existing file is refused and left as it was.
    {
        std::ofstream(Path("keep.qvd")) << "keep";
    }
    EXPECT_THROW(CQuorvaneDb::Create(Path("keep.qvd"), TwoChannels()), database_error);
    std::ifstream kept(Path("keep.qvd"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");

    // A missing file: an error, and nothing created.
    EXPECT_THROW(CQuorvaneDb(Path("missing.qvd"), true), database_error);
    EXPECT_FALSE(std::filesystem::exists(Path("missing.qvd")));

    // Random bytes are no database: an error naming the file, and the file
    // stays as it was.
    const std::string noise = qvtest::NoiseBytes();
    std::ofstream(Path("noise.qvd"), std::ios::binary) << noise;
    EXPECT_EQ(qvtest::ThrownText<database_error>([&] { CQuorvaneDb(Path("noise.qvd"), true); }),
              Path("noise.qvd") + ": file is not a database");
    EXPECT_EQ(qvtest::FileContents(Path("noise.qvd")), noise);

    // A database without AliasTable: the text thrown names the file and why;
    // the caller shows it, so no box of its own.
    CQuorvaneDb::FileCreate(Path("bare.qvd"));
    const std::string bare =
        std::string(CQuorvaneDb::InvalidText) + "\n" + Path("bare.qvd") + ": The file has no DataTable.";
    EXPECT_EQ(qvtest::ThrownText<database_error>([&] { CQuorvaneDb(Path("bare.qvd"), true); }), bare);
    EXPECT_EQ(notice->messages, std::vector<std::string>());

    // Another program's database in write-ahead mode is refused before
    // anything is made beside it, and left as it was found: its mode, its
    // bytes, and a folder in which no journal appeared even for a moment.
    qvtest::ForeignWriteAheadMake(Path("foreign.db"));
    const std::string foreign = qvtest::FileContents(Path("foreign.db"));
    {
        qvtest::CFolderWatch watch(folder);
        EXPECT_EQ(qvtest::ThrownText<database_error>([&] { CQuorvaneDb(Path("foreign.db"), true); }),
                  std::string(CQuorvaneDb::InvalidText) + "\n" + Path("foreign.db") + ": The file has no DataTable.");
        EXPECT_EQ(watch.MadeGet(), std::vector<std::string>());
    }
    EXPECT_TRUE(qvtest::FileContents(Path("foreign.db")) == foreign) << "the file changed";
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(Path("foreign.db") + suffix)) << suffix;

    // AliasTable placing a channel beyond DataTable's columns is refused too.
    CQuorvaneDb::Create(Path("shifted.qvd"), TwoChannels());
    {
        CConnection writer;
        writer.Open(Path("shifted.qvd"), CConnection::Access::ReadWrite);
        writer.Execute("UPDATE AliasTable SET iDataColumn = 5 WHERE ID = 7;");
    }
    EXPECT_THROW(CQuorvaneDb(Path("shifted.qvd"), true), database_error);
    // The same checks as every reader of a log makes: a unit code that names
    // no unit, a value column on Time, no InfoTable row.
    for (const char* damage : {"UPDATE AliasTable SET Units = 42 WHERE ID = 7;",
                               "UPDATE AliasTable SET iDataColumn = 1 WHERE ID = 3;", "DELETE FROM InfoTable;"}) {
        const std::string damaged = Path("damaged.qvd");
        std::filesystem::remove(damaged);
        CQuorvaneDb::Create(damaged, TwoChannels());
        {
            CConnection writer;
            writer.Open(damaged, CConnection::Access::ReadWrite);
            writer.Execute(damage);
        }
        const std::string thrown = qvtest::ThrownText<database_error>([&] { CQuorvaneDb(damaged, true); });
        EXPECT_TRUE(thrown.starts_with(std::string(CQuorvaneDb::InvalidText) + "\n" + damaged + ": "))
            << damage << ": " << thrown;
    }

    // SchemaCreate on a file that has a DataTable.
    CQuorvaneDb::Create(Path("log.qvd"), TwoChannels());
    CQuorvaneDb db(Path("log.qvd"), true);
    EXPECT_EQ(qvtest::ThrownText<std::invalid_argument>([&] { db.SchemaCreate(); }), "DataTable");

    // A closed wrapper.
    db.Close();
    EXPECT_EQ(qvtest::ThrownText<std::bad_cast>([&] { db.AliasGet(3); }), "bad cast");
    EXPECT_EQ(qvtest::ThrownText<std::bad_cast>([&] { db.AddTimedEntry(At(1, 0, 0), {}); }), "bad cast");

    // A 33-character alias: an error, and none of the files a new log makes
    // is left behind.
    CQuorvaneDb::InputAliasSourceSet([](std::uint16_t) { return std::string(33, 'x'); });
    EXPECT_THROW(CQuorvaneDb::Create(Path("long.qvd"), TwoChannels()), database_error);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(Path("long.qvd") + suffix)) << suffix;
    // A refused path keeps its files, journals included.
    {
        std::ofstream(Path("keep.qvd-wal")) << "wal";
    }
    EXPECT_THROW(CQuorvaneDb::Create(Path("keep.qvd"), TwoChannels()), database_error);
    EXPECT_TRUE(std::filesystem::exists(Path("keep.qvd")));
    EXPECT_TRUE(std::filesystem::exists(Path("keep.qvd-wal")));
}

TEST_F(QuorvaneDbTest, InputsWhoseColumnsWouldShareANameAreRefusedByTheirAlias)
{
    struct Case {
        std::string second;      // alias of input 7; input 3 is "Probe" in Celsius
        std::int32_t units;      // unit of input 7
        std::uint32_t bathCount; // remote control with baths when above 0
        std::string refused;     // the alias named, empty when the log is made
    };
    const Case cases[] = {
        {"Probe", 1, 0, "Probe"}, // the same alias and unit
        {"PROBE", 1, 0, "PROBE"}, // column names ignore case
        {"Probe", 2, 0, ""},      // another unit, other columns
        {"bath", 1, 1, "bath"},   // the bath's column
        {"Bath2", 1, 1, ""},      // no second bath
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        CQuorvaneDb::InputAliasSourceSet(
            [&](std::uint16_t id) -> std::optional<std::string> { return id == 3 ? "Probe" : c.second; });
        CQuorvaneDb::Info info = TwoChannels(c.bathCount > 0 ? 2 : 0, 1 | 2);
        info.bathCount = c.bathCount;
        info.channels[7] = c.units;
        const std::string path = Path("same.qvd");
        if (c.refused.empty()) {
            EXPECT_NO_THROW(CQuorvaneDb::Create(path, info));
        } else {
            EXPECT_EQ(qvtest::ThrownText<database_error>([&] { CQuorvaneDb::Create(path, info); }),
                      "Two inputs of the log are called \"" + c.refused +
                          "\" and are logged in the same unit, so their columns would have the same name. "
                          "Please give one of them another alias.");
            EXPECT_FALSE(std::filesystem::exists(path));
        }
        DatabaseFilesRemove(path);
    }
}

TEST_F(QuorvaneDbTest, TheCommittedReadingIsWhatAnotherReaderSees)
{
    CQuorvaneDb::Create(Path(), TwoChannels());
    CQuorvaneDb db(Path(), true);
    EXPECT_EQ(db.LastCommittedReadingGet(), -1);
    for (int minute = 0; minute < 5; ++minute) {
        db.AddTimedEntry(At(11, minute, 0), {{3, double(minute)}});
        // Rows wait in the open transaction for at most 250 ms; what is
        // reported committed is on disk, whatever the pace.
        EXPECT_EQ(static_cast<std::int32_t>(Rows(Path()).size()), db.LastCommittedReadingGet() + 1);
    }
    EXPECT_GE(db.LastCommittedReadingGet(), 0); // the first row commits at once
    db.NextEntryTimeReset();
    EXPECT_EQ(db.LastCommittedReadingGet(), 4);
    EXPECT_EQ(Rows(Path()).size(), 5u);
}

} // namespace

namespace {

TEST_F(QuorvaneDbTest, RowsCarryTheExactStatisticsOfTheReadingsBetweenThem)
{
    CQuorvaneDb::Info info = TwoChannels(0, 1 | 2 | 4 | 8 | 16 | 32);
    info.channels = {{3, 1}};
    CQuorvaneDb::Create(Path(), info);
    CQuorvaneDb db(Path(), true);
    std::mt19937_64 random(6122);
    std::normal_distribution<double> noise(25.0, 3.0);
    std::vector<double> values;
    db.AddTimedEntry(At(12, 0, 0), {{3, 1.0}}); // row 0 starts the interval
    for (int second = 1; second <= 60; ++second) {
        values.push_back(noise(random));
        db.AddTimedEntry(At(12, second / 60, second % 60), {{3, values.back()}}); // the last one writes row 1
    }
    db.Close();
    const std::vector<double> reference = qvtest::StatisticsReference(values, folder);
    ASSERT_EQ(reference.size(), 2u) << "python3 did not answer";
    const auto rows = Rows(Path());
    ASSERT_EQ(rows.size(), 2u);
    const auto& cells = rows[1].cells;
    ASSERT_EQ(cells.size(), 6u);
    ASSERT_TRUE(std::all_of(cells.begin(), cells.end(), [](const auto& cell) { return cell.has_value(); }));
    // The cells are single precision: both sides rounded to float.
    const auto single = [](double value) { return static_cast<double>(static_cast<float>(value)); };
    const double maximum = *std::max_element(values.begin(), values.end());
    const double minimum = *std::min_element(values.begin(), values.end());
    EXPECT_EQ(*cells[0], single(values.back()));
    EXPECT_NEAR(*cells[1], single(reference[0]), single(reference[0]) * 1e-6);
    EXPECT_NEAR(*cells[2], single(reference[1]), single(reference[1]) * 1e-6);
    EXPECT_EQ(*cells[3], single(maximum));
    EXPECT_EQ(*cells[4], single(minimum));
    EXPECT_EQ(*cells[5], single(maximum - minimum));
}

} // namespace

namespace {

TEST_F(QuorvaneDbTest, AFullDiskLosesOnlyTheOpenRowsAndTheLogGoesOn)
{
    CQuorvaneDb::Create(Path(), TwoChannels());
    CQuorvaneDb db(Path(), true);
    db.AddTimedEntry(At(13, 0, 0), {{3, 1.0}, {7, 1.0}}); // commits at once
    ASSERT_EQ(db.LastCommittedReadingGet(), 0);
    Plintho::Debug::Capture debug;
    int minute = 1;
    {
        // Nothing may grow any more: the rows wait in the open transaction
        // until their commit fails, and the engine may roll them back.
        std::uintmax_t size = 0;
        for (const char* suffix : {"", "-wal"})
            size = std::max(size, std::filesystem::file_size(Path() + suffix));
        qvtest::CFileSizeLimit limit(size);
        for (; minute < 200; ++minute) {
            try {
                db.AddTimedEntry(At(13 + minute / 60, minute % 60, 0), {{3, double(minute)}, {7, 2.0}});
            } catch (const database_error&) {
            }
        }
        EXPECT_THROW(db.Commit(), database_error);
        // Told once, with why, however many readings are lost.
        EXPECT_NE(db.LossGet(), "");
        ASSERT_EQ(notice->messages.size(), 1u);
        EXPECT_EQ(notice->messages[0], "Readings of the log " + Path() + " are being lost: " + db.LossGet() +
                                           ". The log goes on trying with every reading; the device-status log "
                                           "tells when it writes again.");
    }
    // Room again: the log goes on, and never commits a transaction that is gone.
    for (const int more : {0, 1, 2})
        db.AddTimedEntry(At(17, more, 0), {{3, 5.0}, {7, 5.0}});
    EXPECT_NO_THROW(db.Commit());
    EXPECT_EQ(db.LastCommittedReadingGet(), db.LastReadingGet());
    EXPECT_EQ(db.LossGet(), "");

    const auto rows = Rows(Path());
    ASSERT_GE(rows.size(), 4u);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(rows[i - 1].reading, rows[i].reading);
    EXPECT_EQ(rows.back().reading, db.LastReadingGet());
    EXPECT_EQ(rows.back().time, "2026-12-17 17:02:00");
    // The numbers missing from the file are named as lost.
    if (static_cast<std::int64_t>(rows.size()) < rows.back().reading + 1) {
        const std::string said = debug.Text();
        EXPECT_TRUE(said.find(" was lost: ") != std::string::npos || said.find(" were lost: ") != std::string::npos)
            << said;
    }
    CConnection check;
    check.Open(Path(), CConnection::Access::ReadOnly);
    CStatement integrity = check.Prepare("PRAGMA integrity_check;");
    ASSERT_TRUE(integrity.Step());
    EXPECT_EQ(integrity.Text(0), "ok");
}

} // namespace

namespace {

// A log that has run a while (it writes ahead) and then cannot grow: what it
// tells, the box and the developer lines alike, carries the system's reason,
// which tells a size limit from a full disk or a quota; one reading lost is
// one reading.
TEST_F(QuorvaneDbTest, ReadingsLostAfterTheLogRanAreToldWithTheSystemsReason)
{
    CQuorvaneDb::Create(Path(), TwoChannels());
    CQuorvaneDb db(Path(), true);
    db.AddTimedEntry(At(13, 0, 0), {{3, 1.0}, {7, 1.0}}); // commits at once
    ASSERT_EQ(db.LastCommittedReadingGet(), 0);
    ASSERT_TRUE(std::filesystem::exists(Path() + "-wal")) << "the log writes ahead";
    Plintho::Debug::Capture debug;
    {
        // No file may grow: the next commit fails.
        const qvtest::CFileSizeLimit limit(0);
        try {
            db.AddTimedEntry(At(13, 1, 0), {{3, 2.0}, {7, 2.0}});
            db.Commit();
        } catch (const database_error&) {
        }
    }
    EXPECT_EQ(db.LossGet(), "disk I/O error (File too large)");
    EXPECT_EQ(notice->messages, std::vector<std::string>{"Readings of the log " + Path() +
                                                         " are being lost: disk I/O error (File too large). The log "
                                                         "goes on trying with every reading; the device-status log "
                                                         "tells when it writes again."});
    std::vector<std::string> lost;
    for (const std::string& line : debug.Lines())
        if (line.find(" was lost: ") != std::string::npos || line.find(" were lost: ") != std::string::npos)
            lost.push_back(line);
    EXPECT_EQ(lost, std::vector<std::string>{"Reading 1 was lost: disk I/O error (File too large)"});
}

TEST_F(QuorvaneDbTest, ALogWhoseFileIsRemovedWithItsFolderSaysItsReadingsAreLost)
{
    std::filesystem::create_directory(folder / "gone");
    const std::string path = Path("gone/log.qvd");
    CQuorvaneDb::Create(path, TwoChannels());
    CQuorvaneDb db(path, true);
    db.AddTimedEntry(At(13, 0, 0), {{3, 1.0}, {7, 1.0}});
    db.Commit();
    EXPECT_EQ(db.LossGet(), "");
    std::filesystem::remove_all(folder / "gone");
    // Rows that still reach the open file reach nothing anyone finds.
    for (const int minute : {1, 2, 3}) {
        try {
            db.AddTimedEntry(At(13, minute, 0), {{3, 2.0}, {7, 2.0}});
            db.Commit();
        } catch (const database_error&) {
        }
    }
    EXPECT_NE(db.LossGet(), "");
    ASSERT_EQ(notice->messages.size(), 1u);
    EXPECT_NE(notice->messages[0].find("Readings of the log " + path + " are being lost: "), std::string::npos)
        << notice->messages[0];
}

} // namespace
