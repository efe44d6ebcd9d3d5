// The monitor whole on the demonstration as qvdemo leaves it, the way a user
// meets it: the program starts on the demo workspace without asking, the
// report shows live values, the chart draws inside its page in the first
// minute, the log records once started, a unit chosen is there again after
// the program is closed and started again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QComboBox>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "Chart/ChartWidget.h"
#include "Database/QuorvaneDb.h"
#include "Demo/DemoDocument.h"
#include "Demo/DemoFiles.h"
#include "Input/ChartSettings.h"
#include "Input/InputChart.h"
#include "Input/InputDoc.h"
#include "Input/InputReport.h"
#include "Input/InputWnd.h"
#include "Input/UnitBar.h"
#include "LogManager/LogDoc.h"
#include "LogManager/LogView.h"
#include "Monitor/Templates.h"
#include "Profile/Profile.h"
#include "Shell/DocTemplate.h"
#include "Shell/MainFrame.h"
#include "Shell/Placement.h"
#include "Shell/Workspace.h"
#include "Workspace/WorkspaceDoc.h"
#include "Workspace/WorkspaceFile.h"
#include "qvtest/EventsUntil.h"
#include "qvtest/Files.h"
#include "qvtest/LogFiles.h"
#include "qvtest/MonitorRun.h"
#include "qvtest/Paints.h"
#include "qvtest/RefreshTick.h"

namespace {

using namespace Orvik::Quorvane;
using namespace Orvik::Quorvane::Input;
using qvtest::EventsUntil;

template <class Document> Document* Open(qvtest::CMonitorRun& run, const char* name)
{
    return qvtest::DocumentOpenGet<Document>(run.ApplicationGet(), run.PathOf(name));
}

CInputDoc* DemoMonitor(qvtest::CMonitorRun& run)
{
    return Open<CInputDoc>(run, Orvik::Demo::InputMonitorName);
}

CInputWnd& FrameOf(CInputDoc& document)
{
    return dynamic_cast<CInputWnd&>(*document.FramesGet().front());
}

// The texts of the chart's legend, top down.
std::vector<std::string> LegendOf(const Orvik::Chart::CChartModel& model)
{
    std::vector<std::string> texts;
    for (const auto& entry : model.FrameGet(500).legend)
        texts.push_back(entry.text);
    return texts;
}

TEST(DemoJourney, LiveAtOnceChartingInTheFirstMinuteAndTheUnitKept)
{
    // The program once on the bare configuration; closed, qvdemo writes the
    // demo beside it, as scripts/run does before every start.
    qvtest::CMonitorDemo run(ProgramTemplates());
    ASSERT_TRUE(run.StartedGet());
    ASSERT_TRUE(run.DemoRestart());
    ASSERT_TRUE(run.StartedGet());
    ASSERT_NE(WorkspaceGet(), nullptr) << "the demo workspace opens";
    EXPECT_EQ(WorkspaceGet()->DocumentGet().PathNameGet(), run.PathOf(Orvik::Demo::WorkspaceName));
    CInputDoc* monitor = DemoMonitor(run);
    ASSERT_NE(monitor, nullptr);
    CInputWnd& frame = FrameOf(*monitor);

    CInputReport& report = frame.ReportGet();
    const auto shown = [&](unsigned short id) {
        return !report.item(report.ItemGet(id), CInputReport::Value)->text().isEmpty();
    };
    EXPECT_TRUE(EventsUntil([&] {
        return shown(Orvik::Demo::TypeK) && shown(Orvik::Demo::ColdJunction) && shown(Orvik::Demo::Voltmeter);
    })) << "live values in the report";

    // The first points lie inside the page shown, and the page is short
    // enough that a minute of them is plain to see.
    const auto& model = *frame.ChartGet().Core().ModelGet();
    // The type K thermocouple's series: its first points drawn (the first
    // may be a gap, taken before the first scan).
    std::vector<std::int64_t> drawn;
    EXPECT_TRUE(EventsUntil([&] {
        drawn.clear();
        for (std::int64_t point = 0; point < std::min<std::int64_t>(model.PointCountGet(), 10); ++point)
            if (model.ValueGet(0, point) != CChartViewCore::NoValue) drawn.push_back(point);
        return drawn.size() >= 2;
    })) << "the chart draws";
    // The legend keys the lines drawn: the temperatures the demo charts, no
    // input the chart's unit cannot show.
    EXPECT_TRUE(EventsUntil([&] { return LegendOf(model).size() >= 3; }));
    EXPECT_EQ(LegendOf(model), (std::vector<std::string>{"Type K", "Cold junction", "Simulated reference"}));
    const auto [start, end] = model.VisibleRangeGet();
    EXPECT_EQ(start, 0.0);
    for (const std::int64_t point : drawn)
        EXPECT_LT(static_cast<double>(point), end) << "on the page";
    const ChartSettings settings = monitor->ChartSettingsGet();
    const double pageSeconds =
        (end - start) * model.AxisGet(Orvik::Chart::AxisId::Time).perPoint / TimeUnitScale(settings.TimeUnit);
    EXPECT_GT(pageSeconds, 60.0);
    EXPECT_LE(pageSeconds, 600.0) << "a minute is at least a tenth of the page";

    // The log manager's log starts as the user starts it, and records.
    auto* logs = Open<Database::CLogDoc>(run, Orvik::Demo::LogManagerName);
    ASSERT_NE(logs, nullptr);
    ASSERT_EQ(logs->ExperimentsGet().size(), 1u);
    Database::ExperimentHandle log = logs->ExperimentsGet().front();
    EXPECT_FALSE(log->IsActive()) << "ready, not running";
    auto* logView = logs->FramesGet().front()->findChild<Database::CLogView*>();
    ASSERT_NE(logView, nullptr);
    logView->LogActivate(0);
    EXPECT_TRUE(EventsUntil([&] { return log->DatabaseGet().LastCommittedReadingGet() >= 1; })) << "rows recorded";
    logView->LogDeactivate(0);
    EXPECT_FALSE(log->IsActive());

    QComboBox* units = frame.UnitBarGet().ListGet();
    units->setCurrentIndex(units->findText("Fahrenheit"));
    EXPECT_EQ(frame.ChartGet().Core().UnitGet(), Orvik::Unit::Fahrenheit);
    EXPECT_TRUE(run.ui->Requests().empty()) << run.ui->BoxTexts().join("\n").toStdString();

    ASSERT_TRUE(run.Restart());
    ASSERT_TRUE(run.StartedGet());
    ASSERT_NE(WorkspaceGet(), nullptr) << "the workspace reopens";
    EXPECT_EQ(WorkspaceGet()->DocumentGet().PathNameGet(), run.PathOf(Orvik::Demo::WorkspaceName));
    CInputDoc* again = DemoMonitor(run);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(FrameOf(*again).UnitBarGet().ActiveUnitGet(), Orvik::Unit::Fahrenheit);
    EXPECT_EQ(FrameOf(*again).ChartGet().Core().UnitGet(), Orvik::Unit::Fahrenheit);
    EXPECT_TRUE(run.ui->Requests().empty()) << "no box: " << run.ui->BoxTexts().join("\n").toStdString();
}

// The user ticks the voltmeter in the report: its series is shown, but a
// chart in degrees draws none of its values, which are no temperatures, so
// the legend, which keys the lines, does not list it.
TEST(DemoJourney, TheLegendListsNoInputTheChartsUnitCannotDraw)
{
    qvtest::CMonitorDemo run(ProgramTemplates());
    ASSERT_TRUE(run.DemoRestart());
    CInputDoc* monitor = DemoMonitor(run);
    ASSERT_NE(monitor, nullptr);
    CInputWnd& frame = FrameOf(*monitor);
    CInputReport& report = frame.ReportGet();
    const auto& model = *frame.ChartGet().Core().ModelGet();
    const auto series = [&](const std::string& legend) {
        for (int s = 0; s < model.SeriesCountGet(); ++s)
            if (model.SeriesLegendGet(s) == legend) return s;
        return -1;
    };
    const int typeK = series("Type K");
    const int simulated = series("Simulated reference");
    const int voltmeter = series("Voltmeter");
    ASSERT_GE(typeK, 0);
    ASSERT_GE(simulated, 0);
    ASSERT_GE(voltmeter, 0);
    const auto drawn = [&](int s) {
        int count = 0;
        for (std::int64_t point = 0; point < model.PointCountGet(); ++point)
            if (model.ValueGet(s, point) != CChartViewCore::NoValue) ++count;
        return count;
    };

    const int row = report.ItemGet(Orvik::Demo::Voltmeter);
    ASSERT_EQ(report.item(row, CInputReport::Check)->checkState(), Qt::Unchecked);
    report.ItemClick(report.CBaseReportView::ItemGet(row, CInputReport::Check));
    ASSERT_EQ(report.item(row, CInputReport::Check)->checkState(), Qt::Checked);
    EXPECT_TRUE(model.SeriesShownGet(voltmeter));
    // Two more points of the type K drawn since, the voltmeter sampled with
    // them, and the simulator's first value.
    const int before = drawn(typeK);
    EXPECT_TRUE(EventsUntil([&] { return drawn(typeK) >= before + 2 && drawn(simulated) > 0; }));
    EXPECT_EQ(drawn(voltmeter), 0);
    EXPECT_EQ(LegendOf(model), (std::vector<std::string>{"Type K", "Cold junction", "Simulated reference"}));
}

// The user has the chart sample once an hour and unticks the type K in the
// report: its line goes at once, not at the next sample.
TEST(DemoJourney, AnInputUntickedLeavesAnHourlyChartAtOnce)
{
    qvtest::CMonitorDemo run(ProgramTemplates());
    ASSERT_TRUE(run.DemoRestart());
    CInputDoc* monitor = DemoMonitor(run);
    ASSERT_NE(monitor, nullptr);
    CInputWnd& frame = FrameOf(*monitor);
    ChartSettings settings = monitor->ChartSettingsGet();
    settings.TimeUnit = 2; // hours
    settings.UpdateInterval = 1.0f;
    settings.Duration = 48.0f;
    settings.Page = 24.0f;
    settings.TickSpacing = 6.0f;
    monitor->ChartSettingsSet(settings, true);
    CChartViewCore& core = frame.ChartGet().Core();
    const auto& model = *core.ModelGet();
    // The first sample, taken within a second, has the buffer take the hour:
    // the next one is an hour away. Its refresh runs at the next tick.
    const Plintho::System::Time::CRelativeTime hour(0, 1);
    EXPECT_TRUE(EventsUntil([&] { return core.IntervalGet() == hour && core.BufferGet().IntervalGet() == hour; }));
    EXPECT_TRUE(EventsUntil([&] { return !LegendOf(model).empty() && LegendOf(model).front() == "Type K"; }));
    ASSERT_TRUE(qvtest::RefreshTickWait());
    std::vector<std::string> expected = LegendOf(model);
    expected.erase(expected.begin());

    qvtest::CPaints paints;
    frame.ChartGet().Widget().installEventFilter(&paints);
    CInputReport& report = frame.ReportGet();
    const int row = report.ItemGet(Orvik::Demo::TypeK);
    report.ItemClick(report.CBaseReportView::ItemGet(row, CInputReport::Check));
    ASSERT_EQ(report.item(row, CInputReport::Check)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(EventsUntil([&] { return paints.count > 0; })) << "repainted";
    frame.ChartGet().Widget().removeEventFilter(&paints);
    EXPECT_EQ(LegendOf(model), expected);
}

// The demo's log file replaced by another program's database and its input
// monitor's file garbled: each refusal is one box that names the file, the
// refused database and its folder stay as they were, and the workspace, which
// still holds the log manager, is not called empty.
TEST(DemoJourney, EachRefusedDocumentIsOneBoxAndAWorkspaceWithALogManagerIsNotEmpty)
{
    qvtest::CMonitorDemo run(ProgramTemplates());
    ASSERT_TRUE(run.StartedGet());
    const std::string folder = run.FolderGet().toStdString();
    const std::string log = run.PathOf(Orvik::Demo::LogName).toStdString();
    const QString monitor = run.PathOf(Orvik::Demo::InputMonitorName);
    std::string foreign;
    run.ui->Clear();
    for (int box = 0; box < 8; ++box)
        run.ui->Answer(Orvik::Ui::Button::Ok);
    ASSERT_TRUE(run.Restart([&] {
        Orvik::Demo::FilesWrite(folder);
        std::filesystem::remove(log);
        qvtest::ForeignWriteAheadMake(log);
        foreign = qvtest::FileContents(log);
        std::ofstream(monitor.toStdString(), std::ios::binary | std::ios::trunc) << "garbled";
        Orvik::Profile::CProfile().IntegerSet(Orvik::Profile::Settings, Orvik::Profile::LoadLastWorkspace, 1);
    }));
    ASSERT_TRUE(run.StartedGet());
    ASSERT_NE(WorkspaceGet(), nullptr);
    auto* logs = Open<Database::CLogDoc>(run, Orvik::Demo::LogManagerName);
    ASSERT_NE(logs, nullptr) << "the log manager stays in the workspace";
    EXPECT_TRUE(logs->ExperimentsGet().empty());
    EXPECT_EQ(DemoMonitor(run), nullptr);

    const QStringList boxes = run.ui->BoxTexts();
    const auto naming = [&](const QString& file) {
        return std::count_if(boxes.begin(), boxes.end(), [&](const QString& text) { return text.contains(file); });
    };
    EXPECT_EQ(naming(QString::fromStdString(log)), 1) << boxes.join("\n|").toStdString();
    EXPECT_TRUE(boxes.contains(QString::fromLatin1(Database::CQuorvaneDb::InvalidText) + "\n" +
                               QString::fromStdString(log) + ": The file has no DataTable."))
        << boxes.join("\n|").toStdString();
    EXPECT_EQ(naming(monitor), 1) << boxes.join("\n|").toStdString();
    for (const QString& text : boxes)
        EXPECT_FALSE(text.startsWith("The workspace is currently empty.")) << "the log manager is in it";
    EXPECT_EQ(boxes.size(), 2) << boxes.join("\n|").toStdString();

    EXPECT_TRUE(qvtest::FileContents(log) == foreign) << "the refused file changed";
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(log + suffix)) << suffix;
}

// The input records of a workspace's text after its placement.
std::vector<Workspace::InputRecord> RecordsOf(const std::string& bytes)
{
    const auto record =
        Workspace::CWorkspaceFile::Read(bytes.substr(Placement::Size), [](std::uint16_t id) -> std::optional<bool> {
            return id == Orvik::Demo::DifferentialK;
        });
    return record.inputs;
}

std::string Text(const std::vector<Workspace::InputRecord>& records)
{
    std::ostringstream text;
    for (const auto& r : records) {
        text << r.id << " '" << r.alias << "' " << r.units;
        if (r.reference)
            text << " ref " << r.reference->fixed << ' ' << r.reference->temperature << ' ' << r.reference->probe;
        text << '\n';
    }
    return text.str();
}

// Other programs ask the monitor for its inputs' names on the session bus
// ("Probe Names"); the server learns them from the workspace's input records,
// which the demo's workspace holds as the program saves them.
TEST(DemoJourney, OtherProgramsReadTheInputsNamesFromTheFirstStart)
{
    qvtest::CMonitorDemo run(ProgramTemplates());
    std::string written;
    ASSERT_TRUE(run.Restart([&] {
        Orvik::Demo::FilesWrite(run.FolderGet().toStdString());
        Orvik::Profile::CProfile().IntegerSet(Orvik::Profile::Settings, Orvik::Profile::LoadLastWorkspace, 1);
        std::ifstream file(run.PathOf(Orvik::Demo::WorkspaceName).toStdString(), std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(file), {});
    }));
    ASSERT_NE(WorkspaceGet(), nullptr);
    ASSERT_NE(run.dde, nullptr);
    EXPECT_EQ(run.dde->names,
              (std::map<std::uint16_t, std::string>{{Orvik::Demo::TypeK, "Type K"},
                                                    {Orvik::Demo::ColdJunction, "Cold junction"},
                                                    {Orvik::Demo::Voltmeter, "Voltmeter"},
                                                    {Orvik::Demo::DifferentialK, "Differential K"},
                                                    {Orvik::Demo::SimulatedReference, "Simulated reference"}}));

    // The records qvdemo wrote are those the program saves, untouched.
    auto* workspace = dynamic_cast<Workspace::CWorkspaceDoc*>(&WorkspaceGet()->DocumentGet());
    ASSERT_NE(workspace, nullptr);
    std::ostringstream saved;
    workspace->Store(saved);
    EXPECT_EQ(Text(RecordsOf(written)), Text(RecordsOf(saved.str())));
    EXPECT_EQ(RecordsOf(written).size(), Orvik::Demo::Demo().inputs.size());
}

// Every series the legend keys has a line of its own: no two of them lie on
// each other (apart by more than a fiftieth of the value axis, some pixels).
TEST(DemoJourney, EveryLegendEntryHasALineOfItsOwn)
{
    qvtest::CMonitorDemo run(ProgramTemplates());
    ASSERT_TRUE(run.DemoRestart());
    CInputDoc* monitor = DemoMonitor(run);
    ASSERT_NE(monitor, nullptr);
    const auto& model = *FrameOf(*monitor).ChartGet().Core().ModelGet();
    // The latest drawn value of each series the legend lists.
    const auto latest = [&] {
        std::map<std::string, double> values;
        for (const std::string& legend : LegendOf(model))
            for (int s = 0; s < model.SeriesCountGet(); ++s) {
                if (model.SeriesLegendGet(s) != legend) continue;
                for (std::int64_t point = model.PointCountGet() - 1; point >= 0; --point)
                    if (const double value = model.ValueGet(s, point); value != CChartViewCore::NoValue) {
                        values[legend] = value;
                        break;
                    }
            }
        return values;
    };
    std::map<std::string, double> values;
    EXPECT_TRUE(EventsUntil([&] {
        values = latest();
        return values.size() >= 3;
    })) << "every legend entry drawn";
    const auto axis = model.AxisGet(Orvik::Chart::AxisId::Value);
    const double margin = (axis.maximum - axis.minimum) / 50.0;
    ASSERT_GT(margin, 0.0);
    for (auto a = values.begin(); a != values.end(); ++a)
        for (auto b = std::next(a); b != values.end(); ++b)
            EXPECT_GT(std::abs(a->second - b->second), margin)
                << a->first << " at " << a->second << " hides " << b->first << " at " << b->second;
}

// Windows > Cascade, then Tile, on the demo in a window of a desktop's
// usual size: each window still shows its content, the input monitor its
// chart and its report, the log manager its list whole.
TEST(DemoJourney, ArrangedWindowsShowTheirContent)
{
    qvtest::CMonitorDemo run(ProgramTemplates());
    ASSERT_TRUE(run.DemoRestart());
    CMainFrame& main = run.MainFrameGet();
    main.showNormal();
    main.resize(1152, 720);
    CInputDoc* monitor = DemoMonitor(run);
    ASSERT_NE(monitor, nullptr);
    CInputWnd& input = FrameOf(*monitor);
    auto* logs = Open<Database::CLogDoc>(run, Orvik::Demo::LogManagerName);
    ASSERT_NE(logs, nullptr);
    ASSERT_FALSE(logs->ViewsGet().empty());
    Database::CLogView& list = *logs->ViewsGet().front();
    ASSERT_TRUE(EventsUntil([&] { return input.isVisible() && list.isVisible(); }));

    for (const int command : {Command::WindowCascade, Command::WindowTile}) {
        SCOPED_TRACE(command == Command::WindowCascade ? "cascade" : "tile");
        main.CommandsUpdate();
        QAction* arrange = main.CommandGet(command);
        ASSERT_TRUE(arrange->isEnabled());
        arrange->trigger();
        const auto sizes = [&] {
            return "area " + std::to_string(main.MdiAreaGet()->width()) + " x " +
                   std::to_string(main.MdiAreaGet()->height()) + ", input monitor " + std::to_string(input.width()) +
                   " x " + std::to_string(input.height()) + ", chart " + std::to_string(input.ChartGet().width()) +
                   " x " + std::to_string(input.ChartGet().height()) + ", report " +
                   std::to_string(input.ReportGet().viewport()->height()) + " high for " +
                   std::to_string(input.ReportGet().rowCount()) + " rows, log manager " +
                   std::to_string(list.viewport()->width()) + " x " + std::to_string(list.viewport()->height()) +
                   " for columns " + std::to_string(list.horizontalHeader()->length());
        };
        // The report shows every input of the demo, the chart a plot of
        // some size, the list every column and every log.
        const auto shown = [&] {
            CInputReport& report = input.ReportGet();
            int columns = 0;
            for (int column = 0; column < list.columnCount(); ++column)
                columns += list.columnWidth(column);
            return input.ChartGet().height() >= 200 && input.ChartGet().width() >= 400 &&
                   report.viewport()->height() >= report.rowCount() * report.verticalHeader()->defaultSectionSize() &&
                   list.viewport()->width() >= columns && list.rowCount() >= 1 &&
                   list.viewport()->height() >= list.rowCount() * list.verticalHeader()->defaultSectionSize();
        };
        EXPECT_TRUE(EventsUntil(shown)) << sizes();
        // Each window within the area, its title bar reachable.
        const QRect area = main.MdiAreaGet()->viewport()->rect();
        for (QMdiSubWindow* window : main.MdiAreaGet()->subWindowList())
            EXPECT_TRUE(area.contains(window->geometry())) << sizes();
    }
}

} // namespace
