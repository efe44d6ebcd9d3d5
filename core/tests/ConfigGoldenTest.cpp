// Checks the document reader and writer against the independent Python
// implementation in golden/qvc_golden.py, in both directions.
#include "config/Manager.h"
#include "config/ScrambleKey.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "qvtest/ConfigSamples.h"
#include "qvtest/GoldenScript.h"

namespace {

namespace fs = std::filesystem;
using namespace Orvik::Config;

int RunPython(std::vector<std::string> arguments)
{
    return qvtest::RunGoldenScript(std::move(arguments), ScrambleKey);
}

std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ConfigGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _folder =
            fs::temp_directory_path() / (std::string("qv-golden-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }

    fs::path _folder;
};

TEST_F(ConfigGolden, PythonReadsWhatTheWriterWrites)
{
    const fs::path file = _folder / "cpp.qvc";
    ConfigSamples::Full().Write(file.string());
    EXPECT_EQ(RunPython({"check", file.string()}), 0);
}

TEST_F(ConfigGolden, ReaderReadsWhatPythonWrites)
{
    // Python writes the subset tool's size fields, code 22 as 2201 and an
    // unknown section; the reader must get the sample document back, and the
    // writer must then produce Python's own body byte for byte.
    const fs::path file = _folder / "py.qvc";
    const fs::path body = _folder / "py.body";
    ASSERT_EQ(RunPython({"make", file.string(), body.string()}), 0);
    const CManager doc(file.string());
    EXPECT_EQ(doc.inputs, ConfigSamples::Full().inputs);
    EXPECT_EQ(doc.hardware, ConfigSamples::Full().hardware);
    EXPECT_EQ(ConfigSamples::Body(doc), Contents(body));
    EXPECT_EQ(ConfigSamples::Body(ConfigSamples::Full()), Contents(body));
}

} // namespace
