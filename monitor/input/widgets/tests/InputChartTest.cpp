// The input chart with its frame's bars on the simulated converter: layout
// kept across a reopen, settings applied, reset, and the bars as widgets.
#include "InputMonitorSupport.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>

#include "Chart/ChartWidget.h"
#include "Input/InputChart.h"
#include "Input/InputWnd.h"
#include "Input/OffsetDialogWidget.h"
#include "Input/TimerBar.h"
#include "Input/UnitBar.h"
#include "Plintho/Debug.h"
#include "Shell/DocTemplate.h"
#include "Shell/Units.h"
#include "qvtest/TempProfile.h"

namespace {

using namespace InputMonitorTest;

CInputWnd& FrameOf(CInputDoc& document)
{
    return dynamic_cast<CInputWnd&>(*document.FramesGet().front());
}

TEST_F(Monitor, ReopeningRestoresBarsLegendUnitAndLayoutFile)
{
    CInputDoc* document = run.InputMonitorNew("chart", true);
    ASSERT_NE(document, nullptr);
    CInputWnd& frame = FrameOf(*document);
    CInputChart& chart = frame.ChartGet();
    EXPECT_EQ(chart.Core().SeriesCountGet(), 5) << "every visible input sampled";
    EXPECT_EQ(chart.Core().ModelGet()->AxisGet(Orvik::Chart::AxisId::Time).title, "Time (Minutes)");
    auto* unitBar = frame.InnerGet()->findChild<QToolBar*>("UnitBar");
    ASSERT_NE(unitBar, nullptr);
    frame.InnerGet()->addToolBar(Qt::BottomToolBarArea, unitBar);
    chart.Core().ModelGet()->LegendDockSet(0x103);
    auto* list = frame.UnitBarGet().ListGet();
    list->setCurrentIndex(list->findText("Fahrenheit"));
    EXPECT_EQ(chart.Core().UnitGet(), Orvik::Unit::Fahrenheit);
    chart.Widget().LegendAction()->setChecked(false);
    const QString path = document->PathNameGet();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no wait cursor left behind";

    // What the views write while closing leaves the document unmodified.
    document->SetModifiedFlag(false);
    document->ClosingSubject::notify(AspectClosing);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->DisplayUnitGet(), Orvik::Unit::Fahrenheit);
    EXPECT_EQ(document->PanelPlacementGet(), 0x103);

    run.ui->Answer(Orvik::Ui::Button::Ok);
    frame.close();
    EXPECT_TRUE(std::filesystem::exists((path + ".cht").toStdString()));

    CInputDoc* reopened = Open(path);
    ASSERT_NE(reopened, nullptr);
    CInputWnd& again = FrameOf(*reopened);
    EXPECT_EQ(again.InnerGet()->toolBarArea(again.InnerGet()->findChild<QToolBar*>("UnitBar")), Qt::BottomToolBarArea);
    EXPECT_EQ(again.ChartGet().Core().ModelGet()->LegendDockGet(), 0x103u);
    EXPECT_EQ(again.UnitBarGet().ActiveUnitGet(), Orvik::Unit::Fahrenheit);
    EXPECT_EQ(again.UnitBarGet().ListGet()->currentText(), "Fahrenheit");
    EXPECT_FALSE(again.ChartGet().Core().ModelGet()->LegendShownGet()) << "the layout file";
}

// A new monitor's time axis shows a page of its history, never the whole of
// it, and the file keeps a usable page and tick spacing.
TEST_F(Monitor, ANewMonitorShowsAPageAndStoresIt)
{
    CInputDoc* document = run.InputMonitorNew("page", true);
    ASSERT_NE(document, nullptr);
    CInputWnd& frame = FrameOf(*document);
    const ChartSettings settings = document->ChartSettingsGet();
    EXPECT_GT(settings.Page, 0.0f);
    EXPECT_LT(settings.Page, settings.Duration);
    EXPECT_GT(settings.TickSpacing, 0.0f);
    EXPECT_LE(settings.TickSpacing, settings.Page);
    const auto& model = *frame.ChartGet().Core().ModelGet();
    const auto [start, end] = model.VisibleRangeGet();
    EXPECT_EQ(start, 0.0);
    EXPECT_GT(end, 0.0);
    // The page, or less when the plot is narrower than the page's points.
    EXPECT_LE((end - start) * model.AxisGet(Orvik::Chart::AxisId::Time).perPoint, settings.Page * 1.001);
    EXPECT_LT(end, static_cast<double>(model.PointCountGet()));

    const QString path = document->PathNameGet();
    frame.close();
    std::istringstream stored(FileBytes(path).substr(Placement::Size));
    InputMonitorFile file;
    file.Read(stored);
    EXPECT_GT(file.settings.Page, 0.0f);
    EXPECT_GT(file.settings.TickSpacing, 0.0f);
}

// The unit chosen in the unit bar is what the file keeps when the user
// closes the monitor, and what the monitor shows again.
TEST_F(Monitor, TheChosenUnitIsKept)
{
    CInputDoc* document = run.InputMonitorNew("unit", true);
    ASSERT_NE(document, nullptr);
    auto* list = FrameOf(*document).UnitBarGet().ListGet();
    list->setCurrentIndex(list->findText("Kelvin"));
    const QString path = document->PathNameGet();
    FrameOf(*document).close();
    std::istringstream stored(FileBytes(path).substr(Placement::Size));
    InputMonitorFile file;
    file.Read(stored);
    EXPECT_EQ(file.displayUnit, Orvik::Unit::Kelvin);

    run.ui->Answer(Orvik::Ui::Button::Ok); // the differential thermocouples' reminder
    CInputDoc* reopened = Open(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(FrameOf(*reopened).UnitBarGet().ActiveUnitGet(), Orvik::Unit::Kelvin);
    EXPECT_EQ(FrameOf(*reopened).ChartGet().Core().UnitGet(), Orvik::Unit::Kelvin);
}

TEST_F(Monitor, ADamagedLayoutFileOrNoneKeepsTheStartLayout)
{
    CInputDoc* document = run.InputMonitorNew("damaged", true);
    ASSERT_NE(document, nullptr);
    const QString path = document->PathNameGet();
    run.ui->Answer(Orvik::Ui::Button::Ok);
    FrameOf(*document).close();
    BytesWrite(path + ".cht", "{ not a layout");
    CInputDoc* reopened = Open(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(FrameOf(*reopened).ChartGet().Core().ModelGet()->LegendShownGet());
    run.ui->Answer(Orvik::Ui::Button::Ok);
    FrameOf(*reopened).close();

    // An untitled monitor has no layout file, not even ".cht" here.
    const auto working = std::filesystem::current_path();
    std::filesystem::current_path(run.FolderGet().toStdString());
    run.ui->Answer(Orvik::Ui::Button::Ok);
    CDocTemplate* monitors = nullptr;
    for (CDocTemplate* docTemplate : run.ApplicationGet().DocTemplatesGet())
        if (docTemplate->Matches("x.qvi")) monitors = docTemplate;
    ASSERT_NE(monitors, nullptr);
    auto* untitled = dynamic_cast<CInputDoc*>(monitors->OpenDocumentFile(QString()));
    ASSERT_NE(untitled, nullptr);
    EXPECT_TRUE(FrameOf(*untitled).ChartGet().LayoutPathGet().isEmpty());
    untitled->SetModifiedFlag(false);
    untitled->OnCloseDocument();
    EXPECT_FALSE(std::filesystem::exists(".cht"));
    std::filesystem::current_path(working);
}

// The layout file is written once the view's lock is let go: the buffer's
// updates, which wait for that lock, never wait for the disk. A folder in
// the layout's place makes the save fail and say so; at that moment the
// lock must be free.
TEST_F(Monitor, LayoutIsWrittenOutsideTheViewLock)
{
    CInputDoc* document = run.InputMonitorNew("unlocked", true);
    ASSERT_NE(document, nullptr);
    std::recursive_mutex& lock = FrameOf(*document).ChartGet().Core().LockGet();
    std::filesystem::create_directory((document->PathNameGet() + ".cht").toStdString());
    std::optional<bool> free;
    const Plintho::Debug::Sink previous = Plintho::Debug::SinkSet([&](std::string_view text) {
        if (text.find("CInputChart: layout not saved") == std::string_view::npos) return;
        // From another thread: the lock is recursive.
        std::thread([&] {
            free = lock.try_lock();
            if (*free) lock.unlock();
        }).join();
    });
    run.ui->Answer(Orvik::Ui::Button::Ok);
    FrameOf(*document).close();
    Plintho::Debug::SinkSet(previous);
    ASSERT_TRUE(free.has_value()) << "the failed save is reported";
    EXPECT_TRUE(*free) << "written under the view's lock";
}

TEST_F(Monitor, NothingWatchedStillSamplesAllAndResetClearsThePoints)
{
    InputMonitorFile body;
    body.configurationPath = run.ConfigurationGet().toStdString();
    body.settings.TimeUnit = 0; // seconds: a point a tenth of a second
    body.settings.Duration = 60.0f;
    body.settings.Page = 5.0f;
    const QString path = run.PathOf("empty.qvi");
    BytesWrite(path, MonitorFileBytes(body));
    CInputDoc* document = Open(path);
    ASSERT_NE(document, nullptr);
    CInputChart& chart = FrameOf(*document).ChartGet();
    auto& model = *chart.Core().ModelGet();
    EXPECT_EQ(model.SeriesCountGet(), 5);
    for (int series = 0; series < model.SeriesCountGet(); ++series)
        EXPECT_FALSE(model.SeriesShownGet(series)) << series;
    ChartSettings settings = document->ChartSettingsGet();
    settings.ScrollEnabled = 1;
    settings.Page = 5.0f;
    settings.TickSpacing = 10.0f;
    document->ChartSettingsSet(settings, true);
    EXPECT_EQ(document->ChartSettingsGet().TickSpacing, 2.5f) << "a page shorter than the ticks: half a page";

    ASSERT_TRUE(EventsUntil([&] { return model.ValueGet(0, 0) != CChartViewCore::NoValue; })) << "sampled";
    // Under the view's lock: no update draws between the reset and the look.
    std::lock_guard lock(chart.Core().LockGet());
    FrameOf(*document).TimerBarGet().findChild<QPushButton*>(QString::number(CTimerBar::Reset))->click();
    EXPECT_EQ(model.ValueGet(0, 0), CChartViewCore::NoValue) << "reset clears the points";
}

// The document goes at once when its frame closes, the frame only later:
// whatever reaches the frame in between (its first layout, a resize) must
// not reach into the document. Closed before any event ran, round after
// round (ASan).
TEST_F(Monitor, AFrameClosedAtOnceTouchesNothingOfItsDocument)
{
    InputMonitorFile body;
    body.configurationPath = run.ConfigurationGet().toStdString();
    const QString path = run.PathOf("brief.qvi");
    BytesWrite(path, MonitorFileBytes(body));
    for (int round = 0; round < 3; ++round) {
        run.ui->Clear();
        run.ui->Answer(Orvik::Ui::Button::Ok); // the differential thermocouples' reminder
        CInputDoc* document = Open(path);
        ASSERT_NE(document, nullptr) << round;
        QPointer<QWidget> frame = document->FramesGet().front();
        frame->close();
        ASSERT_TRUE(EventsUntil([&] { return frame.isNull(); })) << round;
    }
}

TEST(InputBarWidgets, TimerTextUnitListAndOffsetDialog)
{
    qvtest::Application();
    qvtest::CTempProfile profile;
    auto ui = std::make_shared<Orvik::Ui::CScriptedUi>();
    Orvik::Ui::CServicesScope scope(ui);

    std::chrono::steady_clock::time_point now{};
    CTimerBar timer(nullptr, [&] { return now; });
    now += std::chrono::seconds(75);
    timer.TimeUnitSet(1);
    timer.OnTimer();
    EXPECT_TRUE(timer.findChild<QLineEdit*>(QString::number(CTimerBar::Elapsed))
                    ->text()
                    .startsWith("1.25 minutes or 0 days 00:01:15 @ "));

    int restarts = 0;
    CUnitBar units([&] { ++restarts; });
    units.UnitsSet(UnitsAll());
    QComboBox* list = units.ListGet();
    EXPECT_EQ(list->count(), 9);
    EXPECT_EQ(list->itemText(0), "Celsius") << "sorted by name";
    EXPECT_EQ(list->currentText(), "Celsius") << "the DefUnits setting";
    list->setCurrentIndex(list->findText("Kelvin"));
    EXPECT_EQ(units.ActiveUnitGet(), Orvik::Unit::Kelvin);
    EXPECT_EQ(restarts, 2);

    ui->Dialog([](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>(QString::number(COffsetDialog::Coefficient));
        EXPECT_EQ(edit->text(), "8");
        edit->setText("501");
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        edit->setText("500");
        dialog.accept();
    });
    ui->Answer(Orvik::Ui::Button::Ok);
    OffsetAveragingShow(nullptr);
    EXPECT_EQ(ui->BoxTexts(), QStringList{"Please enter an integer between 2 and 500."});
    EXPECT_TRUE(ui->Failures().isEmpty());
}

} // namespace
