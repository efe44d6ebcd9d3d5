/*
 * Exports a small log through CQuorvaneDb and compares the written files, the SQL text and the
 * errors with exact expected values. Each test starts with a fresh temporary folder holding a
 * one-input log, opens that log, adds rows timed in seconds after noon, and exports them with
 * options built by the fixture. The same second count feeds both the row times and the export
 * range, so the rows are sure to fall inside it. File counts before and after an export show
 * whether it left temporaries behind.
 */
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Database/QuorvaneDb.h"
#include "Database/UserNotice.h"
#include "Plintho/Debug.h"
#include "qvtest/Files.h"
#include "qvtest/FileSizeLimit.h"
#include "qvtest/KilledSave.h"
#include "qvtest/TempFolder.h"
#include "qvtest/ThrownText.h"

using namespace Orvik::Quorvane::Database;
using Plintho::System::Time::CRelativeTime;
using Plintho::System::Time::CTime;

namespace {

// Only minutes and seconds are derived, so the argument must stay from 0 to 3599: At(399) is
// 12:06:39, while 3600 would give minute 60.
CTime At(int second)
{
    CTime time;
    time.year = 2024;
    time.month = 1;
    time.day = 1;
    time.hour = 12;
    time.minute = second / 60;
    time.second = second % 60;
    return time;
}

// Gives the same moment as At for the same argument, in the type the export range takes.
std::chrono::local_seconds Local(int second)
{
    using namespace std::chrono;
    return local_days{year(2024) / 1 / 1} + hours(12) + seconds(second);
}

class QuorvaneDbExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserNoticeSet(nullptr);
        // Only input 3 has a name here. The source is static and so outlives the fixture; it is
        // cleared after Create, and the exports still find "A" because the name is stored in the
        // log.
        CQuorvaneDb::InputAliasSourceSet([](std::uint16_t id) -> std::optional<std::string> {
            return id == 3 ? std::optional<std::string>("A") : std::nullopt;
        });
        CQuorvaneDb::Info info;
        info.channels = {{3, 1}}; // interval 0: every entry writes a row
        CQuorvaneDb::Create(log, info);
        CQuorvaneDb::InputAliasSourceSet({});
    }

    // The range runs from 12:00:00 to 12:16:40 and so covers even the 400 rows of the longest
    // test. A text export takes its file name from "Run", giving Run.csv in the folder of the
    // path, whereas HTML and workbook exports use the path's own file name.
    ExportOptions Options(std::int32_t format, const std::filesystem::path& path) const
    {
        return ExportOptions(format, path.string(), "Run", false, ExportOptions::Minutes, Local(0), Local(1000), {"A"},
                             Instantaneous);
    }

    // The files of a folder, temporaries included.
    qvtest::CTempFolder folder{"qvdatabase-export"};
    // Must stay declared after the folder, because its initializer reads it.
    std::string log = (folder / "log.qvd").string();
};

TEST_F(QuorvaneDbExport, RowsJustWrittenAreInAndTheLogGoesOn)
{
    CQuorvaneDb db(log, true);
    // Quicker than the commit spacing: the rows are not yet committed.
    for (int i = 0; i < 5; ++i)
        db.AddTimedEntry(At(i), {{3, 20.5 + i}});
    // Starts after the rows are written and before the export, whose SQL line it has to catch.
    Plintho::Debug::Capture debug;
    db.Export(Options(ExportOptions::Text, folder / "out.txt"));
    EXPECT_EQ(qvtest::FileContents(folder / "Run.csv"), "\xEF\xBB\xBFTime,A (°C)\r\n2024-01-01 12:00:00,20.5\r\n"
                                                        "2024-01-01 12:00:01,21.5\r\n2024-01-01 12:00:02,22.5\r\n"
                                                        "2024-01-01 12:00:03,23.5\r\n2024-01-01 12:00:04,24.5\r\n");
    EXPECT_NE(debug.Text().find("\nSQL 'SELECT Time, [A (°C)] INTO [Run#csv] IN \"" + folder.Path().string() +
                                "/\" \"Text;\" FROM DataTable WHERE CDbl(Time) >= 45292.500000000000000 AND "
                                "CDbl(Time) <= 45292.511574074072996 ORDER BY Time'.\n"),
              std::string::npos)
        << debug.Text();
    // A workbook's container gets its head last, written in place.
    db.Export(Options(ExportOptions::Excel97, folder / "out.xls"));
    const std::string book = qvtest::FileContents(folder / "out.xls");
    EXPECT_EQ(book.substr(0, 8), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    EXPECT_EQ(book.size() % 512, 0u);
    EXPECT_GE(book.size(), 512u + 4096u + 512u);
    // Readings 0 to 4 are taken, so number 5 shows that the exports left the numbering alone.
    db.AddTimedEntry(At(5), {{3, 1.0}});
    EXPECT_EQ(db.LastReadingGet(), 5);

    // These calls only build text, so the paths need not exist. Times are day numbers: noon is .5,
    // and 1000 s / 86400 adds 0.011574.
    EXPECT_EQ(db.ExportColumns(Options(ExportOptions::Text, "x")), "Time, [A (°C)]");
    EXPECT_EQ(db.ExportWhere(Options(ExportOptions::Text, "x")),
              "WHERE CDbl(Time) >= 45292.500000000000000 AND CDbl(Time) <= 45292.511574074072996 ORDER BY Time");
    EXPECT_EQ(db.ExportStatement(Options(ExportOptions::Html, "/d/x.html")),
              "SELECT Time, [A (°C)] INTO [x.html] IN \"/d/\" [\"HTML Export;\"] FROM DataTable WHERE CDbl(Time) >= "
              "45292.500000000000000 AND CDbl(Time) <= 45292.511574074072996 ORDER BY Time");

    db.Close();
    EXPECT_EQ(qvtest::ThrownText<std::bad_cast>([&] { db.Export(Options(ExportOptions::Text, "x")); }), "bad cast");
}

TEST_F(QuorvaneDbExport, FailuresNameTheFileAndKeepTheOldTarget)
{
    CQuorvaneDb db(log, true);
    for (int i = 0; i < 400; ++i)
        db.AddTimedEntry(At(i), {{3, 20.0 + i}});
    const std::filesystem::path old = folder / "old.html";
    // The unnamed stream closes at the end of the statement, so the content is on disk before any
    // export runs.
    std::ofstream(old) << "old content";
    std::ofstream(folder / "plain") << "a file";

    struct Case {
        std::string name;
        std::filesystem::path target;
        rlim_t limit; // 0: none
    };
    // The 400 rows need over 15000 bytes for their cells alone, so a limit of 2000 stops the
    // export partway.
    const Case cases[] = {
        {"missing folder", folder / "none" / "x.html", 0},
        {"folder under a regular file", folder / "plain" / "x.html", 0},
        {"disk full halfway", old, 2000},
    };
    for (const Case& c : cases) {
        // Counted anew for each case, since the folder also holds the log and whatever files it
        // keeps beside it.
        const std::size_t files = qvtest::FileCount(folder.Path());
        std::string text;
        {
            // Lives only in this block, so the limit is lifted before the checks and the next
            // case.
            std::optional<qvtest::CFileSizeLimit> limit;
            if (c.limit) limit.emplace(c.limit);
            text = qvtest::ThrownText<database_error>([&] { db.Export(Options(ExportOptions::Html, c.target)); });
        }
        EXPECT_NE(text.find(c.target.string()), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(qvtest::FileCount(folder.Path()), files) << c.name << ": no file or temporary is left";
        EXPECT_EQ(qvtest::FileContents(old), "old content") << c.name;
    }

    // An old target is replaced by the whole export.
    db.Export(Options(ExportOptions::Html, old));
    // The last row, i = 399, is 6 min 39 s after noon with value 20 + 399 = 419; finding it shows
    // the export ran to its end.
    EXPECT_NE(qvtest::FileContents(old).find("<td>2024-01-01 12:06:39</td><td>419</td>"), std::string::npos);

    // The log's own file is never the target, under any name.
    EXPECT_EQ(qvtest::ThrownText<database_error>(
                  [&] { db.Export(Options(ExportOptions::Excel95, folder / "." / "log.qvd")); }),
              "The export cannot replace the log database it reads.");
}

TEST_F(QuorvaneDbExport, AKilledExportLeavesNoTemporaryForEver)
{
    CQuorvaneDb db(log, true);
    db.AddTimedEntry(At(0), {{3, 20.5}});
    // Has to be the file the text export really writes, not out.txt, because the leftover is
    // looked for beside that target.
    const std::filesystem::path target = folder / "Run.csv";
    const std::string killed = qvtest::KilledSave(target);
    // Without a leftover the later checks would pass without proving anything.
    ASSERT_FALSE(killed.empty()) << "the killed export left its temporary";
    db.Export(Options(ExportOptions::Text, folder / "out.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / killed));
    EXPECT_EQ(qvtest::Temporaries(target), std::vector<std::string>{});
    EXPECT_EQ(qvtest::FileContents(target), "\xEF\xBB\xBFTime,A (°C)\r\n2024-01-01 12:00:00,20.5\r\n");
}

} // namespace
