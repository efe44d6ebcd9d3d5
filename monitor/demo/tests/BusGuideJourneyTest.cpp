// The user guide's words on the monitor's values on the session bus, held to
// the program a client meets: the monitor itself on the demo's files, as
// quorvane-demo starts it, on the test's own session bus. The guide's
// examples run as a user pastes them into a shell, and every item of its
// tables, asked for with gdbus, has the form the guide gives.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Demo/DemoDocument.h"
#include "Demo/DemoFiles.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/Ci.h"
#include "qvtest/DdeGuide.h"
#include "qvtest/EnvironmentSet.h"
#include "qvtest/TempFolder.h"
#include "qvtest/TempProfile.h"
#include "qvtest/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

const char* const BusName = "org.orvik.Quorvane.DDE.QVMonitor";
const char* const SystemPath = "/org/orvik/Quorvane/DDE/System";
const char* const TopicPath = "/org/orvik/Quorvane/DDE/Demo_2eqvc";

struct Printed {
    int status = -1;
    std::string output; // standard output and error
};

// What `arguments` prints until it ends (a minute at most).
Printed Printout(const std::vector<std::string>& arguments)
{
    qvtest::CChildProcess program(arguments, false, true);
    Printed printed;
    printed.output = program.OutputRead(60s);
    program.Kill();
    printed.status = program.Wait();
    return printed;
}

// An item asked for with gdbus, as the guide's example asks.
Printed Request(const std::string& path, const std::string& item)
{
    return Printout({"gdbus", "call", "--session", "--dest", BusName, "--object-path", path, "--method",
                     "org.orvik.Quorvane.DDE.Topic.Request", item, "TEXT"});
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The value of a line the guide's Advise example prints, "Temperatures
// ['101.234', ..., '']", as the monitor sent it: the entries joined by tabs.
std::optional<std::string> AdvisedValue(const std::string& line)
{
    std::smatch match;
    if (!std::regex_match(line, match, std::regex(R"(Temperatures \[(.*)\])"))) return std::nullopt;
    const std::string list = match[1];
    std::string value;
    const std::regex entry(R"('([^']*)'(, )?)");
    std::size_t covered = 0;
    for (auto found = std::sregex_iterator(list.begin(), list.end(), entry); found != std::sregex_iterator(); ++found) {
        if (found->position() != static_cast<std::ptrdiff_t>(covered)) return std::nullopt;
        if (covered != 0) value += '\t';
        value += (*found)[1].str();
        covered += static_cast<std::size_t>(found->length());
    }
    if (covered != list.size()) return std::nullopt;
    return value;
}

const qvtest::DdeGuideItem* Find(const std::vector<qvtest::DdeGuideItem>& items, const std::string& name)
{
    for (const auto& item : items)
        if (item.item == name) return &item;
    return nullptr;
}

TEST(DemoProgram, TheGuidesSessionBusExamplesAndItemsHoldOnTheDemo)
{
    const std::string page = qvtest::GuidePage("monitor.html");
    const auto systemItems = qvtest::DdeGuideItems(page, "dde-system-items");
    const auto topicItems = qvtest::DdeGuideItems(page, "dde-topic-items");
    const auto requestExample = qvtest::GuidePre(page, "dde-request-example");
    const auto requestPrinted = qvtest::GuidePre(page, "dde-request-printed");
    const auto adviseExample = qvtest::GuidePre(page, "dde-advise-example");
    const auto advisePrinted = qvtest::GuidePre(page, "dde-advise-printed");
    const auto noTime = qvtest::GuideText(page, "dde-time-none");
    ASSERT_FALSE(systemItems.empty() || topicItems.empty()) << "the guide gives the items of both topics";
    ASSERT_TRUE(requestExample && requestPrinted) << "the guide gives a Request example";
    ASSERT_TRUE(adviseExample && advisePrinted) << "the guide gives an Advise example";
    ASSERT_TRUE(noTime.has_value());
    const qvtest::DdeGuideItem* temperatures = Find(topicItems, "Temperatures");
    ASSERT_NE(temperatures, nullptr);
    const std::size_t inputs = Orvik::Demo::Demo().inputs.size();

    // The guide's own examples have the forms it gives.
    for (const auto* items : {&systemItems, &topicItems})
        for (const auto& item : *items) {
            if (item.form == "no data" || item.form == "the text shown") continue;
            const auto value = qvtest::GdbusBytes(item.printed);
            ASSERT_TRUE(value.has_value()) << item.item << ": " << item.printed;
            EXPECT_EQ(qvtest::DdeFormMismatch(item, *value, inputs), "") << "the guide's example";
        }

    const qvtest::CTempProfile profile;
    const qvtest::CTempFolder folder("qvbusguide");
    Orvik::Demo::FilesWrite(folder.Path());
    const qvtest::CEnvironmentSet profileFolder("QV_PROFILE_FOLDER", profile.PathGet().toStdString());
    const qvtest::CEnvironmentSet scenario("LB00201_SCENARIO", QV_SOURCE_DIR "/monitor/demo/demo.scenario");
    // The shell of a desktop: its own python3 first, the one with its
    // GObject bindings.
    const char* path = std::getenv("PATH");
    const qvtest::CEnvironmentSet desktopPath("PATH", std::string("/usr/bin:/bin:") + (path ? path : ""));
    qvtest::CChildProcess monitor({QV_BINARY_DIR "/bin/QVMonitor"});
    ASSERT_TRUE(monitor.Started());

    // Once every input has had a value, no time is that of none.
    std::string timestamps;
    ASSERT_TRUE(qvtest::WaitUntil(
        [&] {
            const Printed printed = Request(TopicPath, "Timestamps");
            const auto value = qvtest::GdbusBytes(Lines(printed.output).empty() ? "" : Lines(printed.output)[0]);
            timestamps = value ? *value : printed.output;
            return value && qvtest::DdeFormMismatch(*Find(topicItems, "Timestamps"), *value, inputs).empty() &&
                   value->find(*noTime) == std::string::npos;
        },
        180s))
        << timestamps;

    // Every item of the guide's tables, as the guide gives it.
    std::map<std::string, std::string> values;
    for (const auto& [topicPath, items] : {std::pair{SystemPath, &systemItems}, std::pair{TopicPath, &topicItems}})
        for (const auto& item : *items) {
            const Printed printed = Request(topicPath, item.item);
            if (item.form == "no data") {
                EXPECT_NE(printed.status, 0) << item.item;
                EXPECT_NE(printed.output.find(item.printed), std::string::npos) << item.item << ": " << printed.output;
                continue;
            }
            const std::vector<std::string> lines = Lines(printed.output);
            const auto value = qvtest::GdbusBytes(lines.size() == 1 ? lines[0] : "");
            ASSERT_TRUE(value.has_value()) << item.item << ": " << printed.output;
            EXPECT_EQ(qvtest::DdeFormMismatch(item, *value, inputs), "");
            values[item.item] = *value;
        }
    // One unit for every input, the chart's; each value in its input's own
    // unit: the voltmeter's 1.5 mV in volts, the type K in Celsius.
    EXPECT_EQ(values["Temperature Units"], "Celsius");
    std::map<std::string, double> byName;
    {
        std::istringstream names(values["Probe Names"]), numbers(values["Temperatures"]);
        std::string name, number;
        while (std::getline(names, name, '\t') && std::getline(numbers, number, '\t'))
            byName[name] = std::strtod(number.c_str(), nullptr);
    }
    EXPECT_NEAR(byName["Voltmeter"], 0.0015, 0.0005) << values["Temperatures"];
    EXPECT_GT(byName["Type K"], 90.0) << values["Temperatures"];
    EXPECT_LT(byName["Type K"], 160.0) << values["Temperatures"];

    // The Request example, pasted: the topics as shown, then the temperatures.
    const Printed requested = Printout({"sh", "-c", *requestExample});
    EXPECT_EQ(requested.status, 0) << requested.output;
    const std::vector<std::string> shown = Lines(*requestPrinted);
    const std::vector<std::string> got = Lines(requested.output);
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_EQ(got.size(), 2u) << requested.output;
    EXPECT_EQ(got[0], shown[0]);
    for (const std::string& line : {shown[1], got[1]}) {
        const auto value = qvtest::GdbusBytes(line);
        ASSERT_TRUE(value.has_value()) << line;
        EXPECT_EQ(qvtest::DdeFormMismatch(*temperatures, *value, inputs), "");
    }

    // The Advise example, pasted: a line for each scan until it is ended.
    const auto shownAdvise = AdvisedValue(*advisePrinted);
    ASSERT_TRUE(shownAdvise.has_value()) << *advisePrinted;
    EXPECT_EQ(qvtest::DdeFormMismatch(*temperatures, *shownAdvise, inputs), "") << "the guide's example";
    if (Printout({"python3", "-c", "import gi"}).status != 0) QV_NOT_INSTALLED("python3-gi");
    qvtest::CChildProcess advised({"sh", "-c", "exec " + *adviseExample}, false, true);
    std::string heard;
    const auto scansHeard = [&](int scans) {
        for (int scan = 0; scan < scans; ++scan) {
            const auto line = advised.LineRead(60s);
            ASSERT_TRUE(line.has_value()) << "an update each scan: " << heard;
            heard += *line + "\n";
            const auto value = AdvisedValue(*line);
            ASSERT_TRUE(value.has_value()) << *line;
            EXPECT_EQ(qvtest::DdeFormMismatch(*temperatures, *value, inputs), "");
        }
    };
    scansHeard(2);
    if (HasFatalFailure()) return;

    // The monitor ends and starts again: the example links itself again as
    // the guide says a client does, and goes on printing.
    ASSERT_TRUE(monitor.SignalDeliver(SIGTERM, 60s));
    ASSERT_TRUE(monitor.EndWait(60s)) << monitor.EndTextGet();
    qvtest::CChildProcess again({QV_BINARY_DIR "/bin/QVMonitor"});
    ASSERT_TRUE(again.Started());
    ASSERT_TRUE(qvtest::WaitUntil([&] { return Request(TopicPath, "Temperatures").status == 0; }, 180s));
    // What the example printed before the end, long since, is no update of
    // the monitor started again.
    while (const auto line = advised.LineRead(0ms))
        heard += *line + "\n";
    scansHeard(2);
}

} // namespace
