// What qvdemo leaves in its folder: both configurations, the workspace with
// its documents read back by the programs' own readers, and the profile
// naming them even when a profile was there before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "Demo/DemoDocument.h"
#include "Demo/DemoFiles.h"
#include "Input/InputMonitorFile.h"
#include "LogManager/LogManagerFile.h"
#include "Profile/Profile.h"
#include "Shell/Placement.h"
#include "Workspace/WorkspaceFile.h"
#include "config/Manager.h"
#include "qvtest/GuideTables.h"
#include "qvtest/TempProfile.h"
#include "subset/SubsetConfig.h"

namespace {

namespace fs = std::filesystem;
using namespace Orvik::Demo;

std::string Bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A document file's body, after the frame placement.
std::istringstream Body(const fs::path& path)
{
    std::istringstream body(Bytes(path).substr(Orvik::Quorvane::Placement::Size));
    body.exceptions(std::ios::failbit | std::ios::badbit);
    return body;
}

class DemoFiles : public testing::Test {
protected:
    qvtest::CTempProfile profile;
    QTemporaryDir folder;
    fs::path base = fs::path(folder.path().toStdString());
    Orvik::Profile::CProfile settings;
};

TEST_F(DemoFiles, TheWorkspaceAndItsDocumentsNamedInAProfileThatWasThere)
{
    // A profile from an earlier run, naming something else.
    ASSERT_TRUE(settings.TextSet(Orvik::Profile::Settings, Orvik::Profile::ConfigurationPath, "/elsewhere/x.qvc"));
    ASSERT_TRUE(settings.TextSet(Orvik::Profile::Settings, Orvik::Profile::LastWorkspace, QString()));
    FilesWrite(base);

    const std::string configuration = (base / ConfigurationName).string();
    EXPECT_EQ(settings.TextGet(Orvik::Profile::Settings, Orvik::Profile::ConfigurationPath).toStdString(),
              configuration);
    EXPECT_EQ(settings.TextGet(Orvik::Profile::Settings, Orvik::Profile::LastWorkspace).toStdString(),
              (base / WorkspaceName).string());
    Orvik::Config::CManager demo;
    demo.Read(configuration);
    EXPECT_EQ(demo.inputs.size(), Demo().inputs.size());

    std::string text = Bytes(base / WorkspaceName).substr(Orvik::Quorvane::Placement::Size);
    const auto workspace =
        Orvik::Quorvane::Workspace::CWorkspaceFile::Read(text, [](std::uint16_t) { return std::optional<bool>(); });
    EXPECT_EQ(workspace.configuration, configuration);
    EXPECT_EQ(workspace.active, (base / InputMonitorName).string());
    EXPECT_EQ(workspace.members,
              (std::vector<std::string>{(base / LogManagerName).string(), (base / InputMonitorName).string()}));

    Orvik::Quorvane::Input::InputMonitorFile monitor;
    auto body = Body(base / InputMonitorName);
    monitor.Read(body);
    EXPECT_EQ(monitor.configurationPath, configuration);
    // The temperatures only: the voltmeter has no line on a chart in degrees.
    EXPECT_EQ(monitor.ids, (std::vector<std::uint16_t>{TypeK, ColdJunction, SimulatedReference}));

    body = Body(base / LogManagerName);
    Orvik::Quorvane::Database::LogManagerContent logs;
    EXPECT_EQ(Orvik::Quorvane::Database::CLogManagerFile::PathRead(body), configuration);
    Orvik::Quorvane::Database::CLogManagerFile::BodyRead(body, logs);
    ASSERT_EQ(logs.logs.size(), 1u);
    EXPECT_EQ(logs.logs[0].path, (base / LogName).string());
    EXPECT_FALSE(logs.logs[0].active) << "ready to start, not running";
    EXPECT_EQ(logs.logs[0].ids.size(), Demo().inputs.size());
    EXPECT_TRUE(fs::is_regular_file(base / LogName));
}

TEST_F(DemoFiles, ARunAgainKeepsWhatTheUserChangedAndNamesItAgain)
{
    FilesWrite(base);
    const std::string changed = "changed by the program";
    std::ofstream(base / InputMonitorName, std::ios::binary) << changed;
    fs::remove(base / ConfigurationName);
    ASSERT_TRUE(settings.TextSet(Orvik::Profile::Settings, Orvik::Profile::LastWorkspace, QString()));
    FilesWrite(base);
    EXPECT_EQ(Bytes(base / InputMonitorName), changed);
    EXPECT_TRUE(fs::is_regular_file(base / ConfigurationName));
    EXPECT_EQ(settings.TextGet(Orvik::Profile::Settings, Orvik::Profile::LastWorkspace).toStdString(),
              (base / WorkspaceName).string());
}

// The subset tool reduces a configuration of one instrument only: the demo
// offers one, and the reduced copy reads back.
TEST_F(DemoFiles, TheOneInstrumentConfigurationReduces)
{
    FilesWrite(base);
    Orvik::Subset::CSubsetConfig both;
    ASSERT_EQ(both.Load(base / ConfigurationName), Orvik::Subset::Done);
    EXPECT_EQ(both.Reduce(base / "both.qvc", {0}), Orvik::Subset::NotOneDevice);

    Orvik::Subset::CSubsetConfig one;
    ASSERT_EQ(one.Load(base / OneInstrumentName), Orvik::Subset::Done);
    ASSERT_EQ(one.inputs.size(), 3u);
    // Saved, perhaps with a note for the user (the notes save too).
    const auto saved = [](int result) {
        return result == Orvik::Subset::Done || result == Orvik::Subset::NoteRange ||
               result == Orvik::Subset::NoteReference;
    };
    EXPECT_PRED1(saved, one.Reduce(base / "typeK.qvc", {0}));
    EXPECT_PRED1(saved, one.Reduce(base / "voltmeter.qvc", {2}));
    Orvik::Config::CManager reduced;
    reduced.Read((base / "typeK.qvc").string());
    ASSERT_EQ(reduced.inputs.size(), 2u) << "its cold junction comes along";
    EXPECT_EQ(reduced.inputs[0].id, TypeK);
    EXPECT_EQ(reduced.inputs[1].id, ColdJunction);
}

// The names in double quotes in `text`, in order.
std::vector<std::string> Quoted(const std::string& text)
{
    std::vector<std::string> names;
    const std::regex quoted("\"([^\"]+)\"");
    for (auto found = std::sregex_iterator(text.begin(), text.end(), quoted); found != std::sregex_iterator(); ++found)
        names.push_back((*found)[1]);
    return names;
}

// What a passage on Demo-one.qvc says (white space folded): the inputs it
// holds, named before the sentence on what is left out, and that sentence's
// names: the input left out, then its reference.
struct OneInstrumentWords {
    std::vector<std::string> held;
    std::vector<std::string> leftOut;
};

std::optional<OneInstrumentWords> WordsOf(std::string passage)
{
    passage = std::regex_replace(passage, std::regex("\\s+"), " ");
    const std::size_t left = passage.find("left out");
    if (left == std::string::npos) return std::nullopt;
    const std::size_t begin = passage.rfind(". ", left);
    const std::size_t end = passage.find(". ", left);
    if (begin == std::string::npos) return std::nullopt;
    return OneInstrumentWords{Quoted(passage.substr(0, begin)), Quoted(passage.substr(begin, end - begin))};
}

// The README and the guide name the inputs of Demo-one.qvc, and which input
// of the model 201 stays out of it and why: the words agree with the files.
TEST_F(DemoFiles, TheWordsOnTheOneInstrumentConfigurationAgreeWithIt)
{
    FilesWrite(base);
    Orvik::Config::CManager one, demo;
    one.Read((base / OneInstrumentName).string());
    demo.Read((base / ConfigurationName).string());
    std::vector<std::string> held;
    for (const auto& input : one.inputs)
        held.push_back(input.name);
    std::vector<std::string> leftOut; // the converter's input left out, then its reference
    for (const auto& input : demo.inputs) {
        const bool inOne =
            std::any_of(one.inputs.begin(), one.inputs.end(), [&](const auto& kept) { return kept.id == input.id; });
        if (input.connection != Converter || inOne) continue;
        leftOut.push_back(input.name);
        for (const auto& reference : demo.inputs)
            if (reference.id == input.reference) {
                EXPECT_NE(reference.connection, Converter) << "its reference is on another instrument";
                leftOut.push_back(reference.name);
            }
    }
    ASSERT_EQ(leftOut.size(), 2u);

    std::string readme;
    {
        std::ifstream file(QV_SOURCE_DIR "/README.md", std::ios::binary);
        readme.assign(std::istreambuf_iterator<char>(file), {});
    }
    const std::size_t start = readme.find("`Demo-one.qvc` holds");
    ASSERT_NE(start, std::string::npos);
    std::string cell;
    for (const qvtest::GuideRow& row : qvtest::GuideTable(qvtest::GuidePage("index.html"), "demo-files"))
        if (row.size() == 2 && row[0].codes == std::vector<std::string>{OneInstrumentName}) cell = row[1].text;
    const std::pair<const char*, std::string> passages[] = {
        {"README.md", readme.substr(start, readme.find("\n\n", start) - start)}, {"the guide", cell}};
    for (const auto& [where, passage] : passages) {
        const auto words = WordsOf(passage);
        ASSERT_TRUE(words.has_value()) << where << " says what is left out of " << OneInstrumentName << ": " << passage;
        EXPECT_EQ(words->held, held) << where;
        EXPECT_EQ(words->leftOut, leftOut) << where;
    }
}

} // namespace
