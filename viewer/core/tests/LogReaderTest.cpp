/*
 * Tests the check, scan and load of logs against real files in a temporary folder. DatabaseCheck
 * tells whether a file can be read as a log, Scan finds its inputs and time range, and Load turns
 * a LoadRequest into values laid out series after series. Some tests compare the file before and
 * after, or load while another thread writes, since reading must neither change a log nor fail
 * because of its writer. Unit conversion is tested on its own at the end.
 */
#include <atomic>
#include <thread>

#include "ViewerFixture.h"
#include "Viewer/LogReader.h"
#include "Viewer/Units.h"
#include "qvtest/Files.h"
#include "qvtest/FolderWatch.h"
#include "qvtest/LogFiles.h"

namespace {

using namespace viewertest;
namespace V = Orvik::Quorvane::Viewer;

class LogReaderTest : public ::testing::Test {
protected:
    qvtest::CTempFolder folder{"qvviewer"};
    std::filesystem::path File(const std::string& name) const { return folder / name; }

    // Ten rows a minute apart; channel 1 holds the row number, channel 2 ten times it.
    std::filesystem::path TenRows()
    {
        const auto path = File("ten.qvd");
        LogMake(path, Layout(2, 1), {"a", "b"}, 10, [](int row) {
            return std::vector<std::optional<double>>{row, row * 10.0};
        });
        return path;
    }

    // Asks for two days from At(0), more than the ten-row logs need, and by default for every row.
    // A LoadInput pairs an input's place in the log with the unit to convert to. infoType tells
    // which statistics the log stores and mask which ones to load, so the two together decide the
    // columns read.
    static V::LoadRequest Request(const std::filesystem::path& path, std::vector<V::LoadInput> inputs,
                                  std::uint32_t mask, std::uint32_t infoType, std::int64_t n = 1)
    {
        V::LoadRequest request;
        request.path = path;
        request.inputs = std::move(inputs);
        request.mask = mask;
        request.infoType = infoType;
        request.n = n;
        request.start = LogTimeFrom(At(0));
        request.end = LogTimeFrom(At(86400 * 2));
        return request;
    }
};

TEST_F(LogReaderTest, CheckRefusesWhatIsNoReadableLog)
{
    const auto good = File("good.qvd");
    LogFromScript(good, "mixed.sql");
    EXPECT_EQ(V::DatabaseCheck(good), std::nullopt);

    // The message, then on a line of its own the file and why.
    const auto refused = [](const std::filesystem::path& path, const std::string& why) {
        return std::string(V::InvalidDatabase) + "\n" + path.string() + ": " + why;
    };
    const auto random = File("random.qvd");
    std::ofstream(random, std::ios::binary) << qvtest::NoiseBytes();
    struct Case {
        const char* name;
        std::string extra;
        std::string why;
    };
    // The script's log has five inputs: the bath with one column and four others with two each,
    // which makes nine value columns, 3 to 11. The column cases push an input past either end of
    // that span.
    const Case cases[] = {
        {"missing-table.qvd", "DROP TABLE InfoTable;", "The file has no InfoTable."},
        {"unit-42.qvd", "UPDATE AliasTable SET Units = 42 WHERE ID = 2;",
         "AliasTable's input 2 has the unit code 42, which names no unit."},
        // K1's Max would lie one past the last column.
        {"column-past-end.qvd", "UPDATE AliasTable SET iDataColumn = 11 WHERE ID = 1;",
         "AliasTable's input 1 lies at column 11, outside DataTable's value columns (3 to 11)."},
        {"bath-past-end.qvd", "UPDATE AliasTable SET iDataColumn = 12 WHERE ID = 65535;",
         "AliasTable's input 65535 lies at column 12, outside DataTable's value columns (3 to 11)."},
        // K1 on Time and Elapsed: its values would be the Time text read as numbers.
        {"column-on-time.qvd", "UPDATE AliasTable SET iDataColumn = 1 WHERE ID = 1;",
         "AliasTable's input 1 lies at column 1, outside DataTable's value columns (3 to 11)."},
        {"no-info-row.qvd", "DELETE FROM InfoTable;", "InfoTable holds no row."},
    };
    for (const Case& c : cases) {
        const auto path = File(c.name);
        // The extra SQL breaks one thing in an otherwise good log, so the message can have no
        // other cause.
        LogFromScript(path, "mixed.sql", c.extra);
        EXPECT_EQ(V::DatabaseCheck(path), refused(path, c.why)) << c.name;
    }
    EXPECT_EQ(V::DatabaseCheck(random), refused(random, "file is not a database"));
    // The reason at the end of this message is left open. The check must also not create the file,
    // as an SQLite open for writing can.
    const auto absent = V::DatabaseCheck(File("absent.qvd"));
    ASSERT_TRUE(absent.has_value());
    EXPECT_TRUE(absent->starts_with(refused(File("absent.qvd"), ""))) << *absent;
    EXPECT_FALSE(std::filesystem::exists(File("absent.qvd")));
}

// A file in write-ahead mode is decided on before anything is made beside
// it: a refused one and its folder stay as they were, and a log in that mode,
// under any name, is read as a log.
TEST_F(LogReaderTest, CheckLeavesARefusedFileAndItsFolderAsTheyWere)
{
    const auto refused = [](const std::filesystem::path& path, const std::string& why) {
        return std::string(V::InvalidDatabase) + "\n" + path.string() + ": " + why;
    };
    // Left in write-ahead mode by the last program that closed it.
    const auto writeAheadLeave = [](const std::filesystem::path& path) {
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
        // The mode is stored in the file header and outlasts the connection. Closing the last
        // connection writes back and removes the -wal, so just the file itself is left.
        EXPECT_EQ(sqlite3_exec(database, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(database);
    };
    struct Case {
        std::string name;
        bool log;
    };
    // The odd names hold characters that have a meaning in an SQLite URI: unescaped, the part
    // after ? would be read as options and %41 as the letter A, so a different file would be
    // opened or made.
    const Case cases[] = {{"foreign.db", false},
                          {"odd ?immutable=0&mode=rwc#%41.db", false},
                          {"wal.qvd", true},
                          {"odd ?mode=rwc#%41.qvd", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = File(c.name);
        if (c.log)
            LogFromScript(path, "mixed.sql");
        else
            qvtest::ForeignWriteAheadMake(path);
        writeAheadLeave(path);
        const std::string bytes = qvtest::FileContents(path.string());
        // Byte 18 of an SQLite header is the write version, 2 for write-ahead mode. On an ordinary
        // file the rest of the test would prove nothing.
        ASSERT_EQ(bytes[18], 2) << "in write-ahead mode";
        // Starts only once the file is ready, because setting the mode makes side files too. A
        // look at the folder afterwards would miss files that SQLite removes again on closing.
        qvtest::CFolderWatch watch(folder.Path());
        const std::optional<std::string> message = V::DatabaseCheck(path);
        if (c.log)
            EXPECT_EQ(message, std::nullopt);
        else
            EXPECT_EQ(message, refused(path, "The file has no DataTable."));
        EXPECT_EQ(watch.MadeGet(), std::vector<std::string>()) << "nothing made beside it, not for a moment";
        EXPECT_TRUE(qvtest::FileContents(path.string()) == bytes) << "the file changed";
    }
}

TEST_F(LogReaderTest, ScanPresetsFromTheFirstAndLastRow)
{
    const auto path = File("mixed.qvd");
    LogFromScript(path, "mixed.sql");
    const V::ScanResult scan = V::Scan(path);
    EXPECT_EQ(scan.total, 5); // every row, the last one too
    ASSERT_TRUE(scan.first && scan.last);
    EXPECT_EQ(*scan.first, (LogTime{2024, 3, 10, 12, 0, 0}));
    EXPECT_EQ(*scan.last, (LogTime{2024, 3, 11, 12, 4, 0}));
    // Noon on 10 March to 12:04 the next day is 1444 minutes; over four intervals that averages
    // 361 minutes.
    EXPECT_TRUE(scan.gaps); // 1444 / 4 intervals against 1 minute
    ASSERT_EQ(scan.inputs.size(), 5u);
    EXPECT_EQ(scan.inputs[0].id, 65535);
    EXPECT_TRUE(scan.inputs[0].IsBath());
    EXPECT_EQ(scan.inputs[2].alias, "R1");
    EXPECT_EQ(scan.inputs[2].unit, V::Rankine);
    // The bath takes column 3 alone and K1 takes 4 and 5, since infoType 10 is 2 plus 8, two
    // statistics; R1 follows at 6.
    EXPECT_EQ(scan.inputs[2].dataColumn, 6);
    EXPECT_EQ(scan.infoType, 10u);
    EXPECT_EQ(scan.mode, 2);

    const V::ScanResult even = V::Scan(TenRows());
    EXPECT_EQ(even.total, 10);
    EXPECT_FALSE(even.gaps);
}

TEST_F(LogReaderTest, ShortLogsStillListTheirInputs)
{
    // With no row or one there is no interval to compare, so no gaps are reported, yet the inputs
    // are still listed. Three inputs with two statistics need six values a row.
    for (int rows : {0, 1}) {
        const auto path = File("rows" + std::to_string(rows) + ".qvd");
        LogMake(path, Layout(3, 3), {"a", "b", "c"}, rows,
                [](int) { return std::vector<std::optional<double>>(6, 1.0); });
        const V::ScanResult scan = V::Scan(path);
        EXPECT_EQ(scan.total, rows);
        EXPECT_EQ(scan.inputs.size(), 3u) << rows;
        EXPECT_EQ(scan.infoType, 3u) << rows;
        EXPECT_FALSE(scan.gaps);
        EXPECT_EQ(scan.first.has_value(), rows == 1);
    }
}

TEST_F(LogReaderTest, EveryNthRowUpToTheLast)
{
    const auto path = TenRows();
    V::LoadProgress progress;
    // Column 3 holds the row number, so the values name the rows taken: with n 3 these are 0, 3, 6
    // and 9, four points out of ten rows.
    const V::LoadResult result = V::Load(Request(path, {{{1, "a", V::Celsius, 3}, V::Celsius}}, 1, 1, 3), progress);
    ASSERT_EQ(result.status, V::LoadResult::Status::Done);
    ASSERT_EQ(result.points, 4);
    EXPECT_EQ(result.values, (std::vector<float>{0, 3, 6, 9}));
    EXPECT_EQ(result.elapsed, (std::vector<float>{0, 3, 6, 9}));
    EXPECT_EQ(result.times[3], LogTimeFrom(At(9 * 60)));
    EXPECT_EQ(progress.PercentGet(), 100);
}

TEST_F(LogReaderTest, RangeNarrowsToTheRowsInside)
{
    const auto path = TenRows();
    struct Case {
        int start, end; // minutes
        std::vector<float> values;
    };
    // Both ends belong to the range: minutes 2 to 5 give four rows, and 0 to 0 gives the first
    // row.
    const Case cases[] = {
        {2, 5, {2, 3, 4, 5}},
        {0, 0, {0}},
        {5, 4, {}},   // start after end
        {10, 20, {}}, // start after the last row
    };
    for (const Case& c : cases) {
        V::LoadRequest request = Request(path, {{{2, "b", V::Celsius, 4}, V::Celsius}}, 1, 1);
        request.start = LogTimeFrom(At(c.start * 60));
        request.end = LogTimeFrom(At(c.end * 60));
        V::LoadProgress progress;
        const V::LoadResult result = V::Load(request, progress);
        if (c.values.empty()) {
            EXPECT_EQ(result.status, V::LoadResult::Status::NoPoints) << c.start;
            EXPECT_EQ(result.points, 0);
            continue;
        }
        ASSERT_EQ(result.status, V::LoadResult::Status::Done);
        std::vector<float> expected;
        for (float v : c.values)
            expected.push_back(v * 10);
        EXPECT_EQ(result.values, expected) << c.start;
    }
    const auto empty = File("empty.qvd");
    LogMake(empty, Layout(1, 1), {"a"}, 0, [](int) { return std::vector<std::optional<double>>{}; });
    V::LoadProgress progress;
    EXPECT_EQ(V::Load(Request(empty, {{{1, "a", V::Celsius, 3}, V::Celsius}}, 1, 1), progress).status,
              V::LoadResult::Status::NoPoints);
}

TEST_F(LogReaderTest, StatisticColumnsConversionsBathsAndNulls)
{
    const auto path = File("mixed.qvd");
    LogFromScript(path, "mixed.sql");
    const Orvik::Quorvane::Database::AliasRow bath{65535, "Bath", V::Celsius, 3}, k1{1, "K1", V::Kelvin, 4},
        r1{2, "R1", V::Rankine, 6};
    // The log keeps Average and Max. The bath's one column is its value, its
    // instantaneous statistic, so it has neither; K1 on Celsius; R1 on
    // Kelvin; only Max of each.
    V::LoadRequest request = Request(path, {{bath, V::Celsius}, {k1, V::Celsius}, {r1, V::Kelvin}}, 8, 10);
    request.start = {2024, 3, 10, 0, 0, 0};
    request.end = {2024, 3, 12, 0, 0, 0};
    V::LoadProgress progress;
    V::LoadResult result = V::Load(request, progress);
    ASSERT_EQ(result.status, V::LoadResult::Status::Done);
    ASSERT_EQ(result.series, 3);
    ASSERT_EQ(result.points, 5);
    // The values hold five points for each series in turn, so point p of series s lies at 5 * s +
    // p. K1's Max is the second stored statistic, in column 5: 301 Kelvin becomes 27.85 Celsius. A
    // NaN as MissingValue would fail the equality test.
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(result.values[static_cast<std::size_t>(p)], V::MissingValue);
        EXPECT_FLOAT_EQ(result.values[static_cast<std::size_t>(5 + p)], 301.0f + p - 273.15f);
        EXPECT_FLOAT_EQ(result.values[static_cast<std::size_t>(10 + p)], (541.0f + p) * 5.0f / 9.0f);
    }
    // Average and Max of the bath: nothing (not K1's cells).
    request.inputs = {{bath, V::Celsius}};
    // Two statistics make two series, ten values. Counting the bath's columns like K1's would put
    // its Max at column 4, where K1 begins.
    request.mask = 2 | 8;
    result = V::Load(request, progress);
    ASSERT_EQ(result.status, V::LoadResult::Status::Done);
    ASSERT_EQ(result.series, 2);
    for (int p = 0; p < 10; ++p)
        EXPECT_EQ(result.values[static_cast<std::size_t>(p)], V::MissingValue);
    // Instantaneous of the bath is its column, whatever the log records; a
    // NULL cell is missing.
    request.inputs = {{bath, V::Celsius}, {k1, V::Kelvin}};
    request.mask = 1 | 2;
    // The request now names statistics 1 and 2 for the same file, so columns 4 and 5 are read as
    // K1's Instantaneous and Average. The four series start at 0, 5, 10 and 15.
    request.infoType = 1 | 2;
    result = V::Load(request, progress);
    ASSERT_EQ(result.status, V::LoadResult::Status::Done);
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(result.values[static_cast<std::size_t>(p)], 20.0f + p);
    EXPECT_EQ(result.values[5], V::MissingValue);      // the bath's Average
    EXPECT_EQ(result.values[10 + 2], V::MissingValue); // K1's NULL cell
    EXPECT_EQ(result.values[15 + 2], 303.0f);          // K1's second statistic at iDataColumn + 1
    request.inputs = {{k1, V::Kelvin}};
    // Average is the lower of the stored bits 2 and 8, so it is read at iDataColumn itself, column
    // 4, whose third row is NULL.
    request.mask = 2;
    request.infoType = 10;
    result = V::Load(request, progress);
    EXPECT_EQ(result.values[2], V::MissingValue);
}

TEST_F(LogReaderTest, StopEndsTheLoadWithNothing)
{
    V::LoadProgress progress;
    // Set before Load begins, so the outcome does not hang on timing. A stopped load hands back no
    // partial values.
    progress.stop = true;
    const V::LoadResult result = V::Load(Request(TenRows(), {{{1, "a", V::Celsius, 3}, V::Celsius}}, 1, 1), progress);
    EXPECT_EQ(result.status, V::LoadResult::Status::Stopped);
    EXPECT_TRUE(result.values.empty());
}

TEST_F(LogReaderTest, ReadingLeavesTheFileAsItWas)
{
    const auto path = TenRows();
    const std::string before = Bytes(path);
    // The write time is kept besides the contents, because a write that puts back the same bytes
    // would show only there.
    const auto modified = std::filesystem::last_write_time(path);
    EXPECT_EQ(V::DatabaseCheck(path), std::nullopt);
    V::Scan(path);
    V::LoadProgress progress;
    EXPECT_EQ(V::Load(Request(path, {{{1, "a", V::Celsius, 3}, V::Celsius}}, 1, 1), progress).status,
              V::LoadResult::Status::Done);
    EXPECT_EQ(Bytes(path), before);
    EXPECT_EQ(std::filesystem::last_write_time(path), modified);
    EXPECT_FALSE(std::filesystem::exists(path.string() + "-journal"));
}

TEST_F(LogReaderTest, AWriterAddingRowsNeverFailsALoad)
{
    const auto path = File("growing.qvd");
    LogMake(path, Layout(1, 1), {"a"}, 200, [](int row) { return std::vector<std::optional<double>>{row}; });
    CConnection writer;
    writer.Open(path, CConnection::Access::ReadWrite);
    ASSERT_TRUE(writer.WriteAheadBegin()); // as the monitor writes a running log
    std::atomic<bool> done{false};
    // The thread holds writer and done by reference, so both must outlive it, and the main thread
    // leaves writer alone until the join. Rows go on from 200, after those made above, and the
    // upper limit bounds the file's growth.
    std::thread adding([&] {
        CRowWriter rows(writer);
        for (int i = 200; !done && i < 100000; ++i) {
            rows.RowBegin();
            rows.IntegerSet(0, i);
            rows.TextSet(1, TimeTextFormat(LogTimeFrom(At(i * 60))));
            rows.DoubleSet(2, i);
            rows.DoubleSet(3, i);
            rows.RowInsert();
        }
    });
    // The request ends two days after At(0), so a load gets at least the first 200 rows and at
    // most 2881, whatever the thread adds beyond that.
    for (int run = 0; run < 20; ++run) {
        V::LoadProgress progress;
        const V::LoadResult result = V::Load(Request(path, {{{1, "a", V::Celsius, 3}, V::Celsius}}, 1, 1), progress);
        ASSERT_EQ(result.status, V::LoadResult::Status::Done) << result.error;
        // One series gives one value a point; counting the rows and reading them at different
        // moments could break this.
        EXPECT_EQ(result.values.size(), static_cast<std::size_t>(result.points));
        EXPECT_GE(result.points, 200);
    }
    // Has to come before the join, which would otherwise wait until the thread reaches its limit
    // of 100000.
    done = true;
    adding.join();
}

// A running log whose writer went into write-ahead mode before it made the
// tables: their creation, like the rows, is still only in the -wal beside
// the file, and the file alone holds no log. The check reads the file with
// its -wal, as the scan and the load do, and the rows are there: while the
// writer runs, and in a copy of the file and its -wal alone (no -shm).
TEST_F(LogReaderTest, ARunningLogWhoseTablesAreStillInItsWalIsReadWhole)
{
    const auto path = File("running.qvd");
    CConnection::FileCreate(path);
    // The writer stays open to the end of the test, since closing the last connection would move
    // the tables from the -wal into the file.
    CConnection writer;
    writer.Open(path, CConnection::Access::ReadWrite);
    ASSERT_TRUE(writer.WriteAheadBegin());
    SchemaCreate(writer, Layout(1, 1), {"a"});
    CRowWriter rows(writer);
    writer.Begin();
    for (int i = 0; i < 3; ++i) {
        rows.RowBegin();
        rows.IntegerSet(0, i);
        rows.TextSet(1, TimeTextFormat(LogTimeFrom(At(i * 60))));
        rows.DoubleSet(2, i);
        rows.DoubleSet(3, i * 10.0);
        rows.RowInsert();
    }
    writer.Commit();
    ASSERT_EQ(Bytes(path)[18], 2) << "in write-ahead mode";
    const auto alone = File("alone.qvd");
    std::filesystem::copy_file(path, alone);
    ASSERT_EQ(V::DatabaseCheck(alone),
              std::string(V::InvalidDatabase) + "\n" + alone.string() + ": The file has no DataTable.")
        << "the tables are only in the -wal";
    const auto copied = File("copied.qvd");
    std::filesystem::copy_file(path, copied);
    // SQLite finds the -wal by the database's name plus that ending, so the copy must be renamed
    // along with the file.
    std::filesystem::copy_file(path.string() + "-wal", copied.string() + "-wal");

    for (const auto& log : {path, copied}) {
        SCOPED_TRACE(log.filename().string());
        EXPECT_EQ(V::DatabaseCheck(log), std::nullopt);
        const V::ScanResult scan = V::Scan(log);
        EXPECT_EQ(scan.total, 3);
        ASSERT_EQ(scan.inputs.size(), 1u);
        EXPECT_EQ(scan.inputs[0].alias, "a");
        V::LoadProgress progress;
        const V::LoadResult result = V::Load(Request(log, {{scan.inputs[0].Place(), V::Celsius}}, 1, 1), progress);
        ASSERT_EQ(result.status, V::LoadResult::Status::Done) << result.error;
        EXPECT_EQ(result.values, (std::vector<float>{0, 10, 20}));
    }
}

// Units of different kinds are not converted: 7 ohms stay 7 as Celsius. An unknown name gives
// Rankine, and NoUnit is not compatible even with itself. The long factor is five ninths, so 540
// Rankine become 300 Kelvin.
TEST(UnitsTest, ConversionsAndNames)
{
    EXPECT_DOUBLE_EQ(V::UnitConvert(300.0, V::Kelvin, V::Celsius), 300.0 - 273.15);
    EXPECT_DOUBLE_EQ(V::UnitConvert(540.0, V::Rankine, V::Kelvin), 540.0 * 0.5555555555555556);
    EXPECT_DOUBLE_EQ(V::UnitConvert(1.5, V::Volts, V::MilliVolts), 1500.0);
    EXPECT_DOUBLE_EQ(V::UnitConvert(212.0, V::Fahrenheit, V::Celsius), 100.0);
    EXPECT_DOUBLE_EQ(V::UnitConvert(7.0, V::Ohms, V::Celsius), 7.0);
    EXPECT_EQ(V::UnitFromName("Kelvin"), V::Kelvin);
    EXPECT_EQ(V::UnitFromName("anything"), V::Rankine);
    EXPECT_EQ(V::UnitSymbol(V::Boolean), "Bool");
    EXPECT_EQ(V::AxisTitle(V::NoUnit), "");
    EXPECT_TRUE(V::UnitsCompatible(V::Volts, V::MilliVolts));
    EXPECT_FALSE(V::UnitsCompatible(V::NoUnit, V::NoUnit));
    EXPECT_FALSE(V::UnitsCompatible(V::Ohms, V::Percent));
}

} // namespace
