/*
 * Checks how a log database is laid out, written and read back, on real SQLite files in the
 * fixture's folder. Most tests fill a LogLayout, let Created make the file and its tables, and
 * compare what the readers or plain SQL find there with literal expectations. Others damage a good
 * file with SQL, or offer paths and contents that must be refused, and check both the refusal and
 * what is left on disk. Aliases go in as one flat list, the baths first and then the channels by
 * ascending id, which is also the order of the value columns.
 */
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

#include "LogDb/Schema.h"
#include "LogDbFixture.h"
#include "qvtest/Fifo.h"
#include "qvtest/Files.h"
#include "qvtest/LogFiles.h"
#include "qvtest/ThrownText.h"

using namespace Orvik::Quorvane::Database;

namespace {

using Columns = std::vector<std::pair<std::string, std::string>>;

// Pairs of name and type in table order, so an entry's index is the column number that an alias
// row's dataColumn and the row writer count by, from 0.
Columns TableInfo(CConnection& connection, const std::string& table)
{
    Columns columns;
    for (const auto& column : connection.Columns(table))
        columns.emplace_back(column.name, column.type);
    return columns;
}

// A file that cannot be opened reads as an empty string, so a comparison with known bytes also
// notices a file that has gone.
std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SchemaTest : public LogDbFixture {
protected:
    // Creates a log file with `layout` and opens it read-write.
    CConnection Created(const LogLayout& layout, const std::vector<std::string>& aliases,
                        const std::string& name = "log.qvd")
    {
        // The file has to exist before Open, which refuses a missing one. Created hands the
        // connection back open, and it closes when the test's own variable goes out of scope.
        CConnection::FileCreate(File(name));
        CConnection connection;
        connection.Open(File(name), CConnection::Access::ReadWrite);
        SchemaCreate(connection, layout, aliases);
        return connection;
    }
};

// The channels are listed as 7 and then 3, yet "A" goes to id 3, because aliases are matched to
// the ids in ascending order. With two statistics a channel takes two columns: id 3 has columns 3
// and 4, and id 7 starts at 3 + 2 = 5.
TEST_F(SchemaTest, TwoChannelsWithoutBathsGetSingleColumnsInIdOrder)
{
    LogLayout layout;
    layout.intervalMinutes = 0.5;
    layout.channels = {{7, 1}, {3, 1}};
    layout.statisticsMask = Instantaneous | Average;
    CConnection db = Created(layout, {"A", "B"});

    EXPECT_EQ(TableInfo(db, "DataTable"), (Columns{{"iReading", "INTEGER"},
                                                   {"Time", "DATETIME"},
                                                   {"Elapsed (min)", "DOUBLE"},
                                                   {"A (°C)", "FLOAT"},
                                                   {"Avg(A) (°C)", "FLOAT"},
                                                   {"B (°C)", "FLOAT"},
                                                   {"Avg(B) (°C)", "FLOAT"}}));
    const auto rows = AliasRowsRead(db);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 3);
    EXPECT_EQ(rows[0].dataColumn, 3);
    EXPECT_EQ(rows[1].id, 7);
    EXPECT_EQ(rows[1].dataColumn, 5);
    EXPECT_EQ(TableInfo(db, "AliasTable"),
              (Columns{{"ID", "INTEGER"}, {"Alias", "VARCHAR(32)"}, {"Units", "INTEGER"}, {"iDataColumn", "INTEGER"}}));
    const LogLayout info = InfoRead(db);
    EXPECT_EQ(info.intervalMinutes, 0.5);
    EXPECT_EQ(info.mode, 0);
    // Instantaneous is 1 and Average is 2, so the stored mask is 1 | 2 = 3.
    EXPECT_EQ(info.statisticsMask, 3u);

    // Despite its name the index is a plain one on Time, not UNIQUE, so two readings may carry the
    // same time. The second Step must find no row, which shows that the schema holds no further
    // index.
    CStatement index = db.Prepare("SELECT tbl_name, sql FROM sqlite_master WHERE type = 'index';");
    ASSERT_TRUE(index.Step());
    EXPECT_EQ(index.Text(0), "DataTable");
    EXPECT_EQ(index.Text(1), "CREATE INDEX \"Primary Key\" ON DataTable(Time)");
    EXPECT_FALSE(index.Step());
    // The tables exist but hold no reading yet, and that is reported as no summary rather than as
    // an error.
    EXPECT_FALSE(DataSummaryRead(db).has_value());
}

// Baths get ids counting down from 65535, clear of the small channel ids used here, and the unit
// code 1 (°C). They take columns 3 and 4, which moves the first channel to column 5.
TEST_F(SchemaTest, RemoteControlWithTwoBathsPutsTheBathsFirstInDoubleColumns)
{
    LogLayout layout;
    layout.mode = LogLayout::RemoteControlMode;
    layout.bathCount = 2;
    layout.channels = {{4, 5}};
    CConnection db = Created(layout, {"Bath", "Bath2", "Probe 1"});

    const auto rows = AliasRowsRead(db);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::make_tuple(rows[0].id, rows[0].alias, rows[0].units, rows[0].dataColumn),
              std::make_tuple(std::uint16_t(65535), std::string("Bath"), 1, 3));
    EXPECT_EQ(std::make_tuple(rows[1].id, rows[1].alias, rows[1].units, rows[1].dataColumn),
              std::make_tuple(std::uint16_t(65534), std::string("Bath2"), 1, 4));
    EXPECT_EQ(rows[2].dataColumn, 5);
    const auto columns = TableInfo(db, "DataTable");
    // Three fixed columns, two baths and one channel with a single statistic make 3 + 2 + 1 = 6.
    // The value columns are DOUBLE here, the probe's included, where the log without baths has
    // FLOAT.
    ASSERT_EQ(columns.size(), 6u);
    EXPECT_EQ(columns[3], (std::pair<std::string, std::string>{"Bath (°C)", "DOUBLE"}));
    EXPECT_EQ(columns[4], (std::pair<std::string, std::string>{"Bath2 (°C)", "DOUBLE"}));
    EXPECT_EQ(columns[5], (std::pair<std::string, std::string>{"Probe 1 (mV)", "DOUBLE"}));
}

// Writes a layout and reads it back from the tables alone, then recomputes each column name from
// the alias row to show that writer and reader agree on which column holds which statistic.
TEST_F(SchemaTest, LayoutReadFindsEveryColumnByTheNamesItWasMadeWith)
{
    LogLayout layout;
    layout.mode = LogLayout::RemoteControlMode;
    layout.bathCount = 2;
    layout.channels = {{7, 5}, {3, 1}};
    layout.statisticsMask = Instantaneous | Average | Maximum;
    CConnection db = Created(layout, {"Bath", "Bath2", "A", "B"});

    std::string fault;
    const std::optional<StoredLayout> stored = LayoutRead(db, &fault);
    // An assertion rather than an expectation, because the lines below dereference the optional;
    // the fault text tells why the layout was refused.
    ASSERT_TRUE(stored) << fault;
    EXPECT_EQ(stored->info.mode, LogLayout::RemoteControlMode);
    EXPECT_EQ(stored->info.statisticsMask, layout.statisticsMask);
    EXPECT_TRUE(stored->info.bath);
    EXPECT_EQ(stored->info.bathCount, 2u);
    EXPECT_EQ(stored->info.channels, layout.channels);
    ASSERT_EQ(stored->rows.size(), 4u);
    // Every statistic a row has is the column the writer named for it; a bath
    // has its value alone, whatever the log records.
    int found = 0;
    for (const AliasRow& row : stored->rows) {
        // The last bit tried, 64, stands for no statistic and is not in the mask, so it must yield
        // no column for a bath or a channel.
        for (std::uint32_t bit = 1; bit <= 64; bit <<= 1) {
            const std::optional<std::int32_t> column = row.StatisticColumn(layout.statisticsMask, bit);
            const bool has = row.IsBath() ? bit == Instantaneous : (layout.statisticsMask & bit) != 0;
            ASSERT_EQ(column.has_value(), has) << row.alias << " " << bit;
            if (!column) continue;
            // Counted only for columns that exist, so that the total can be held against the
            // table's width after the loop.
            ++found;
            EXPECT_EQ(stored->columns.at(static_cast<std::size_t>(*column)).name,
                      StatisticColumnName(row.alias, row.units, bit))
                << row.alias << " " << bit;
        }
        EXPECT_FALSE(row.StatisticColumn(layout.statisticsMask, Instantaneous | Average)) << "one bit at a time";
    }
    // The two baths give 2 columns and the two channels 2 * 3 = 6, so found is 8. With the reading
    // number, the time and the elapsed minutes that makes 11, the width of the table; a column
    // that belongs to no row would break the sum.
    EXPECT_EQ(found + 3, static_cast<int>(stored->columns.size())) << "every value column is someone's";
    // The mask is split into its single bits in ascending order. The top bit, which names no
    // statistic, is kept, so a caller sees unknown bits too.
    EXPECT_EQ(StatisticBitsOf(Average | Spread | 0x80000000u), (std::vector<std::uint32_t>{2, 32, 0x80000000u}));
}

// Each case damages a fresh, valid log with one SQL statement and checks whether LayoutRead still
// accepts it. A refusal comes back as an empty optional with a fault text, not as an exception.
TEST_F(SchemaTest, LayoutReadRefusesWhatDoesNotHoldTogether)
{
    // Channels 3 and 7 with Instantaneous and Average, one bath: columns 3
    // (Bath), 4-5 (3), 6-7 (7).
    LogLayout layout;
    layout.mode = LogLayout::RemoteControlMode;
    layout.bathCount = 1;
    layout.channels = {{3, 1}, {7, 1}};
    layout.statisticsMask = Instantaneous | Average;
    struct Case {
        std::string damage;
        std::string fault; // empty: still a log
    };
    // Unit code 10 is still accepted while 11 and -1 are not. The table has 3 + 1 + 2 * 2 = 8
    // columns, numbered 0 to 7. A channel with two statistics needs its first column and the next,
    // so column 7 is too far right for input 7, which would also need column 8. A bath needs one
    // column, so input 65535 may lie at 7 but not at 8.
    const Case cases[] = {
        {"", ""},
        {"DROP TABLE AliasTable;", "The file has no AliasTable."},
        {"DROP TABLE DataTable;", "The file has no DataTable."},
        {"DELETE FROM InfoTable;", "InfoTable holds no row."},
        {"ALTER TABLE DataTable RENAME COLUMN \"Elapsed (min)\" TO Elapsed;",
         "DataTable's column 2 is not \"Elapsed (min)\"."},
        {"UPDATE AliasTable SET Units = 11 WHERE ID = 7;", "AliasTable's input 7 has the unit code 11"},
        {"UPDATE AliasTable SET Units = -1 WHERE ID = 7;", "AliasTable's input 7 has the unit code -1"},
        {"UPDATE AliasTable SET Units = 10 WHERE ID = 7;", ""},
        // On Time and Elapsed, which would be read as values.
        {"UPDATE AliasTable SET iDataColumn = 1 WHERE ID = 3;", "AliasTable's input 3 lies at column 1"},
        {"UPDATE AliasTable SET iDataColumn = 7 WHERE ID = 7;", "AliasTable's input 7 lies at column 7"},
        {"UPDATE AliasTable SET iDataColumn = 7 WHERE ID = 65535;", ""},
        {"UPDATE AliasTable SET iDataColumn = 8 WHERE ID = 65535;", "AliasTable's input 65535 lies at column 8"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own file, log0.qvd, log1.qvd and so on, because the damage is
        // permanent and FileCreate refuses a name already in use.
        CConnection db = Created(layout, {"Bath", "A", "B"}, "log" + std::to_string(n++) + ".qvd");
        if (!c.damage.empty()) db.Execute(c.damage);
        std::string fault;
        const std::optional<StoredLayout> stored = LayoutRead(db, &fault);
        EXPECT_EQ(stored.has_value(), c.fault.empty()) << c.damage << ": " << fault;
        // Only the beginning of the fault is compared, so a case may leave out the rest of the
        // message. An empty expectation compares nothing here, and the check above decides alone.
        EXPECT_EQ(fault.substr(0, c.fault.size()), c.fault) << c.damage;
    }
}

// A name is the alias, wrapped in the statistic's prefix unless the value is instantaneous,
// followed by the unit's symbol in parentheses. A unit code without a symbol gives "<invalid>" and
// still counts as understood. Only an unknown statistic bit does not, and the name then falls back
// to the bare alias with its unit.
TEST(ColumnNames, StatisticNamesAndUnitSymbols)
{
    struct Case {
        std::string alias;
        std::int32_t unit;
        std::uint32_t bit;
        std::string name;
        bool understood;
    };
    const Case cases[] = {
        {"Probe 1", 1, Instantaneous, "Probe 1 (°C)", true},
        {"Probe 1", 1, Average, "Avg(Probe 1) (°C)", true},
        {"A", 2, StandardDeviation, "Stdev(A) (°F)", true},
        {"A", 3, Maximum, "Max(A) (°K)", true},
        {"A", 8, Minimum, "Min(A) (°R)", true},
        {"Flow", 4, Spread, "Spread(Flow) (mA)", true},
        {"S", 0, Instantaneous, "S (T/F)", true},
        {"S", 6, Instantaneous, "S (Ohms)", true},
        {"S", 7, Instantaneous, "S (%)", true},
        {"S", 9, Instantaneous, "S (V)", true},
        {"S", 10, Instantaneous, "S (<invalid>)", true},
        {"S", -1, Instantaneous, "S (<invalid>)", true},
        {"S", 1, 64, "S (°C)", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so the check below fails if the function
        // leaves the flag untouched, whether true or false is wanted.
        bool understood = !c.understood;
        EXPECT_EQ(StatisticColumnName(c.alias, c.unit, c.bit, &understood), c.name);
        EXPECT_EQ(understood, c.understood) << c.name;
    }
}

TEST_F(SchemaTest, UnknownMaskBitWarnsAndKeepsTheAlias)
{
    LogLayout layout;
    layout.channels = {{1, 1}};
    layout.statisticsMask = Instantaneous | 64;
    // Done by hand instead of through Created, which passes no warning callback and would lose the
    // connection when SchemaCreate throws; the connection is needed afterwards to look for
    // leftovers.
    CConnection::FileCreate(File("log.qvd"));
    CConnection db;
    db.Open(File("log.qvd"), CConnection::Access::ReadWrite);
    std::vector<std::string> warnings;
    // Both columns would be "A (°C)": the engine refuses the duplicate and
    // nothing is left behind.
    EXPECT_THROW(SchemaCreate(db, layout, {"A"}, [&](const std::string& text) { warnings.push_back(text); }),
                 logdb_error);
    // Two columns are named but only bit 64 is unknown, so exactly one warning is expected. The
    // warning does not itself end the call: the exception comes from creating the table.
    EXPECT_EQ(warnings, std::vector<std::string>{"infoType not understood, couldn't create column name"});
    // The refusal must take the whole schema with it, not just the table with the duplicate
    // column.
    EXPECT_FALSE(db.TableExists("InfoTable"));
}

// SQLite does not enforce the length in VARCHAR(32), so the limit on an alias has to be kept by
// SchemaCreate itself. It counts characters, not bytes.
TEST_F(SchemaTest, RefusalsLeaveNothingBehind)
{
    LogLayout layout;
    layout.channels = {{1, 1}};
    // 32 characters pass (the degree sign is one character, two bytes) ...
    CConnection db = Created(layout, {std::string(31, 'x') + "°"});
    // The alias is 31 + 1 = 32 characters but 31 + 2 = 33 bytes in UTF-8, so a limit counted in
    // bytes would have refused it.
    EXPECT_EQ(AliasRowsRead(db).at(0).alias, std::string(31, 'x') + "°");
    // ... 33 do not, and no table is written.
    CConnection::FileCreate(File("long.qvd"));
    CConnection longer;
    longer.Open(File("long.qvd"), CConnection::Access::ReadWrite);
    EXPECT_THROW(SchemaCreate(longer, layout, {std::string(33, 'y')}), logdb_error);
    EXPECT_FALSE(longer.TableExists("InfoTable"));
    EXPECT_FALSE(longer.TableExists("AliasTable"));
    // A file that already has a DataTable is refused before anything is written.
    EXPECT_EQ(qvtest::ThrownText<std::invalid_argument>([&] { SchemaCreate(db, layout, {"B"}); }), "DataTable");
    // The count would be 2 if the refused call had still added its alias "B".
    EXPECT_EQ(AliasRowsRead(db).size(), 1u);
}

TEST_F(SchemaTest, FileCreateAndOpenRefuseWhatTheyMustNotTouch)
{
    // An empty path is a mistake in the call and throws std::invalid_argument with the argument's
    // name, while trouble with a file on disk throws logdb_error.
    EXPECT_EQ(qvtest::ThrownText<std::invalid_argument>([] { CConnection::FileCreate(""); }), "Path");

    // An existing file is refused and stays as it was.
    const auto existing = File("existing.qvd");
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before FileCreate meets the file.
    std::ofstream(existing, std::ios::binary) << "keep me";
    EXPECT_THROW(CConnection::FileCreate(existing), logdb_error);
    EXPECT_EQ(FileBytes(existing), "keep me");

    // Open never creates.
    CConnection connection;
    EXPECT_THROW(connection.Open(File("missing.qvd"), CConnection::Access::ReadWrite), logdb_error);
    EXPECT_FALSE(std::filesystem::exists(File("missing.qvd")));
    // After a failed Open the object is simply closed and may be used again, as the following
    // steps do with the same connection.
    EXPECT_FALSE(connection.IsOpen());

    // Random bytes are not a database: refused naming the file, unchanged.
    const auto noise = File("noise.qvd");
    const std::string bytes = qvtest::NoiseBytes();
    std::ofstream(noise, std::ios::binary) << bytes;
    for (CConnection::Access access : {CConnection::Access::ReadOnly, CConnection::Access::ReadWrite})
        EXPECT_EQ(qvtest::ThrownText<logdb_error>([&] { connection.Open(noise, access); }),
                  noise.string() + ": file is not a database");
    EXPECT_EQ(FileBytes(noise), bytes);

    // A new file is a database every reader opens, and names itself.
    CConnection::FileCreate(File("new.qvd"));
    // SQLite writes nothing to a new database until something is stored in it, so merely opening a
    // new name would leave an empty file. A size above zero shows that FileCreate had content
    // written.
    EXPECT_GT(std::filesystem::file_size(File("new.qvd")), 0u);
    connection.Open(File("new.qvd"), CConnection::Access::ReadOnly);
    // NameGet gives the resolved path, so the expectation is resolved too; the two would differ
    // from the plain path if the temporary folder were reached through a symbolic link.
    EXPECT_EQ(connection.NameGet(), std::filesystem::canonical(File("new.qvd")).string());
    EXPECT_FALSE(connection.TableExists("DataTable"));
}

// A file the connection only read is left as it was found: another program's
// database in write-ahead mode keeps its mode, its bytes and no journal.
TEST_F(SchemaTest, AFileOnlyReadIsLeftAsItWasFound)
{
    const auto foreign = File("foreign.db");
    qvtest::ForeignWriteAheadMake(foreign);
    const std::string bytes = FileBytes(foreign);
    {
        // The inner scope closes the connection before the bytes are compared. SQLite does its
        // clean-up of a write-ahead database at the last close, so a change made at that moment is
        // caught as well.
        CConnection connection;
        // Opened with write access on purpose, since only such a connection could change the
        // journal mode or fold a journal into the file.
        connection.Open(foreign, CConnection::Access::ReadWrite);
        EXPECT_FALSE(connection.TableExists("DataTable"));
    }
    // Compared inside EXPECT_TRUE, so a failure prints the short message and not two binary files.
    EXPECT_TRUE(FileBytes(foreign) == bytes) << "the file changed";
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(foreign.string() + suffix)) << suffix;
}

TEST_F(SchemaTest, APathNamesAFileNeverAUriAPipeAFolderOrADevice)
{
    // Something that is not a file is refused at once, by what it is.
    qvtest::CFifo fifo(File("pipe.qvd"));
    std::filesystem::create_directory(File("folder.qvd"));
    struct Case {
        std::filesystem::path path;
        std::string kind;
    };
    const Case cases[] = {{fifo.Path(), "a named pipe"}, {File("folder.qvd"), "a folder"}, {"/dev/null", "a device"}};
    for (const Case& c : cases) {
        for (CConnection::Access access : {CConnection::Access::ReadOnly, CConnection::Access::ReadWrite}) {
            // An ordinary open of a named pipe for reading waits until some program opens it for
            // writing. The time limit shows that the kind of the path is found out without such a
            // wait.
            const auto start = std::chrono::steady_clock::now();
            CConnection connection;
            EXPECT_EQ(qvtest::ThrownText<logdb_error>([&] { connection.Open(c.path, access); }),
                      c.path.string() + ": it is " + c.kind + ", not a file.");
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.path;
        }
    }

    // A name that begins "file:" is a file of that name, not an SQLite URI.
    struct Folder {
        // The name has to stand at the very start of the path to look like a URI, so the path must
        // be relative, and the working folder of the whole process is switched for it. The
        // destructor switches back at the end of the test body, before TearDown removes the folder
        // and before a later test relies on the old one.
        explicit Folder(const std::filesystem::path& path) : previous(std::filesystem::current_path())
        {
            std::filesystem::current_path(path);
        }
        ~Folder() { std::filesystem::current_path(previous); }
        std::filesystem::path previous;
    } inside(folder);
    CConnection::FileCreate("file:run.qvd");
    {
        CConnection connection;
        connection.Open("file:run.qvd", CConnection::Access::ReadWrite);
        connection.Execute("CREATE TABLE Marker (x INTEGER);");
    }
    // Read as a URI, "file:run.qvd" would mean the file run.qvd. The first check finds the file
    // under its full literal name and the second makes sure that the URI's file was not made.
    EXPECT_TRUE(std::filesystem::is_regular_file(File("file:run.qvd")));
    EXPECT_FALSE(std::filesystem::exists(File("run.qvd")));
    CConnection reader;
    reader.Open("file:run.qvd", CConnection::Access::ReadOnly);
    EXPECT_TRUE(reader.TableExists("Marker"));
    EXPECT_EQ(reader.NameGet(), std::filesystem::canonical(File("file:run.qvd")).string());
    // As URIs the first would open a database in memory and the second the existing file
    // read-only, so both would succeed. As plain names neither file exists, and Open must throw.
    for (const char* uri : {"file:x?mode=memory", "file:run.qvd?mode=ro"}) {
        CConnection connection;
        EXPECT_THROW(connection.Open(uri, CConnection::Access::ReadOnly), logdb_error) << uri;
    }
}

// Writes rows through CRowWriter by column number and reads them back with SQL, to show what a
// FLOAT column does to a value and what the summary draws from the rows.
TEST_F(SchemaTest, RowsAreWrittenByPositionAndSingleColumnsHoldSinglePrecision)
{
    LogLayout layout;
    layout.channels = {{3, 1}};
    layout.statisticsMask = Instantaneous | Average;
    CConnection db = Created(layout, {"A"});
    CRowWriter writer(db);
    // Three fixed columns and two statistics of one channel, so the valid column numbers are 0 to
    // 4, and 5 is refused further down.
    ASSERT_EQ(writer.ColumnCount(), 5);
    writer.RowBegin();
    writer.IntegerSet(0, 0);
    writer.TextSet(1, "2026-12-17 06:50:01");
    writer.DoubleSet(2, 0.0);
    writer.DoubleSet(3, 20.0);
    // Column 4 was not set for this row, so it is stored as NULL; the IsNull check below relies on
    // that.
    writer.RowInsert();
    writer.RowBegin();
    writer.IntegerSet(0, 1);
    // One second earlier than the first row, so that the order of writing and the order of time
    // differ.
    writer.TextSet(1, "2026-12-17 06:50:00");
    writer.DoubleSet(2, 0.1);
    writer.DoubleSet(3, 0.1);
    // Far beyond the largest single-precision number, about 3.4e38, so the value becomes infinity
    // when it is narrowed.
    writer.DoubleSet(4, 1e300);
    writer.RowInsert();
    EXPECT_THROW(writer.DoubleSet(5, 1.0), std::out_of_range);
    // A row without a time is refused, and the writer goes on.
    writer.RowBegin();
    writer.IntegerSet(0, 2);
    EXPECT_THROW(writer.RowInsert(), logdb_error);

    // Ordered by rowid to get the rows as they were written; ordering by Time would swap them.
    CStatement rows = db.Prepare("SELECT typeof(\"A (°C)\"), \"A (°C)\", \"Avg(A) (°C)\", \"Elapsed (min)\" "
                                 "FROM DataTable ORDER BY rowid;");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.Text(0), "real");
    EXPECT_TRUE(rows.IsNull(2));
    ASSERT_TRUE(rows.Step());
    // 0.1 has no exact binary form, so narrowing to single precision and widening again gives
    // about 0.100000001. The elapsed time, in a DOUBLE column, comes back as the 0.1 that was
    // written.
    EXPECT_EQ(rows.Double(1), double(0.1f));
    EXPECT_EQ(rows.Double(2), std::numeric_limits<double>::infinity());
    EXPECT_EQ(rows.Double(3), 0.1);

    const auto summary = DataSummaryRead(db);
    ASSERT_TRUE(summary.has_value());
    // Time zero is the earliest time, here that of the second row. Times in this format sort as
    // text in the order of time.
    EXPECT_EQ(summary->timeZero, "2026-12-17 06:50:00");
    // Reading 2 was refused for its missing time, so 1 remains the last reading.
    EXPECT_EQ(summary->lastReading, 1);
    EXPECT_EQ(AliasRead(db, 3), std::optional<std::string>("A"));
    EXPECT_EQ(AliasRead(db, 4), std::nullopt);
}

TEST_F(SchemaTest, AClosedLogIsOneFileInRollbackJournalMode)
{
    LogLayout layout;
    layout.channels = {{3, 1}};
    {
        CConnection db = Created(layout, {"A"});
        CStatement mode = db.Prepare("PRAGMA journal_mode;");
        ASSERT_TRUE(mode.Step());
        EXPECT_EQ(mode.Text(0), "delete") << "a single file until a writer asks for the write-ahead journal";
        // SQLite does not switch to the write-ahead journal while another statement is still
        // active, so the query has to be reset before WriteAheadBegin.
        mode.Reset();
        EXPECT_TRUE(db.WriteAheadBegin());
        ASSERT_TRUE(mode.Step());
        EXPECT_EQ(mode.Text(0), "wal");
        mode.Reset();
        db.Begin();
        EXPECT_TRUE(db.InTransaction());
        db.Commit();
        EXPECT_FALSE(db.InTransaction());
    }
    // Write-ahead mode is recorded in the database file and would outlast the connection. The
    // closing connection therefore has to turn it back, which the missing -wal and the "delete"
    // read below confirm.
    EXPECT_FALSE(std::filesystem::exists(File("log.qvd-wal")));
    CConnection reader;
    reader.Open(File("log.qvd"), CConnection::Access::ReadOnly);
    CStatement mode = reader.Prepare("PRAGMA journal_mode;");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.Text(0), "delete");
}

// Only a file in write-ahead form with no -wal beside it may lack rows: a
// running log copied alone. The log itself, with its -wal, and any finished
// log say nothing; nor does what is no database.
TEST_F(SchemaTest, ALogWithoutItsWalMayLackItsLatestRows)
{
    LogLayout layout;
    layout.channels = {{3, 1}};
    // The braces make a vector of one element, the row number as the value of the single channel,
    // and not a vector of that length.
    const auto values = [](int row) { return std::vector<std::optional<double>>{row}; };
    const auto copy = File("copy/run.qvd");
    // Of the 8 rows the last 2 are still in the -wal when the copy is taken, so the copy holds 8 -
    // 2 = 6, as counted below.
    qvtest::RunningLogCopy(File("run.qvd"), copy, layout, {"A"}, 8, 2, values);
    EXPECT_EQ(MissingRowsNote(copy), "The rows of the last seconds of the log " + copy.string() +
                                         " may be missing: its writer keeps them in " + copy.string() +
                                         "-wal until the log is finished, and that file is not beside it.");
    EXPECT_EQ(MissingRowsNote(File("run.qvd")), std::nullopt) << "finished by its writer";
    {
        CConnection reader;
        // An ordinary connection to a file in write-ahead form may create a -wal and a -shm beside
        // it. MissingRowsNote would then find a -wal and fall silent, so Look must leave none,
        // which is checked after the scope.
        reader.Open(copy, CConnection::Access::Look);
        EXPECT_EQ(RowCountRead(reader), 6) << "the copy lacks the rows in the -wal";
    }
    EXPECT_TRUE(MissingRowsNote(copy).has_value()) << "a look leaves nothing beside it";

    CConnection writer;
    writer.Open(File("run.qvd"), CConnection::Access::ReadWrite);
    ASSERT_TRUE(writer.WriteAheadBegin());
    // The writer stays open through the next check, because closing it would end write-ahead mode
    // and remove the -wal that the check depends on.
    qvtest::RowsAdd(writer, 8, 9, values);
    EXPECT_EQ(MissingRowsNote(File("run.qvd")), std::nullopt) << "being written, its -wal beside it";
    std::filesystem::create_directory(File("folder.qvd"));
    // A missing file and a folder give no note rather than an exception.
    for (const char* name : {"missing.qvd", "folder.qvd"})
        EXPECT_EQ(MissingRowsNote(File(name)), std::nullopt) << name;
}

TEST_F(SchemaTest, AnAliasStoredInCodePage1252IsReadAsUtf8)
{
    LogLayout layout;
    layout.channels = {{3, 1}};
    CConnection db = Created(layout, {"A"});
    // Another program stored "Temp°" with the degree sign as the single byte
    // 0xB0, and a euro sign as 0x80.
    CStatement update = db.Prepare("UPDATE AliasTable SET Alias = CAST(X'54656D70B080' AS TEXT);");
    update.Step();
    // 0xB0 and 0x80 are both continuation bytes in UTF-8 and stand here without a lead byte, so
    // the stored text cannot be UTF-8 and is converted from the code page.
    EXPECT_EQ(AliasRowsRead(db).at(0).alias, "Temp°€");
    EXPECT_EQ(TextFromStored("plain"), "plain");
    // The bytes C3 A9 would also be two characters in code page 1252, but they form valid UTF-8,
    // so the text is kept as it is.
    EXPECT_EQ(TextFromStored("\xC3\xA9t\xC3\xA9"), "été");
    // A quotation mark inside a quoted SQL name is written twice.
    EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
}

// A text cut to a number of characters ends between characters, never
// inside one.
TEST(TextCut, ACutEndsBetweenCharacters)
{
    // An index in characters becomes an offset in bytes. In "a€b" two characters take 1 + 3 = 4
    // bytes, and in "été" they take 2 + 1 = 3. An index past the end gives the length of the text,
    // as with "abc" and 9.
    const struct {
        std::string_view text;
        std::size_t index;
        std::size_t offset;
    } cases[] = {{"", 0, 0},    {"abc", 0, 0}, {"abc", 2, 2}, {"abc", 3, 3}, {"abc", 9, 3},
                 {"été", 1, 2}, {"été", 2, 3}, {"a€b", 2, 4}, {"€", 1, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(CharacterOffset(c.text, c.index), c.offset) << c.text << " " << c.index;
}

TEST_F(SchemaTest, TheStandInNoteIsADescriptionThatNamesAStandIn)
{
    LogLayout layout;
    layout.channels = {{3, 1}};
    CConnection db = Created(layout, {"A"});
    EXPECT_EQ(StandInNoteRead(db), "") << "a log without a description";
    InfoDescriptionWrite(db, "Written by hand.");
    EXPECT_EQ(StandInNoteRead(db), "") << "a description that names no stand-in";
    // Two descriptions joined by a blank, as for a log with two such devices; the note must come
    // back whole and not only its first sentence.
    const std::string note = StandInDescription("/opt/q/lib/quorvane/standin/libLB00201.so", 26, "Hardware 26") + " " +
                             StandInDescription("/q/libM40x.so", 4, "");
    InfoDescriptionWrite(db, note);
    EXPECT_EQ(StandInNoteRead(db), note);
    // When a name is given the id, here 26, does not appear in the text; with an empty name the id
    // takes its place.
    EXPECT_EQ(StandInDescription("/q/libM40x.so", 26, "Hardware 26"),
              "Made on the stand-in library /q/libM40x.so by the device Hardware 26, whose converter it simulates "
              "without hardware: the readings of that device are not measurements.");
    EXPECT_EQ(StandInDescription("/q/libM40x.so", 4, ""),
              "Made on the stand-in library /q/libM40x.so by the device with id 4, whose converter it simulates "
              "without hardware: the readings of that device are not measurements.");
    // A log written before the note named the device keeps its mark.
    const std::string earlier = "Made on the stand-in library /q/libM40x.so, which simulates the converter without "
                                "hardware: these readings are not measurements.";
    // This wording has a comma right after the library's path and names no device, so recognising
    // a note must not depend on the part about the device.
    InfoDescriptionWrite(db, earlier);
    EXPECT_EQ(StandInNoteRead(db), earlier);
}

} // namespace
