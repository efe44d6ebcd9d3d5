// Reading document bodies and files into the subset model: results for
// wrong versions, counts, short data and files that are no documents.
#include "subset/SubsetConfig.h"

#include <sys/stat.h>

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "../../../../fuzz/SubsetReaderCheck.h"
#include "qvtest/ConfigSamples.h"
#include "SubsetTestSupport.h"
#include "qvtest/FuzzCases.h"
#include "qvtest/TempPath.h"

namespace {

using namespace SubsetTest;
using ConfigSamples::CBytes;

// Feeds the subset reader good, damaged and stored data and compares the result codes, and for
// good data the model too. The ReadBody helpers hand plain bytes straight to Read, one into a
// model the caller inspects, the other into a throwaway. The file test goes through Load instead,
// so it also covers the prefix, the scrambling and the refusal of paths that are not regular
// files.
int ReadBody(const std::string& body, CSubsetConfig& model)
{
    std::istringstream in(body);
    return model.Read(in);
}

int ReadBody(const std::string& body)
{
    CSubsetConfig model;
    return ReadBody(body, model);
}

TEST(SubsetRead, BodiesGiveTheirResults)
{
    // Enough bytes behind a damaged field that only that field's check fails.
    const std::string Padding(64, '\0');
    const std::string full = ConfigSamples::Body(ConfigSamples::Full());
    std::string wrongVersion = full;
    // The version is the first byte of the body. The case with 0x13 (19) and nothing behind it
    // expects BadVersion too, so the version must be judged before more data is asked for.
    wrongVersion[0] = 19;
    struct Case {
        const char* what;
        std::string body;
        int result;
    } cases[] = {
        {"full sample", full, Done},
        {"version 19", wrongVersion, BadVersion},
        {"version only", std::string(1, '\x13'), BadVersion},
        {"empty", "", BadStream},
        {"count one more", CBytes().u8(20).end(+1).data, BadCount},
        {"count one less", CBytes().u8(20).end(-1).data, BadCount},
        {"unknown section skipped and counted", CBytes().u8(20).u16(7).u32(2).u32(3).bytes("abc").u32(0).end().data,
         Done},
        {"unknown section beyond the data", CBytes().u8(20).u16(7).u32(1).u32(1000).bytes("abc").data, BadStream},
        {"input count beyond the data", CBytes().u8(20).u16(0).u32(0xFFFFFFFF).end().data, BadStream},
        {"name beyond the data",
         CBytes()
             .u8(20)
             .u16(0)
             .u32(1)
             .u32(0)
             .u8(0)
             .u16(0)
             .u8(0)
             .u16(0)
             .u16(8)
             .u16(1)
             .u16(1)
             .u32(0x7FFFFFFF)
             .bytes(Padding)
             .end()
             .data,
         BadStream},
        {"segments beyond the data", CBytes().u8(20).u16(0).u32(1).u32(0).u8(0).u16(0xFFFF).bytes(Padding).end().data,
         BadStream},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadBody(c.body), c.result) << c.what;
}

TEST(SubsetRead, EveryCutOfABodyIsDamaged)
{
    const std::string full = ConfigSamples::Body(ConfigSamples::Full());
    // Length 0 is the empty case of the test above, and the full length is left out because it
    // reads as Done. Cut at 1, only the version byte remains.
    for (std::size_t length = 1; length < full.size(); ++length)
        EXPECT_EQ(ReadBody(full.substr(0, length)), BadStream) << "cut at " << length;
}

TEST(SubsetRead, LegacyCodeReadsAs2201AndSetsTheTable)
{
    CSubsetConfig model;
    ASSERT_EQ(ReadBody(ConfigSamples::Body(ConfigSamples::Full()), model), Done);
    ASSERT_EQ(model.inputs.size(), 3u);
    EXPECT_EQ(model.inputs[1].implementation, 2201);
    EXPECT_TRUE(model.inputs[1].needsPolynomial);
    EXPECT_FALSE(model.inputs[0].needsPolynomial);
    EXPECT_TRUE(model.needsPolynomials);
    ASSERT_EQ(model.polynomials.size(), 1u);
    EXPECT_EQ(model.polynomials[0].inverse.coefficients.size(), 4u);
    // The length 8 is needed for the third name: built from the literal alone, the string would
    // end at the NUL after three characters.
    EXPECT_EQ(model.InputNames(), (std::vector<std::string>{"Oven K", "Custom", std::string("nul\0name", 8)}));
    EXPECT_TRUE(model.IsVisible(0));
    EXPECT_FALSE(model.IsVisible(-1));
    EXPECT_FALSE(model.IsVisible(3));
}

TEST(SubsetRead, FilesThatAreNoDocuments)
{
    const fs::path folder = qvtest::TempPath("subset-read");
    fs::remove_all(folder);
    fs::create_directories(folder / "a folder.qvc");
    Put(folder / "short.qvc", "abc");
    // Nothing ever writes to this pipe, so opening it for reading would block the test. Load has
    // to turn it down by its file type before the open.
    ASSERT_EQ(::mkfifo((folder / "fifo.qvc").c_str(), 0600), 0);
    PutDocument(folder / "good.qvc", ConfigSamples::Body(ConfigSamples::Full()));
    PutDocument(folder / "damaged.qvc", CBytes().u8(20).end(+1).data);

    CSubsetConfig model;
    // A good load comes first so that the model has names to lose; with an empty model the check
    // after each failed load would prove little.
    ASSERT_EQ(model.Load(folder / "good.qvc"), Done);
    const auto names = model.InputNames();
    const struct {
        const char* file;
        int result;
    } cases[] = {{"missing.qvc", NotOpened},
                 {"a folder.qvc", NotOpened},
                 {"fifo.qvc", NotOpened},
                 {"short.qvc", BadStream},
                 {"damaged.qvc", BadCount}};
    for (const auto& c : cases) {
        EXPECT_EQ(model.Load(folder / c.file), c.result) << c.file;
        EXPECT_EQ(model.InputNames(), names) << c.file << ": a failed load keeps the document";
    }
    fs::remove_all(folder);
}

TEST(SubsetRead, StoredFuzzCasesEndAsTheCoreReaderDoes)
{
    const auto cases = qvtest::FuzzCases();
    // Without this an empty list would skip the loop and pass with nothing compared.
    ASSERT_FALSE(cases.empty());
    // An empty string means the check found nothing to report; other text is printed with the
    // path, and the loop goes on to the next case.
    for (const auto& [path, bytes] : cases)
        EXPECT_EQ(SubsetFuzz::CheckBody(bytes.data(), bytes.size()), "") << path;
}

} // namespace
