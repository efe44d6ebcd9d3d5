/*
 * Tests the dialog's model without a widget: each test builds a request, sets the model's fields
 * or calls its methods as the controls would, and compares the results with fixed texts and
 * values. A model works directly on the request it is given, so the tests look at both sides, the
 * fields before Apply and the options after it. Except for one test that needs a temporary folder,
 * the paths are plain strings that need not exist.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "Export/ExportDialogModel.h"
#include "qvtest/TempFolder.h"

using namespace Orvik::Quorvane::Database;

namespace {

// A moment in January 2024. Later dates are reached by adding days, as the write-back test does.
std::chrono::local_seconds At(int day, int hour, int minute, int second)
{
    using namespace std::chrono;
    return local_days{year(2024) / 1 / day} + hours(hour) + minutes(minute) + seconds(second);
}

// Text and Hours differ from the Excel 97 format and the Minutes unit the model starts with, so a
// preset can be told from a copied value. The table name holds blanks, brackets and a degree sign
// to show what TableNameMake replaces.
ExportOptions Request(ExportProgram program = ExportProgram::Monitor)
{
    ExportOptions options(ExportOptions::Text, "", "Run 4 (°C)", true, ExportOptions::Hours, At(1, 12, 0, 5),
                          At(2, 18, 30, 0), {"A", "B", "C"}, Instantaneous | Average | Spread);
    options.everyNth = true;
    options.n = 7;
    options.program = program;
    return options;
}

// Covers what the model shows before the user acts: the caption, the sorted formats, the starting
// values and the list's place.
TEST(ExportDialogModel, CaptionListAndFormats)
{
    struct Case {
        std::string log;
        std::int32_t entries;
        std::string caption;
    };
    // No entries leaves the count out, one takes the singular, and a larger number the plural.
    const Case cases[] = {{"", 0, "Export QVM Log Data"},
                          {"run.qvd", 1, "Export Log: run.qvd - 1 entry available"},
                          {"run.qvd", 250, "Export Log: run.qvd - 250 entries available"}};
    for (const Case& c : cases) {
        ExportOptions options = Request();
        EXPECT_EQ(CExportDialogModel(options, c.entries, c.log, "").Caption(), c.caption);
    }

    ExportOptions options = Request();
    CExportDialogModel model(options, 0, "", "");
    std::vector<std::int32_t> codes;
    for (const auto& [description, code] : model.Formats())
        codes.push_back(code);
    // The codes in list order: position 0 holds code 2, so FormatSelect(0) below chooses HTML
    // although 0 is also a valid code.
    EXPECT_EQ(codes, (std::vector<std::int32_t>{2, 0, 1, 3})) << "sorted by description";
    EXPECT_EQ(model.FormatIndex(), 2);
    EXPECT_EQ(options.format, ExportOptions::Excel97) << "the third entry is copied into the options";
    model.FormatSelect(0);
    EXPECT_EQ(options.format, ExportOptions::Html);

    // The values the controls start with.
    EXPECT_EQ(model.description, "Run_4___C_");
    EXPECT_EQ(model.location, "");
    EXPECT_EQ(model.unitIndex, ExportOptions::Minutes) << "whatever the options say";
    EXPECT_EQ(model.nText, "7");
    EXPECT_EQ(model.startDate, std::chrono::year_month_day(std::chrono::year(2024) / 1 / 1));
    // Only the time of day is left once the date is split off, here 43205 seconds; the end gives
    // 66600.
    EXPECT_EQ(model.startTime, std::chrono::seconds(12 * 3600 + 5));
    EXPECT_EQ(model.endTime, std::chrono::seconds(18 * 3600 + 30 * 60));
    // Boxes per mask: checked and enabled for the recorded statistics only.
    const std::array<bool, 6> recorded = {true, true, false, false, false, true};
    // The mask holds Instantaneous, Average and Spread, which belong to boxes 0, 1 and 5.
    EXPECT_EQ(model.statistics, recorded);
    for (std::size_t box = 0; box < 6; ++box)
        EXPECT_EQ(model.StatisticEnabled(box), recorded[box]) << box;
    // The unit matters only for elapsed times and n only when filtering, so each control follows
    // its own check box.
    model.elapsed = false;
    model.everyNth = true;
    EXPECT_FALSE(model.UnitEnabled());
    EXPECT_TRUE(model.FilterEnabled());

    // 301 * 40 / 100 is 120 in integers, less two insets of 5. The viewer below gets 45 percent:
    // 135, less 10.
    EXPECT_EQ(model.ListRect(400, 301), (CExportDialogModel::Rect{10, 5, 380, 110}));
    EXPECT_TRUE(model.Palette());
    ExportOptions viewer = Request(ExportProgram::Viewer);
    EXPECT_EQ(CExportDialogModel(viewer, 0, "", "").ListRect(400, 301), (CExportDialogModel::Rect{10, 5, 380, 125}));
}

TEST(ExportDialogModel, RowSelectionHeaderAndFocus)
{
    ExportOptions options = Request();
    CExportDialogModel model(options, 0, "", "");
    // Checks two accessors against each other: 'x' needs a selected row with image 2, '.' an
    // unselected row with image 0. Disagreement gives '?', which no expected text contains.
    const auto selection = [&] {
        std::string marks;
        for (int row = 0; row < 3; ++row)
            marks +=
                model.RowSelected(row) ? (model.RowImage(row) == 2 ? 'x' : '?') : (model.RowImage(row) ? '?' : '.');
        return marks;
    };
    EXPECT_EQ(selection(), "...");
    struct Step {
        int click; // a row, or -1 for the "Select All" header
        std::string after;
    };
    // The steps build on one another. The fourth clears the list although row 0 is already off,
    // because the header alternates by its own flag. The two clicks on row 2 take it off and put
    // it back, and the next header click still clears.
    const Step steps[] = {{1, ".x."}, {-1, "xxx"}, {0, ".xx"},  {-1, "..."}, {-1, "xxx"},
                          {2, "xx."}, {2, "xxx"},  {-1, "..."}, {0, "x.."}};
    for (const Step& s : steps) {
        if (s.click < 0)
            model.HeaderClick();
        else
            model.RowClick(s.click);
        EXPECT_EQ(selection(), s.after) << "after clicking " << s.click;
    }

    EXPECT_EQ(model.FocusGet(), (std::pair{0, 0}));
    // Three downs stop at row 2, the last of three; two rights stop at column 1; up gives row 1,
    // left gives column 0, and the unknown code changes nothing.
    for (char code : {'D', 'D', 'D', 'R', 'R', 'U', 'L', 'x'})
        model.FocusMove(code);
    EXPECT_EQ(model.FocusGet(), (std::pair{1, 0}));
}

TEST(ExportDialogModel, BrowsePerFormat)
{
    ExportOptions options = Request();
    CExportDialogModel model(options, 0, "", "");
    model.location = "/data/old.xls";
    struct Case {
        int index; // in the sorted list
        bool folder;
        std::string filter, suffix, initial;
    };
    // The location follows the type chosen; a .csv export's folder chooser
    // starts at the folder of the file shown.
    const Case cases[] = {{0, false, "HTML Documents (*.html *.htm)", "html", "/data/old.html"},
                          {1, false, "Microsoft Excel 95 (5.0-7.0) Spreadsheet Files (*.xls)", "xls", "/data/old.xls"},
                          {2, false, "Microsoft Excel 97-2000 Spreadsheet Files (*.xls)", "xls", "/data/old.xls"},
                          {3, true, "", "", "/data/"}};
    for (const Case& c : cases) {
        model.FormatSelect(c.index);
        const auto request = model.Browse();
        EXPECT_EQ(request.folder, c.folder);
        EXPECT_EQ(request.filter, c.filter);
        EXPECT_EQ(request.suffix, c.suffix);
        EXPECT_EQ(request.initial, c.initial);
        EXPECT_EQ(request.title, c.folder ? "Choose directory for .csv output..." : "");
    }
    // The last case left the .csv type selected, so the choice is taken as a folder even without
    // its closing '/'.
    model.BrowseChosen("/data/out");
    EXPECT_EQ(model.location, "/data/out/Run_4___C_.csv") << "the file written in the folder chosen";
    model.BrowseChosen("");
    EXPECT_EQ(model.location, "/data/out/Run_4___C_.csv") << "cancelled";
    // With a workbook type the chosen path is a file, and its own name is kept.
    model.FormatSelect(2);
    model.BrowseChosen("/data/out.xls");
    EXPECT_EQ(model.location, "/data/out.xls");
    model.BrowseChosen("/data/out.htm");
    EXPECT_EQ(model.location, "/data/out.xls") << "a chosen file takes the type's extension too";
}

// Each case changes little from one the model accepts, so a single rule decides it. Where several
// rules could fail, the expected message shows which is checked first: the viewer without a path
// is told about the path, not about its missing rows.
TEST(ExportDialogModel, OkChecksInOrder)
{
    struct Case {
        ExportProgram program;
        std::string location, description, n;
        std::vector<int> rows;
        std::array<bool, 6> statistics;
        std::string message; // empty: accepted
    };
    const std::array<bool, 6> average = {false, true, false, false, false, false};
    const std::array<bool, 6> none{};
    const auto M = ExportProgram::Monitor, V = ExportProgram::Viewer;
    // 0 and 65537 lie just outside the range, while 1 and 65536 are its accepted ends. "5x" is no
    // integer at all and gets the other message. The viewer passes with no rows and no statistics.
    // The 32 letters are one more than a sheet name may have.
    const Case cases[] = {
        {M, "/d/x.xls", "T", "0", {0}, average, "Please enter an integer between 1 and 65536."},
        {M, "/d/x.xls", "T", "65537", {0}, average, "Please enter an integer between 1 and 65536."},
        {M, "/d/x.xls", "T", "5x", {0}, average, "Please enter an integer."},
        {M, "/d/x.xls", "T", "1", {0}, average, ""},
        {M, "/d/x.xls", "T", "65536", {0}, average, ""},
        {M, "", "T", "1", {0}, average, "Please enter a location for the file."},
        {V, "", "T", "1", {}, none, "Please enter a path."},
        {M, "/d/x.xls", "", "1", {0}, average, "Please enter a table name."},
        {V, "/d/x.xls", "", "1", {}, none, "Please enter a table name."},
        {M,
         "/d/x.xls",
         "T",
         "1",
         {},
         average,
         "Please select the channels of interest\nby clicking in the checkboxes."},
        {M,
         "/d/x.xls",
         "T",
         "1",
         {2},
         none,
         "Please select one or more statistics of interest\nby clicking in the checkboxes."},
        {V, "/d/x.xls", "T", "1", {}, none, ""},
        {M,
         "/d/x.xls",
         std::string(32, 'L'),
         "1",
         {0},
         average,
         "Sheet names have at most 31 characters: " + std::string(32, 'L')},
    };
    for (const Case& c : cases) {
        ExportOptions options = Request(c.program);
        CExportDialogModel model(options, 0, "", "");
        model.location = c.location;
        model.description = c.description;
        model.nText = c.n;
        model.statistics = c.statistics;
        for (int row = 0; row < 3; ++row)
            if (model.RowSelected(row)) model.RowClick(row); // the viewer starts with every row
        // A click toggles, so exactly these rows end up selected only because the loop above has
        // switched the others off.
        for (int row : c.rows)
            model.RowClick(row);
        // An accepted model returns no message, which becomes the empty text of the case.
        EXPECT_EQ(model.OkCheck().value_or(""), c.message) << c.location << "|" << c.description << "|" << c.n;
    }
    // The text format takes a 32-character table name.
    ExportOptions options = Request();
    CExportDialogModel model(options, 0, "", "");
    model.FormatSelect(3);
    // Set after the format, since FormatSelect refits the location; assigned directly, "/d/" stays
    // as it is.
    model.location = "/d/";
    model.description = std::string(32, 'L');
    model.RowClick(0);
    EXPECT_EQ(model.OkCheck(), std::nullopt);
}

// Leaving a model without Apply stands for Cancel. The second model then works on the same options
// and shows what Apply writes.
TEST(ExportDialogModel, OkWritesBackAndCancelLeavesTheRequest)
{
    ExportOptions options = Request();
    {
        CExportDialogModel cancelled(options, 0, "", "");
        cancelled.location = "/elsewhere";
        cancelled.RowClick(0);
    }
    ExportOptions expected = Request();
    expected.format = ExportOptions::Excel97; // the one value copied at once
    EXPECT_EQ(options.path, expected.path);
    EXPECT_EQ(options.channels, expected.channels);
    EXPECT_EQ(options.statisticsMask, expected.statisticsMask);
    EXPECT_EQ(options.format, expected.format);

    CExportDialogModel model(options, 0, "", "");
    model.location = "/data/run.xls";
    // The blank and the '/' both become underscores, so the table name cannot add a folder to the
    // path.
    model.description = "Run 4/x";
    model.elapsed = false;
    model.unitIndex = ExportOptions::Seconds;
    model.everyNth = false;
    model.nText = "65536";
    model.statistics = {false, true, false, false, false, true};
    model.startDate = std::chrono::year(2024) / 2 / 29;
    model.startTime = std::chrono::seconds(3661);
    model.endDate = std::chrono::year(2024) / 3 / 1;
    model.endTime = std::chrono::seconds(0);
    // Clicked in the order 2, 0, yet the channels come out as A, C.
    model.RowClick(2);
    model.RowClick(0);
    ASSERT_EQ(model.OkCheck(), std::nullopt);
    model.Apply();
    EXPECT_EQ(options.path, "/data/run.xls");
    EXPECT_EQ(options.table, "Run_4_x");
    EXPECT_FALSE(options.elapsed);
    EXPECT_EQ(options.elapsedUnit, ExportOptions::Seconds);
    EXPECT_FALSE(options.everyNth);
    EXPECT_EQ(options.n, 65536);
    EXPECT_EQ(options.statisticsMask, Average | Spread);
    // 59 days after 1 January 2024 is 29 February (31 + 28), and 60 days is 1 March. 3661 seconds
    // are 01:01:01.
    EXPECT_EQ(options.start, At(1, 0, 0, 0) + std::chrono::days(59) + std::chrono::seconds(3661));
    EXPECT_EQ(options.end, At(1, 0, 0, 0) + std::chrono::days(60));
    EXPECT_EQ(options.channels, (std::vector<std::string>{"A", "C"})) << "in row order";

    // The viewer exports what the log recorded.
    ExportOptions viewer = Request(ExportProgram::Viewer);
    CExportDialogModel viewerModel(viewer, 0, "", "");
    viewerModel.location = "/d/v.xls";
    // Clears the boxes, yet the mask stays as recorded, because Apply writes it for the monitor
    // only.
    viewerModel.statistics = {};
    viewerModel.Apply();
    EXPECT_EQ(viewer.statisticsMask, Instantaneous | Average | Spread);
    EXPECT_EQ(viewer.channels, (std::vector<std::string>{"A", "B", "C"})) << "untouched: every channel";
}

TEST(ExportDialogModel, AsksBeforeReplacingAFile)
{
    qvtest::CTempFolder folder("qvexport-dialog");
    ExportOptions options = Request();
    CExportDialogModel model(options, 0, "", "");
    model.FormatSelect(3);
    // Assigned without a refit, so the typed name is still there when Target is asked; Target
    // takes only its folder.
    model.location = (folder / "any.txt").string();
    model.description = "Run 4";
    EXPECT_EQ(model.Target(), folder / "Run_4.csv");
    EXPECT_EQ(model.OverwriteQuestion(), std::nullopt);
    // The temporary stream is destroyed at the end of this statement, so the file exists, closed,
    // before the next question.
    std::ofstream(folder / "Run_4.csv") << "old";
    EXPECT_EQ(model.OverwriteQuestion(),
              "The file " + (folder / "Run_4.csv").string() + " already exists.  Ok to overwrite?");
}

} // namespace
