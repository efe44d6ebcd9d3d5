/*
 * Checks that text written through CSaveFileExport reaches the target only on Commit, and that
 * failures throw logdb_error with text beginning with the path. The steps share one target file,
 * so each expects the contents the previous one left.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Export/SaveFileExport.h"
#include "LogDb/Error.h"
#include "qvtest/Files.h"
#include "qvtest/FileSizeLimit.h"
#include "qvtest/TempFolder.h"
#include "qvtest/ThrownText.h"

using namespace Orvik::Quorvane::Database;

namespace {

TEST(SaveFileExport, ReplacesOnlyOnCommitAndNamesTheFileOnFailure)
{
    qvtest::CTempFolder folder("qvexport-save");
    const std::filesystem::path target = folder / "out.csv";
    std::ofstream(target) << "old";
    {
        // Leaves scope without Commit, so destruction must discard the text before the checks
        // below run.
        CSaveFileExport file;
        file.Open(target);
        file.Write("new, not committed");
    }
    EXPECT_EQ(qvtest::FileContents(target), "old");
    EXPECT_EQ(qvtest::FileCount(folder.Path()), 1u) << "no temporary is left";
    {
        // A head written last replaces bytes in place.
        CSaveFileExport file;
        file.Open(target);
        file.Write("n??");
        file.Rewrite(1, "ew");
        file.Write(", more");
        // Offsets count from 0 at the file's start: in "new, more", byte 5 is the m.
        file.Rewrite(5, "M");
        file.Commit();
    }
    EXPECT_EQ(qvtest::FileContents(target), "new, More");
    {
        CSaveFileExport file;
        file.Open(target);
        file.Write("new");
        file.Commit();
    }
    EXPECT_EQ(qvtest::FileContents(target), "new");

    std::ofstream(folder / "plain") << "a file";
    // One parent folder is missing, the other is a regular file.
    for (const std::filesystem::path& bad : {folder / "none" / "x.csv", folder / "plain" / "x.csv"}) {
        CSaveFileExport file;
        const std::string text = qvtest::ThrownText<logdb_error>([&] { file.Open(bad); });
        EXPECT_EQ(text.rfind(bad.string() + ": open failed", 0), 0u) << text;
    }

    // A disk that fills up halfway: the old file stays.
    const std::string big(1 << 20, 'x');
    std::string text;
    {
        // The 1 MiB text exceeds this limit; the error may surface in Write or only in Commit, so
        // the lambda holds both.
        qvtest::CFileSizeLimit limit(4096);
        text = qvtest::ThrownText<logdb_error>([&] {
            CSaveFileExport file;
            file.Open(target);
            file.Write(big);
            file.Commit();
        });
    }
    EXPECT_EQ(text.rfind(target.string() + ": ", 0), 0u) << text;
    EXPECT_NE(text.find("File too large"), std::string::npos) << text;
    EXPECT_EQ(qvtest::FileContents(target), "new");
    // These are out.csv and plain; a leftover temporary would make three.
    EXPECT_EQ(qvtest::FileCount(folder.Path()), 2u);
}

} // namespace
