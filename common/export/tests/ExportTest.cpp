/*
 * Makes small logs in a temporary folder, exports them in each of the four formats and compares
 * what independent readers find in the result with cells computed from the same row functions that
 * filled the log. Data runs from LogMake through Export into a CTestFile, whose Commit puts the
 * bytes on disk for WorkbookRead or TextRead. Other tests check the texts and SQL statements
 * alone, drive the workbook writer directly, or export while a thread is still adding rows. Tests
 * of refusals also check that the target was not opened, so that a refused export leaves an
 * existing file alone.
 */
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "Export/ExportWriter.h"
#include "ExportFixture.h"
#include "LogDb/Error.h"
#include "qvtest/ThrownText.h"
#include "text/NumberText.h"

using namespace exporttest;

namespace {

// In the order of the layout's channels, which is also the order of the exported columns. The last
// two hold quotes, a comma, angle brackets and a closing bracket, characters that .csv, HTML and
// bracketed SQL names have to quote or escape.
const std::vector<std::string> Aliases = {"A", "Flag", "Raw", "Tank \"A\", <left>", "x]y"};

// Five channels without baths (single precision): °C, Boolean, None, °C,
// °C; instantaneous and average.
LogLayout MainLayout()
{
    LogLayout layout;
    // One second, written in minutes.
    layout.intervalMinutes = 1.0 / 60;
    // Channel number to unit code. The codes decide the unit in the headers: 1 gives °C, 0 gives
    // T/F and 10 gives <invalid>.
    layout.channels = {{1, 1}, {2, 0}, {3, 10}, {4, 1}, {5, 1}};
    layout.statisticsMask = Instantaneous | Average;
    return layout;
}

// Ten values, an instantaneous one and an average for each of the five channels, in header order.
// The averages of Raw and x]y are null in each row and that of A in odd rows; row 3 is 20.3, null,
// 1, 0.5, 3, null, -1.5, 1e-7, 103, null.
std::vector<std::optional<double>> MainRow(int i)
{
    const std::optional<double> none;
    return {20 + i / 10.0, i % 2 ? none : 20.05, double(i % 2), 0.5, double(i), none, -1.5, 1e-7, 100.0 + i, none};
}

// Time and elapsed, then two columns for each channel, so value k of MainRow stands under header k
// + 2. A change to the aliases, units or statistics of the layout has to be made here too.
const std::vector<std::string> MainHeader = {"Time",
                                             "Elapsed (min)",
                                             "A (°C)",
                                             "Avg(A) (°C)",
                                             "Flag (T/F)",
                                             "Avg(Flag) (T/F)",
                                             "Raw (<invalid>)",
                                             "Avg(Raw) (<invalid>)",
                                             "Tank \"A\", <left> (°C)",
                                             "Avg(Tank \"A\", <left>) (°C)",
                                             "x]y (°C)",
                                             "Avg(x]y) (°C)"};

// The cells the main log's row i exports as, elapsed in minutes: a workbook
// holds the double, a text file the 15 digits it holds.
std::vector<std::string> MainCells(int i, bool workbook = false)
{
    // For row 7 the elapsed cell is 0.11666666666666667 in a workbook and 0.116666666666667 in a
    // text file.
    std::vector<std::string> cells = {TimeTextFormat(LogTimeFrom(At(i))),
                                      workbook ? Shortest(i / 60.0) : Orvik::Text::DoubleText(i / 60.0)};
    // The channel columns are single precision, so each value goes through float before it is
    // printed, as it did when it was stored. A null becomes an empty cell, not a zero.
    for (const auto& value : MainRow(i))
        cells.push_back(value ? Shortest(static_cast<float>(*value)) : std::string());
    return cells;
}

class ExportTest : public ::testing::Test {
protected:
    // Each test gets a fresh log of 23 readings one second apart, from 12:00:00 to 12:00:22, so a
    // test may change it without touching another.
    void SetUp() override { LogMake(log, MainLayout(), Aliases, 23, MainRow); }

    // Options that take in the whole log, with both statistics and elapsed in minutes; a test then
    // narrows what it is about. The path is taken as lying in the temporary folder.
    ExportOptions Options(std::int32_t format, const std::string& path) const
    {
        std::vector<std::string> channels = Aliases;
        channels.push_back("Ghost"); // not in AliasTable: adds nothing
        return ExportOptions(format, (folder / path).string(), "Run 4", true, ExportOptions::Minutes, At(0), At(22),
                             channels, Instantaneous | Average);
    }

    // Exports into a file of the folder and reads it back: Python's readers
    // for .csv and HTML (without the caption row), libfreexl for workbooks.
    Table ExportRead(const ExportOptions& options) { return ExportRead(options, log); }
    // The file is read from its own target, not from the path in the options, because a .csv
    // export chooses its file name from the table.
    Table ExportRead(const ExportOptions& options, const std::filesystem::path& source)
    {
        CTestFile file;
        Export(options, source, file);
        EXPECT_TRUE(file.committed);
        if (options.format == ExportOptions::Excel95 || options.format == ExportOptions::Excel97)
            return WorkbookRead(file.target).cells;
        Table table = TextRead(file.target, options.format == ExportOptions::Html);
        // The caption goes, so that row 0 is the header in all formats and tests can index rows
        // alike. An empty table means the reader refused the file, and there is nothing to erase.
        if (options.format == ExportOptions::Html && !table.empty()) table.erase(table.begin());
        return table;
    }

    // Must stay above the log's path, which is built from it: members are initialised in the order
    // of their declaration.
    qvtest::CTempFolder folder{"qvexport"};
    std::filesystem::path log = folder / "log.qvd";
};

// ---- Texts ---------------------------------------------------------------------

TEST(ExportTexts, NamesFormatsAndTargets)
{
    CDebugCapture debug;
    EXPECT_EQ(ElapsedName(0), "Elapsed (days)");
    EXPECT_EQ(ElapsedName(1), "Elapsed (hr)");
    EXPECT_EQ(ElapsedName(2), "Elapsed (min)");
    EXPECT_EQ(ElapsedName(3), "Elapsed (s)");
    // Units 0 to 3 are accepted without a debug line. Unit 4 does not throw: the name stops after
    // its opening parenthesis and a warning is logged, unlike the format functions below, which
    // throw for a bad format.
    EXPECT_EQ(debug.text, "");
    EXPECT_EQ(ElapsedName(4), "Elapsed (");
    EXPECT_EQ(debug.text, "\n** Warning: invalid time unit in ElapsedName() ** \n");

    EXPECT_EQ(FormatDescription(0), "Microsoft Excel 95 (5.0-7.0) Spreadsheet Files (*.xls)");
    EXPECT_EQ(FormatDescription(1), "Microsoft Excel 97-2000 Spreadsheet Files (*.xls)");
    EXPECT_EQ(FormatDescription(2), "HTML Documents (*.html;*.htm)");
    EXPECT_EQ(FormatDescription(3), "Text Files (*.txt;*.csv;*.tab;*.asc)");
    EXPECT_EQ(FormatPattern(0) + FormatPattern(1) + FormatPattern(2) + FormatPattern(3), "*.xls*.xls*.html*.txt");
    // The values just outside the range 0 to 3 on either side.
    for (int bad : {-1, 4}) {
        EXPECT_EQ(qvtest::ThrownText<std::invalid_argument>([&] { FormatDescription(bad); }), "Format");
        EXPECT_EQ(qvtest::ThrownText<std::invalid_argument>([&] { FormatPattern(bad); }), "Format");
    }

    struct Case {
        std::int32_t format;
        std::string path, table, target, file;
    };
    // A workbook's statement names the whole path, while .csv and HTML name the folder and the
    // file apart. For .csv the file name given in the path is dropped and the table names the
    // file; a path without a folder counts as ".".
    const Case cases[] = {
        {3, "/data/any.txt", "Run_4", "INTO [Run_4#csv] IN \"/data/\" \"Text;\" ", "/data/Run_4.csv"},
        {2, "/d/a.html", "t", "INTO [a.html] IN \"/d/\" [\"HTML Export;\"] ", "/d/a.html"},
        {0, "/w/b.xls", "S", "INTO [S] IN \"/w/b.xls\" \"Excel 5.0;\" ", "/w/b.xls"},
        {1, "/w/b.xls", "S", "INTO [S] IN \"/w/b.xls\" \"Excel 8.0;\" ", "/w/b.xls"},
        {3, "plain", "T", "INTO [T#csv] IN \".\" \"Text;\" ", "./T.csv"},
        // The file name is made from the table: no path reaches it.
        {3, "/data/", "../x", "INTO [../x#csv] IN \"/data/\" \"Text;\" ", "/data/___x.csv"},
    };
    for (const Case& c : cases) {
        ExportOptions options;
        options.format = c.format;
        options.path = c.path;
        options.table = c.table;
        EXPECT_EQ(SQLTarget(options), c.target);
        EXPECT_EQ(ExportTarget(options).string(), c.file);
    }
    // The capture still holds the warning from ElapsedName, and the comparison below is with the
    // whole text.
    debug.text.clear();
    ExportOptions bad;
    bad.format = 9;
    // An unknown format does not throw here: the text ends where the format would have decided how
    // to go on, and a debug line tells of it.
    EXPECT_EQ(SQLTarget(bad), "INTO [");
    EXPECT_EQ(debug.text, "\n** Unexpected default taken in SQLTarget ** \n");

    struct Name {
        std::string in, out;
    };
    // Characters are counted and replaced, not bytes: é takes two bytes in UTF-8 but gives one
    // underscore. The cut comes at 32 characters, so of 31 letters and two é one underscore
    // remains. An empty name stays empty.
    const Name names[] = {{"Run 4", "Run_4"},
                          {"Température °C", "Temp_rature__C"},
                          {std::string(40, 'x'), std::string(32, 'x')},
                          {std::string(31, 'a') + "éé", std::string(31, 'a') + "_"},
                          {"", ""}};
    for (const Name& n : names)
        EXPECT_EQ(TableNameMake(n.in), n.out) << n.in;
}

TEST(ExportTexts, TheLocationTakesTheExtensionOfItsFormat)
{
    // The first extension of a list is the one LocationForFormat adds for workbooks and HTML; the
    // others are accepted as typed. Text is the exception, as its location ends in .csv although
    // its list begins with txt.
    EXPECT_EQ(FormatExtensions(ExportOptions::Excel95), std::vector<std::string>{"xls"});
    EXPECT_EQ(FormatExtensions(ExportOptions::Excel97), std::vector<std::string>{"xls"});
    EXPECT_EQ(FormatExtensions(ExportOptions::Html), (std::vector<std::string>{"html", "htm"}));
    EXPECT_EQ(FormatExtensions(ExportOptions::Text), (std::vector<std::string>{"txt", "csv", "tab", "asc"}));
    EXPECT_EQ(qvtest::ThrownText<std::invalid_argument>([] { FormatExtensions(4); }), "Format");

    struct Case {
        std::int32_t format;
        std::string typed, shown;
        // The default serves the cases that leave the table out; the last case passes an empty one
        // on purpose.
        std::string table = "Run_4";
    };
    // An extension that belongs to another export format is replaced, so run.csv becomes run.html.
    // An unknown one is taken as part of the name, so run.2024 becomes run.2024.html. Case does
    // not matter in the comparison, and an accepted extension keeps its spelling.
    const Case cases[] = {
        {ExportOptions::Html, "/d/demo95.xls", "/d/demo95.html"},
        {ExportOptions::Html, "/d/page.htm", "/d/page.htm"},
        {ExportOptions::Html, "/d/page.HTML", "/d/page.HTML"},
        {ExportOptions::Html, "/d/run.csv", "/d/run.html"},
        {ExportOptions::Html, "/d/run.2024", "/d/run.2024.html"},
        {ExportOptions::Html, "page", "page.html"},
        {ExportOptions::Excel97, "/d/page.html", "/d/page.xls"},
        {ExportOptions::Excel97, "/d/Book.XLS", "/d/Book.XLS"},
        {ExportOptions::Excel95, "/d/notes.txt", "/d/notes.xls"},
        {ExportOptions::Excel95, "/d/book", "/d/book.xls"},
        {ExportOptions::Excel95, "/d.x/book", "/d.x/book.xls"}, // a point in the folder is no extension
        {ExportOptions::Excel95, "/d/.xls", "/d/.xls.xls"},     // a hidden file's name
        {ExportOptions::Excel95, "/d/book.", "/d/book.xls"},
        // A folder has no file name to change.
        {ExportOptions::Excel97, "/d/", "/d/"},
        {ExportOptions::Html, "", ""},
        // A .csv export names its own file after the table, in the folder
        // typed: the location shows that file.
        {ExportOptions::Text, "/d/demo95.xls", "/d/Run_4.csv"},
        {ExportOptions::Text, "/d/", "/d/Run_4.csv"},
        {ExportOptions::Text, "vtext.csv", "Run_4.csv"},
        {ExportOptions::Text, "/d.x/t.html", "/d.x/Run_4.csv"},
        {ExportOptions::Text, "/d/Run_4.csv", "/d/Run_4.csv"},
        // Without a location or a table there is no file to show.
        {ExportOptions::Text, "", ""},
        {ExportOptions::Text, "/d/typed.txt", "/d/typed.txt", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocationForFormat(c.typed, c.format, c.table), c.shown) << c.format << " " << c.typed;
}

TEST(ExportTexts, StatementAsShown)
{
    // B and Gone are not among the channels asked for below and must add no column. Bath is asked
    // for with both statistics and still gives one column.
    const std::vector<AliasRow> aliases = {{1, "A", 1, 3}, {2, "B", 1, 5}, {BathId, "Bath", 1, 3}, {4, "Gone", 1, 7}};
    using namespace std::chrono;
    // Noon on 1 January 2024 is day number 45292.5, counted from 30 December 1899; six hours later
    // is a quarter of a day more, 45292.75. These are the two bounds in the expected statement.
    const local_seconds noon = local_days{year(2024) / 1 / 1} + hours(12);
    ExportOptions options(1, "/d/x.xls", "S", true, ExportOptions::Hours, noon, noon + hours(6), {"A", "Bath"},
                          Instantaneous | Average);
    // Every 5th reading shows in the statement as iReading / 5 = Int(iReading / 5), which holds
    // for 0, 5, 10 and so on.
    options.everyNth = true;
    options.n = 5;
    CDebugCapture debug;
    const std::string statement = ExportStatement(options, aliases);
    EXPECT_EQ(statement, "SELECT Time, [Elapsed (min)] AS [Elapsed (hr)], [A (°C)], [Avg(A) (°C)], [Bath (°C)] "
                         "INTO [S] IN \"/d/x.xls\" \"Excel 8.0;\" FROM DataTable WHERE iReading / 5 = "
                         "Int(iReading / 5) AND CDbl(Time) >= 45292.500000000000000 AND CDbl(Time) <= "
                         "45292.750000000000000 ORDER BY [Elapsed (hr)];");
    // Building the statement also logs its column list, once and with nothing else, so the whole
    // captured text is compared.
    EXPECT_EQ(debug.text, "Time, [Elapsed (min)] AS [Elapsed (hr)], [A (°C)], [Avg(A) (°C)], [Bath (°C)]\n");

    struct Order {
        bool elapsed;
        std::int32_t unit;
        ExportProgram program;
        std::string columns, ending;
    };
    // The ORDER BY text depends on the unit and the program and is checked to the character: days
    // use the renamed column, seconds the stored minutes, the viewer Time. Without elapsed the
    // monitor's text ends without a semicolon.
    const Order orders[] = {
        {true, ExportOptions::Minutes, ExportProgram::Monitor, "Time, [Elapsed (min)]", "ORDER BY [Elapsed (min)];"},
        {true, ExportOptions::Seconds, ExportProgram::Monitor, "Time, [Elapsed (min)] AS [Elapsed (s)]",
         "ORDER BY [Elapsed (min)];"},
        {true, ExportOptions::Days, ExportProgram::Monitor, "Time, [Elapsed (min)] AS [Elapsed (days)]",
         "ORDER BY [Elapsed (days)];"},
        {false, ExportOptions::Hours, ExportProgram::Monitor, "Time", "ORDER BY Time"},
        {true, ExportOptions::Hours, ExportProgram::Viewer, "Time, [Elapsed (min)] AS [Elapsed (hr)]",
         "ORDER BY Time;"},
    };
    for (const Order& o : orders) {
        // No channels are asked for, so the columns are Time and elapsed alone, and with equal
        // start and end both bounds read 45292.5.
        ExportOptions plain(3, "/d/", "T", o.elapsed, o.unit, noon, noon, {}, Instantaneous);
        plain.program = o.program;
        EXPECT_EQ(ExportColumns(plain, aliases), o.columns);
        const std::string where = ExportWhere(plain);
        EXPECT_EQ(where,
                  "WHERE CDbl(Time) >= 45292.500000000000000 AND CDbl(Time) <= 45292.500000000000000 " + o.ending);
    }
    // Before day zero the whole days are negative while the time of day still counts away from
    // zero: 29 December 1899 is day -1, and 6:00 makes it -1.25, where a plain difference in days
    // would be -0.75.
    EXPECT_DOUBLE_EQ(DateNumber(local_days{year(1899) / 12 / 29} + hours(6)), -1.25);
}

// ---- Content ----------------------------------------------------------------------

class ExportFormats : public ExportTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(ExportFormats, ReadsBackAsTheLogsCells)
{
    // Formats 0 and 1 are the two workbooks, so one comparison tells them from HTML and text; the
    // tests below use it in the same way.
    const bool excel = GetParam() <= ExportOptions::Excel97;
    const std::string file = excel ? "out.xls" : GetParam() == ExportOptions::Html ? "out.html" : "any.txt";
    const ExportOptions options = Options(GetParam(), file);
    CDebugCapture debug;
    CTestFile target;
    Export(options, log, target);
    // Stops here when nothing was committed, since there would be no file at the target for the
    // readers.
    ASSERT_TRUE(target.committed);
    // The statement is logged in the export too. Its beginning is enough here, as StatementAsShown
    // compares a whole one.
    EXPECT_NE(debug.text.find("\nSQL 'SELECT Time, [Elapsed (min)], [A (°C)], [Avg(A) (°C)], [Flag (T/F)]"),
              std::string::npos)
        << debug.text;

    Table expected = {MainHeader};
    // 23 readings below one header, which gives the 24 rows expected of the sheet; the 12 columns
    // are Time, elapsed and the ten values.
    for (int i = 0; i <= 22; ++i)
        expected.push_back(MainCells(i, excel));
    if (excel) {
        const Workbook book = WorkbookRead(target.target);
        EXPECT_EQ(book.biff, GetParam() == ExportOptions::Excel95 ? FREEXL_BIFF_VER_5 : FREEXL_BIFF_VER_8);
        EXPECT_EQ(book.codePage, GetParam() == ExportOptions::Excel95 ? FREEXL_BIFF_CP1252 : FREEXL_BIFF_UTF16LE);
        EXPECT_EQ(book.sheets, 1u);
        // The table name given was "Run 4"; the space has become an underscore, as TableNameMake
        // does it.
        EXPECT_EQ(book.sheet, "Run_4");
        EXPECT_EQ(book.rows, 24u);
        EXPECT_EQ(book.columns, 12u);
        EXPECT_EQ(book.timeCells, 23u) << "Time is a date-time cell";
        EXPECT_EQ(book.cells, expected);
    } else {
        if (GetParam() == ExportOptions::Text) {
            // The path in the options ended in any.txt, yet the file is named after the table.
            EXPECT_EQ(target.target, folder / "Run_4.csv");
        }
        Table table = TextRead(target.target, GetParam() == ExportOptions::Html);
        ASSERT_FALSE(table.empty()) << "the reader refused the file";
        if (GetParam() == ExportOptions::Html) {
            EXPECT_EQ(table.front(), std::vector<std::string>{"out.html"}) << "caption";
            table.erase(table.begin());
        }
        EXPECT_EQ(table, expected);
    }
}

// Compares contents and modification time down to the nanosecond, so rewriting the log with the
// same bytes would be noticed too. The two files looked for at the end are those SQLite puts
// beside a database in write-ahead mode.
TEST_P(ExportFormats, LeavesTheSourceAsItWas)
{
    const std::string before = qvtest::FileContents(log);
    struct stat old {};
    ASSERT_EQ(::stat(log.c_str(), &old), 0);
    // For text the name o.xls does no harm, because the export takes just the folder from it.
    ExportRead(Options(GetParam(), GetParam() == ExportOptions::Html ? "o.html" : "o.xls"));
    struct stat now {};
    ASSERT_EQ(::stat(log.c_str(), &now), 0);
    EXPECT_EQ(qvtest::FileContents(log), before);
    EXPECT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
    EXPECT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);
    EXPECT_FALSE(std::filesystem::exists(log.string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(log.string() + "-shm"));
}

// A log copied alone while its writer kept its last rows in the -wal: the
// export reads it as it lies and makes nothing beside it, so the viewer that
// opens it next still says that its latest rows may be missing. The export
// says so too where its format has room, as it says that a log was made on a
// stand-in.
TEST_P(ExportFormats, ALogWithoutItsWalIsReadAsItLiesSaysSoAndIsLeftAlone)
{
    const std::filesystem::path copy = folder / "copied" / "run.qvd";
    // Of 23 readings the last 3 are left in the -wal, so the copy holds 20, the number counted
    // below.
    qvtest::RunningLogCopy(folder / "running.qvd", copy, MainLayout(), Aliases, 23, 3, MainRow);
    const std::string before = qvtest::FileContents(copy);
    // The full text with both paths, as a reader of the export will see it.
    const std::string note = "The rows of the last seconds of the log " + copy.string() +
                             " may be missing: its writer keeps them in " + copy.string() +
                             "-wal until the log is finished, and that file is not beside it.";
    const bool excel = GetParam() <= ExportOptions::Excel97;
    const bool html = GetParam() == ExportOptions::Html;
    CTestFile target;
    Export(Options(GetParam(), excel ? "o.xls" : html ? "o.html" : "any.txt"), copy, target);
    ASSERT_TRUE(target.committed);
    Table table = excel ? WorkbookRead(target.target).cells : TextRead(target.target, html);
    ASSERT_FALSE(table.empty()) << "the reader refused the file";
    if (excel) {
        // A sheet shows the note as one or more rows above the header. SheetNoteLines gives the
        // same split the writer uses, so the test can check these rows and then remove them.
        const std::vector<std::string> lines = SheetNoteLines(note);
        // Guards the indexing and the erase that follow, and makes sure a header is left.
        ASSERT_GT(table.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(table[i].front(), lines[i]) << "the note above the header";
        table.erase(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(lines.size()));
    } else if (html) {
        EXPECT_EQ(table.front(), std::vector<std::string>{"o.html - " + note}) << "caption";
        // The note stands in the page's title as well as in its caption; TextRead returns the
        // caption, so the title is looked for in the bytes.
        EXPECT_NE(target.bytes.find("<title>o.html - The rows of the last seconds"), std::string::npos)
            << target.bytes.substr(0, 400);
        table.erase(table.begin());
    } else {
        EXPECT_EQ(target.bytes.find("may be missing"), std::string::npos) << "a .csv file has no place for it";
    }
    EXPECT_EQ(table.size(), 1u + 20u) << "the header and the rows the copy holds";
    EXPECT_EQ(table.front(), MainHeader);
    EXPECT_EQ(qvtest::FileContents(copy), before);
    std::vector<std::string> beside;
    // Lists the folder instead of asking for certain names, so a file of any name left beside the
    // copy fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(copy.parent_path()))
        beside.push_back(entry.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, std::vector<std::string>{"run.qvd"});
}

// Runs each TEST_P of ExportFormats once for each format, 0 to 3. Those defined further down are
// included, because the tests are put together when the program starts.
INSTANTIATE_TEST_SUITE_P(AllFormats, ExportFormats, ::testing::Values(0, 1, 2, 3));

TEST_F(ExportTest, SelectsRowsAndScalesElapsedOnTheWayOut)
{
    // Every 5th reading, reading 0 included.
    ExportOptions options = Options(ExportOptions::Text, "x");
    options.everyNth = true;
    options.n = 5;
    Table table = ExportRead(options);
    // Readings 0, 5, 10, 15 and 20 below the header.
    ASSERT_EQ(table.size(), 6u);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(table[k + 1], MainCells(5 * k));

    // Both bounds are inclusive; the viewer's developer lines give the
    // length of the log's path.
    options = Options(ExportOptions::Text, "x");
    options.program = ExportProgram::Viewer;
    CDebugCapture debug;
    options.start = At(3);
    options.end = At(7);
    table = ExportRead(options);
    // Readings 3 to 7 are five rows, and the header makes six; an exclusive bound would give five.
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table[1][0], "2024-01-01 12:00:03");
    EXPECT_EQ(table[5][0], "2024-01-01 12:00:07");
    // A find from the back that may start at position 0 alone: it gives 0 just when the text
    // begins with the line.
    EXPECT_EQ(debug.text.rfind(DecimalText(static_cast<std::int64_t>(log.string().size())) + " chars\n", 0), 0u)
        << debug.text;

    // Elapsed: exactly the stored minutes / 1440, / 60, × 60.
    struct Unit {
        std::int32_t unit;
        std::string header;
        std::function<double(double)> scale;
    };
    // The expected numbers are worked out with the same operation on the same stored minutes.
    // Another route, such as starting from seconds, could differ in the last digits.
    const Unit units[] = {{ExportOptions::Days, "Elapsed (days)", [](double m) { return m / 1440.0; }},
                          {ExportOptions::Hours, "Elapsed (hr)", [](double m) { return m / 60.0; }},
                          {ExportOptions::Seconds, "Elapsed (s)", [](double m) { return m * 60.0; }}};
    for (const Unit& u : units) {
        options = Options(ExportOptions::Text, "x");
        options.elapsedUnit = u.unit;
        table = ExportRead(options);
        ASSERT_EQ(table.size(), 24u);
        EXPECT_EQ(table[0][1], u.header);
        for (int i = 0; i <= 22; ++i)
            EXPECT_EQ(table[i + 1][1], Orvik::Text::DoubleText(u.scale(i / 60.0))) << u.header << " " << i;
    }

    // Without elapsed, and only the statistics asked for.
    options = Options(ExportOptions::Text, "x");
    options.elapsed = false;
    options.statisticsMask = Average;
    // Asked for in the reverse of their order in the log, to show that the request selects columns
    // but does not arrange them.
    options.channels = {"x]y", "Flag"};
    table = ExportRead(options);
    EXPECT_EQ(table[0], (std::vector<std::string>{"Time", "Avg(Flag) (T/F)", "Avg(x]y) (°C)"}))
        << "columns in AliasTable order";
}

TEST_F(ExportTest, QuotedAliasesReadTheirColumnsAndChangeNothing)
{
    // The whole table as text, with nulls written out so that they differ from empty texts. The
    // connection is closed when the lambda returns, so none is open while the export runs.
    const auto dump = [&] {
        CConnection connection;
        connection.Open(log, CConnection::Access::ReadOnly);
        CStatement rows = connection.Prepare("SELECT * FROM DataTable ORDER BY iReading;");
        std::string text;
        while (rows.Step())
            for (int c = 0; c < rows.ColumnCount(); ++c)
                text += (rows.IsNull(c) ? "NULL" : rows.Text(c)) + "|";
        return text;
    };
    const std::string before = dump();
    ExportOptions options = Options(ExportOptions::Html, "q.html");
    options.channels = {"x]y", "Tank \"A\", <left>"};
    options.statisticsMask = Instantaneous;
    const Table table = ExportRead(options);
    ASSERT_EQ(table.size(), 24u);
    EXPECT_EQ(table[0], (std::vector<std::string>{"Time", "Elapsed (min)", "Tank \"A\", <left> (°C)", "x]y (°C)"}));
    // Row 3 of the table is reading 2, because the header is row 0: x]y holds 100 + 2. The value
    // under the right header shows that each quoted name reached its own column.
    EXPECT_EQ(table[3][2], "-1.5");
    EXPECT_EQ(table[3][3], "102");
    EXPECT_EQ(dump(), before);
}

TEST_F(ExportTest, BathGivesItsOneColumn)
{
    const std::filesystem::path bathLog = folder / "bath.qvd";
    LogLayout layout;
    layout.mode = LogLayout::RemoteControlMode;
    // With a bath the row begins with the bath's single value, then the instantaneous value and
    // the average of A: three values, not four. Reading 1 has no bath value and must export as an
    // empty cell.
    layout.bathCount = 1;
    layout.channels = {{1, 1}};
    layout.statisticsMask = Instantaneous | Average;
    LogMake(bathLog, layout, {"Bath", "A"}, 3, [](int i) {
        return std::vector<std::optional<double>>{i == 1 ? std::optional<double>() : 25.0, 20.1, 20.2};
    });
    ExportOptions options = Options(ExportOptions::Text, "b");
    options.channels = {"Bath", "A"};
    options.statisticsMask = Instantaneous | Average;
    CTestFile file;
    Export(options, bathLog, file);
    const Table table = TextRead(file.target, false);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0], (std::vector<std::string>{"Time", "Elapsed (min)", "Bath (°C)", "A (°C)", "Avg(A) (°C)"}));
    EXPECT_EQ(table[1][2], "25");
    EXPECT_EQ(table[2][2], "");
    EXPECT_EQ(table[1][3], "20.1") << "a double column keeps its shortest double";

    // The bath's one column counts as instantaneous, so asking for averages alone leaves it out
    // even though Bath is still among the channels.
    options.statisticsMask = Average;
    // Write appends, so a second export into the same object would follow the bytes of the first;
    // a fresh one starts empty.
    file = CTestFile();
    Export(options, bathLog, file);
    EXPECT_EQ(TextRead(file.target, false)[0], (std::vector<std::string>{"Time", "Elapsed (min)", "Avg(A) (°C)"}));
}

// The significant digits of a number's text: from the first digit that is
// not 0 to the last one, exponent aside.
int SignificantDigits(const std::string& text)
{
    std::string digits;
    // Cutting the exponent keeps its digits out of the count, and the filter drops sign and point.
    // "-0.0849" leaves "00849", which counts from the 8 to the 9 as 3.
    for (char c : text.substr(0, text.find_first_of("eE")))
        if (c >= '0' && c <= '9') digits += c;
    const std::size_t first = digits.find_first_not_of('0');
    // Zero has no significant digit; without this return the subtraction below would work on npos.
    if (first == std::string::npos) return 0;
    return static_cast<int>(digits.find_last_not_of('0') - first + 1);
}

// A double rounded to the 15 significant digits it holds.
double Rounded15(double value)
{
    char digits[64];
    // In scientific form one digit stands before the point and 14 after it, 15 together.
    // 0.08489999999999999 becomes 8.49000000000000e-02 and reads back as 0.0849.
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 14).ptr;
    double rounded = 0;
    std::from_chars(digits, end, rounded);
    return rounded;
}

// Values as arithmetic leaves them in a log, beside values a double holds
// exactly; a bath log keeps them as doubles.
const double NoisyValues[] = {0.08489999999999999,
                              0.023483333333333335,
                              0.1 + 0.2,
                              1.0 / 3.0,
                              1.1 * 1.1,
                              -0.0,
                              -1e-20,
                              1e-7,
                              123456789012345678.0,
                              1e300,
                              -2.5e-300,
                              100000.0,
                              12.0,
                              -7.0};

TEST_P(ExportFormats, NumbersCarryNoMoreDigitsThanADoubleHolds)
{
    const std::filesystem::path noisy = folder / "noisy.qvd";
    LogLayout layout;
    layout.mode = LogLayout::RemoteControlMode;
    layout.bathCount = 1;
    layout.channels = {{1, 1}};
    const int rows = static_cast<int>(std::size(NoisyValues));
    // Bath, A: each value and its negative; Elapsed (min) is reading / 60.
    const auto stored = [](int i) { return std::vector<double>{i / 60.0, NoisyValues[i], -NoisyValues[i]}; };
    LogMake(noisy, layout, {"Bath", "A"}, rows, [&](int i) {
        return std::vector<std::optional<double>>{stored(i)[1], stored(i)[2]};
    });
    ExportOptions options = Options(GetParam(), GetParam() == ExportOptions::Html ? "n.html" : "n.xls");
    options.channels = {"Bath", "A"};
    options.statisticsMask = Instantaneous;
    const Table table = ExportRead(options, noisy);
    ASSERT_EQ(table.size(), static_cast<std::size_t>(rows) + 1);
    const bool excel = GetParam() <= ExportOptions::Excel97;
    for (int i = 0; i < rows; ++i) {
        const std::vector<std::string>& cells = table[static_cast<std::size_t>(i) + 1];
        ASSERT_EQ(cells.size(), 4u);
        for (std::size_t c = 1; c < cells.size(); ++c) {
            // Cell 0 is the time, so cell c belongs to stored value c - 1.
            const double value = stored(i)[c - 1];
            const std::string& text = cells[c];
            // Minus zero compares equal to 0.0, so this branch takes both signs, for workbooks
            // too. Shortest would give "-0" for the stored -0.0 and could not be used as the
            // expected text.
            if (value == 0.0) {
                EXPECT_EQ(text, "0") << "no minus zero, row " << i;
            } else if (excel) {
                EXPECT_EQ(text, Shortest(value)) << "a workbook keeps the double, row " << i;
            } else {
                EXPECT_LE(SignificantDigits(text), 15) << text;
                double read = 0;
                const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
                // The whole cell has to be a number; text left over after it would otherwise go
                // unnoticed.
                EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
                // Equal to the rounded double, not merely close to it: rounding to 15 digits is
                // the one loss a text export may have.
                EXPECT_EQ(read, Rounded15(value)) << text << ", row " << i;
            }
        }
    }
    if (excel) return;
    // As a spreadsheet and a reader show them.
    EXPECT_EQ(table[1][2], "0.0849");
    EXPECT_EQ(table[2][2], "0.0234833333333333");
    EXPECT_EQ(table[3][2], "0.3");
    EXPECT_EQ(table[5][2], "1.21");
    EXPECT_EQ(table[8][1], "0.116666666666667") << "7 / 60 minutes";
    EXPECT_EQ(table[12][2], "100000");
    EXPECT_EQ(table[13][3], "-12");
}

// A log made on two stand-ins, the second in a folder whose name is longer
// than a cell of Excel 95: its note, and the rows above a sheet's header
// that show it.
void StandInMark(const std::filesystem::path& log, const std::string& note)
{
    // The connection ends with the function, so the log is closed again before an export opens it.
    CConnection connection;
    connection.Open(log, CConnection::Access::ReadWrite);
    InfoDescriptionWrite(connection, note);
}

TEST_P(ExportFormats, AStandInLogSaysSoWhereTheFormatShowsIt)
{
    // A folder name too long for one cell, so that the note has to be cut within a word and not
    // just between words.
    const std::string deep = std::string(260, 'd');
    const std::string first = StandInDescription("/opt/q/lib/quorvane/standin/libLB00201.so", 26, "Hardware 26");
    const std::string note = first + " " + StandInDescription("/" + deep + "/libM40x.so", 4, "Hardware 4");
    StandInMark(log, note);
    const bool excel = GetParam() <= ExportOptions::Excel97;
    const std::string file = excel ? "out.xls" : GetParam() == ExportOptions::Html ? "out.html" : "any.txt";
    CTestFile target;
    Export(Options(GetParam(), file), log, target);
    ASSERT_TRUE(target.committed);

    // The data keep their columns and cells, below what the format says.
    Table expected = {MainHeader};
    for (int i = 0; i <= 22; ++i)
        expected.push_back(MainCells(i, excel));
    if (excel) {
        // Each sentence starts a line of its own, and a line has at most 255 characters. The slash
        // and 254 of the 260 d fill one, and the remaining 6 begin the next. Both workbook formats
        // get the same lines.
        const std::vector<std::string> lines = {first, "Made on the stand-in library", "/" + deep.substr(0, 254),
                                                deep.substr(0, 6) +
                                                    "/libM40x.so by the device Hardware 4, whose converter it "
                                                    "simulates without hardware: the readings of that device are not "
                                                    "measurements."};
        EXPECT_EQ(SheetNoteLines(note), lines);
        Table above;
        for (const std::string& line : lines) {
            // The reader gives each row the width of the sheet, so a note row is its text followed
            // by 11 empty cells.
            above.push_back(std::vector<std::string>(MainHeader.size()));
            above.back()[0] = line;
        }
        expected.insert(expected.begin(), above.begin(), above.end());
        const Workbook book = WorkbookRead(target.target);
        // The note must not widen the sheet: it stays in the first column.
        EXPECT_EQ(book.columns, MainHeader.size());
        EXPECT_EQ(book.cells, expected);
        return;
    }
    Table table = TextRead(target.target, GetParam() == ExportOptions::Html);
    ASSERT_FALSE(table.empty()) << "the reader refused the file";
    if (GetParam() == ExportOptions::Html) {
        EXPECT_EQ(table.front(), std::vector<std::string>{"out.html - " + note}) << "caption";
        EXPECT_NE(target.bytes.find("<title>out.html - " + first), std::string::npos) << target.bytes.substr(0, 400);
        table.erase(table.begin());
    } else {
        EXPECT_EQ(target.bytes.find("stand-in"), std::string::npos) << "a .csv file has no place for it";
    }
    EXPECT_EQ(table, expected);
}

// ---- Refusals and limits -----------------------------------------------------------

TEST_F(ExportTest, RefusesWhatCannotBeWritten)
{
    struct Case {
        std::string name;
        std::function<void(ExportOptions&)> change;
        std::string text;
    };
    // An empty text stands for the message about a missing table name, which is filled in where
    // the results are compared.
    const Case cases[] = {
        {"target is the source",
         [&](ExportOptions& o) {
             o.format = ExportOptions::Html;
             o.path = log.string();
         },
         "The export cannot replace the log database it reads."},
        {"target is a folder", [&](ExportOptions& o) { o.path = folder.Path().string(); },
         folder.Path().string() + ": it is a folder, not a file."},
        {"sheet name of 32", [](ExportOptions& o) { o.table = std::string(32, 's'); },
         "Sheet names have at most 31 characters: " + std::string(32, 's')},
        {"no table", [](ExportOptions& o) { o.table.clear(); }, ""},
        {"unknown format", [](ExportOptions& o) { o.format = 7; }, "Unknown export format 7."},
        {"n of 0",
         [](ExportOptions& o) {
             o.everyNth = true;
             o.n = 0;
         },
         "Every n-th reading needs an n of at least 1."},
    };
    for (const Case& c : cases) {
        // Each case starts from options that would export and spoils one thing, so the message can
        // come from that change alone.
        ExportOptions options = Options(ExportOptions::Excel97, "r.xls");
        c.change(options);
        CTestFile file;
        const std::string text = qvtest::ThrownText<logdb_error>([&] { Export(options, log, file); });
        EXPECT_EQ(text, c.text.empty() ? "Please enter a table name." : c.text) << c.name;
        // The refusal has to come before Open, while whatever lies at the target is still
        // untouched.
        EXPECT_FALSE(file.opened) << c.name;
    }
    // A sheet name of 31 is taken; a small sheet is still a stream of at
    // least 4096 bytes, outside the container's small-stream area.
    for (std::int32_t format : {ExportOptions::Excel95, ExportOptions::Excel97}) {
        ExportOptions options = Options(format, "r.xls");
        options.table = std::string(31, 'n');
        // Both bounds are inclusive, so equal ones leave the first reading: the smallest sheet
        // that still has data.
        options.end = options.start;
        options.channels = {"A"};
        CTestFile file;
        Export(options, log, file);
        const Workbook book = WorkbookRead(file.target);
        EXPECT_EQ(book.sheet, std::string(31, 'n'));
        std::vector<std::string> first = MainCells(0, true);
        // The first four cells are Time, elapsed, A and its average, the columns that channel A
        // alone gives.
        first.resize(4);
        EXPECT_EQ(book.cells, (Table{{"Time", "Elapsed (min)", "A (°C)", "Avg(A) (°C)"}, first}));
        // The container's header takes 512 bytes, and the sheet's stream of at least 4096 follows.
        EXPECT_GE(file.bytes.size(), 512u + 4096u);
    }

    // A source that is no log names the file.
    CTestFile none;
    const std::string missing =
        qvtest::ThrownText<logdb_error>([&] { Export(Options(ExportOptions::Text, "t"), folder / "none.qvd", none); });
    EXPECT_NE(missing.find("none.qvd"), std::string::npos) << missing;
    EXPECT_FALSE(none.opened);
}

TEST_F(ExportTest, ExcelLimitsAreCheckedBeforeTheFileOpens)
{
    // 65536 rows: readings 0 to 65535, one channel.
    const std::filesystem::path big = folder / "big.qvd";
    LogLayout layout;
    layout.channels = {{1, 1}};
    // Made without rows; the one SQL statement below fills it, which is far quicker than adding
    // 65536 readings one at a time.
    LogMake(big, layout, {"A"}, 0, [](int) { return std::vector<std::optional<double>>{}; });
    {
        CConnection connection;
        connection.Open(big, CConnection::Access::ReadWrite);
        // Counts i from 0 to 65535 and stores reading i at midnight plus i seconds, with i / 60
        // elapsed minutes and the value i / 2.
        connection.Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 65535) "
                           "INSERT INTO DataTable SELECT i, datetime('2024-01-01 00:00:00', '+' || i || ' seconds'), "
                           "i / 60.0, i * 0.5 FROM n;");
    }
    // The end bound sets the size of the export: it is inclusive, so a last reading of 16382 gives
    // 16383 rows.
    const auto options = [&](std::int32_t format, std::int32_t last) {
        using namespace std::chrono;
        const local_seconds zero = local_days{year(2024) / 1 / 1};
        return ExportOptions(format, (folder / "big.out").string(), "B", true, ExportOptions::Minutes, zero,
                             zero + seconds(last), {"A"}, Instantaneous);
    };
    struct Case {
        std::int32_t format;
        std::int32_t last; // last reading exported
        std::string refusal;
        bool standIn = false; // the log's one-sentence note takes a row of a sheet
    };
    // On either side of each limit. A sheet has 16384 rows in Excel 95 and 65536 in Excel 97-2000;
    // the header takes one and a note another, so 16383 readings fit without a note and 16382 with
    // one. HTML and text have no such limit.
    const Case cases[] = {
        {ExportOptions::Excel95, 16382, ""},
        {ExportOptions::Excel95, 16383,
         "An Excel 95 sheet holds at most 16383 rows below its header; this export has 16384."},
        {ExportOptions::Excel97, 65534, ""},
        {ExportOptions::Excel97, 65535,
         "An Excel 97-2000 sheet holds at most 65535 rows below its header; this export has 65536."},
        {ExportOptions::Html, 65535, ""},
        {ExportOptions::Text, 65535, ""},
        {ExportOptions::Excel95, 16381, "", true},
        {ExportOptions::Excel95, 16382,
         "An Excel 95 sheet holds at most 16382 rows below its note and header; this export has 16383.", true},
        {ExportOptions::Excel97, 65534,
         "An Excel 97-2000 sheet holds at most 65534 rows below its note and header; this export has 65535.", true},
        {ExportOptions::Text, 65535, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.last << (c.standIn ? " stand-in" : ""));
        StandInMark(big, c.standIn ? StandInDescription("/q/libLB00201.so", 26, "Hardware 26") : "");
        CTestFile file;
        const std::string text = qvtest::ThrownText<logdb_error>([&] { Export(options(c.format, c.last), big, file); });
        if (!c.refusal.empty()) {
            EXPECT_EQ(text, c.refusal);
            EXPECT_FALSE(file.opened);
            continue;
        }
        EXPECT_EQ(text, "nothing thrown");
        if (c.format <= ExportOptions::Excel97) {
            const Workbook book = WorkbookRead(file.target);
            const unsigned noteRows = c.standIn ? 1 : 0;
            // Readings 0 to last are last + 1 rows; the header and a possible note come on top.
            EXPECT_EQ(book.rows, static_cast<unsigned>(c.last) + 2 + noteRows);
            ASSERT_EQ(book.cells.size(), static_cast<std::size_t>(c.last) + 2 + noteRows);
            // At counts from noon but this log starts at midnight, hence the 12 hours taken off.
            // The last row shows that nothing was cut off at the limit.
            EXPECT_EQ(book.cells.back(),
                      (std::vector<std::string>{TimeTextFormat(LogTimeFrom(At(c.last) - std::chrono::hours(12))),
                                                Shortest(c.last / 60.0), Shortest(c.last * 0.5)}));
        } else {
            // These files are searched as they are, without a reader. 65535 seconds after midnight
            // is 18:12:15, and the value of that reading is 32767.5.
            const std::string bytes = file.bytes;
            const std::string last = Shortest(c.last * 0.5);
            EXPECT_NE(bytes.find("2024-01-01 18:12:15"), std::string::npos) << "reading 65535 is in";
            EXPECT_NE(bytes.find(last), std::string::npos);
        }
    }
}

TEST_F(ExportTest, ColumnLimitAndLongHeadersInSharedStrings)
{
    // 255 channels with 30-character aliases: with elapsed 257 columns, without 256,
    // and headers beyond one record of the shared string table.
    const std::filesystem::path wide = folder / "wide.qvd";
    LogLayout layout;
    std::vector<std::string> aliases;
    for (int id = 1; id <= 255; ++id) {
        layout.channels[static_cast<std::uint16_t>(id)] = 1;
        aliases.push_back("Ch" + std::to_string(1000 + id) + std::string(24, 'e') + "é");
    }
    // All 255 channels of a reading hold the same value, 0.25 in the first and 1.25 in the second.
    LogMake(wide, layout, aliases, 2, [](int i) { return std::vector<std::optional<double>>(255, i + 0.25); });
    ExportOptions options(ExportOptions::Excel97, (folder / "w.xls").string(), "W", true, ExportOptions::Minutes, At(0),
                          At(1), aliases, Instantaneous);
    CTestFile refused;
    // Time, elapsed and 255 channels make 257, one more than a sheet holds.
    EXPECT_EQ(qvtest::ThrownText<logdb_error>([&] { Export(options, wide, refused); }),
              "An Excel sheet holds at most 256 columns; this export has 257.");
    EXPECT_FALSE(refused.opened);

    // Leaving out elapsed brings the sheet to exactly 256 columns, the largest width allowed.
    options.elapsed = false;
    for (std::int32_t format : {ExportOptions::Excel95, ExportOptions::Excel97}) {
        options.format = format;
        CTestFile file;
        Export(options, wide, file);
        const Workbook book = WorkbookRead(file.target);
        ASSERT_EQ(book.columns, 256);
        ASSERT_EQ(book.cells.size(), 3u);
        // Time is column 0, so the last column, 255, belongs to the 255th alias, which has index
        // 254.
        EXPECT_EQ(book.cells[0][255], aliases[254] + " (°C)");
        EXPECT_EQ(book.cells[0][1], aliases[0] + " (°C)");
        EXPECT_EQ(book.cells[2][255], "1.25");
    }
}

TEST(ExcelWriter, RecordsReachTheFileAsTheRowsComeAndReadBack)
{
    // Excel 97-2000 with 36000 rows of 12 columns: a stream of 7.8 MB, whose
    // allocation table outgrows the container's header. Text in the rows
    // (a value that is no number) reads back as text.
    qvtest::CTempFolder folder("qvexport-excel");
    struct Case {
        std::int32_t format;
        int rows;
    };
    // The Excel 95 case has as many rows as such a sheet can hold below its header.
    for (const Case& c : {Case{ExportOptions::Excel97, 36000}, Case{ExportOptions::Excel95, 16383}}) {
        SCOPED_TRACE(c.format);
        CTestFile file;
        // The writer is used without Export here, so the test keeps the order itself: open the
        // file, write the header, then the rows, finish, and commit last.
        file.Open(folder / ("s" + std::to_string(c.format) + ".xls"));
        const std::unique_ptr<IExportWriter> writer = ExportWriterMake(c.format, "S", "", file);
        std::vector<std::string> names;
        for (int column = 0; column < 12; ++column)
            names.push_back("C" + std::to_string(column));
        writer->Header(names);
        std::vector<ExportCell> cells(12);
        std::size_t halfway = 0;
        for (int row = 0; row < c.rows; ++row) {
            for (int column = 0; column < 12; ++column) {
                // Sixteenths are exact in binary, so the numbers can be compared after reading
                // without any rounding. The two text cells replace the number set here.
                cells[column] = {ExportCell::Kind::Number, row + column / 16.0, ""};
                if (row == 5 && column == 3) cells[column] = {ExportCell::Kind::Text, 0.0, "n/a"};
                if (row == 7 && column == 2) cells[column] = {ExportCell::Kind::Text, 0.0, "-inf"};
            }
            writer->Row(cells);
            // The size of the file in mid-export shows how much the writer is still holding back.
            if (row == c.rows / 2) halfway = file.bytes.size();
        }
        // 18 bytes a number: what is written is in the file but for a
        // buffer, not held back to the end.
        EXPECT_GE(halfway + 128 * 1024, static_cast<std::size_t>(c.rows / 2) * 12 * 18);
        // Finish comes before Commit, because Commit writes to disk just the bytes received up to
        // then.
        writer->Finish();
        file.Commit();

        const Workbook book = WorkbookRead(file.target);
        ASSERT_EQ(book.rows, static_cast<unsigned>(c.rows) + 1);
        ASSERT_EQ(book.columns, 12);
        EXPECT_EQ(book.cells[0][11], "C11");
        // The header is row 0, so row 5 of the loop is found at 6 and row 7 at 8.
        EXPECT_EQ(book.cells[6][3], "n/a");
        EXPECT_EQ(book.cells[8][2], "-inf");
        EXPECT_EQ(book.cells[6][4], Shortest(5 + 4 / 16.0));
        EXPECT_EQ(book.cells[static_cast<std::size_t>(c.rows)][11], Shortest(c.rows - 1 + 11 / 16.0));
    }
}

// ---- A log being written ----------------------------------------------------------

TEST_F(ExportTest, WriterGoesOnAndEachExportHoldsContiguousReadings)
{
    const std::filesystem::path live = folder / "live.qvd";
    LogLayout layout;
    layout.channels = {{1, 1}};
    LogMake(live, layout, {"A"}, 1, [](int) { return std::vector<std::optional<double>>{0.0}; });
    // Both threads use these two, hence atomic. The failure text is a plain string, which is read
    // after the join.
    std::atomic<bool> stop{false};
    std::atomic<int> written{1};
    std::string failure;
    std::thread writer([&] {
        // An exception that left the thread's function would end the whole test program, so it is
        // kept as text and checked later.
        try {
            CConnection connection;
            connection.Open(live, CConnection::Access::ReadWrite);
            connection.WriteAheadBegin(); // as the monitor writes a running log
            CRowWriter row(connection);
            // The upper bound ends the writer even when it is not told to stop.
            for (int i = 1; !stop && i < 5000; ++i) {
                // One transaction for each reading, so an export can begin between any two of
                // them.
                connection.Begin();
                row.RowBegin();
                row.IntegerSet(0, i);
                row.TextSet(1, TimeTextFormat(LogTimeFrom(At(i))));
                row.DoubleSet(2, i / 60.0);
                row.DoubleSet(3, i);
                row.RowInsert();
                connection.Commit();
                // Counted after the commit: once it says 20, readings 0 to 19 can be seen by other
                // connections.
                written = i + 1;
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    // Waits until the log has enough rows for the check on the size of each table further down.
    while (written < 20)
        std::this_thread::yield();
    // The end lies far beyond the last reading the thread can write, so each export takes all the
    // rows it finds. Without elapsed the value stands in column 1.
    ExportOptions options(ExportOptions::Text, (folder / "x").string(), "L", false, ExportOptions::Minutes, At(0),
                          At(100000), {"A"}, Instantaneous);
    std::vector<Table> tables;
    std::string exportFailure;
    for (int round = 0; round < 5 && exportFailure.empty(); ++round) {
        CTestFile file;
        exportFailure = qvtest::ThrownText<logdb_error>([&] { Export(options, live, file); });
        // ThrownText returns this text when there was no exception; it is turned into an empty
        // one, which lets the loop go on.
        if (exportFailure == "nothing thrown") exportFailure.clear();
        tables.push_back(TextRead(file.target, false));
    }
    // The thread is stopped and joined before the assertions, since a failed ASSERT returns at
    // once and destroying a thread that was not joined ends the program.
    stop = true;
    writer.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(exportFailure, "");
    for (const Table& table : tables) {
        // The header and the 20 readings that were committed before the first export began.
        ASSERT_GE(table.size(), 21u);
        // Reading k holds the value k, so row r must show r - 1. A gap, a repeated reading or a
        // wrong order would shift the values and fail here.
        for (std::size_t r = 1; r < table.size(); ++r)
            ASSERT_EQ(table[r][1], Shortest(static_cast<float>(r - 1))) << "row " << r;
    }
}

} // namespace
