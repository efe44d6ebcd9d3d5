// The chart bar, the axis dialogs and the chart view as widgets, off screen,
// with the user scripted.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "FakeChartDocument.h"
#include "InputMonitorSupport.h"
#include "Chart/ChartWidget.h"
#include "Input/ChartBar.h"
#include "Input/ChartDialogWidget.h"
#include "Input/ChartView.h"
#include "Input/YAxisSettingsDlgWidget.h"
#include "Profile/Profile.h"
#include "Shell/Application.h"
#include "Shell/Engine.h"
#include "Ui/ScriptedUi.h"
#include "config/Manager.h"
#include "input/SolidState.h"
#include "qvtest/EventsUntil.h"
#include "qvtest/Paints.h"
#include "qvtest/QtApplication.h"
#include "qvtest/RefreshTick.h"
#include "qvtest/TempProfile.h"

namespace {

using namespace Orvik::Quorvane::Input;
using Orvik::Ui::Button;
using Orvik::Ui::CScriptedUi;

using qvtest::EventsUntil;

template <class W> W* Child(QWidget& parent, int id)
{
    W* child = parent.findChild<W*>(QString::number(id));
    EXPECT_NE(child, nullptr) << id;
    return child;
}

class InputWidgets : public testing::Test {
protected:
    InputWidgets() : ui(std::make_shared<CScriptedUi>()), scope(ui) { qvtest::Application(); }
    ~InputWidgets() override { EXPECT_TRUE(ui->Failures().isEmpty()); }

    qvtest::CTempProfile profile;
    std::shared_ptr<CScriptedUi> ui;
    Orvik::Ui::CServicesScope scope;
    InputTest::FakeChartDocument document;
};

TEST_F(InputWidgets, YAxisDialogStaysOpenOnEqualBoundsAndCancelKeepsEverything)
{
    ui->Dialog([](QDialog& dialog) {
        auto* autoScale = Child<QCheckBox>(dialog, CYAxisSettingsDlg::AutoScale);
        auto* minimum = Child<QLineEdit>(dialog, CYAxisSettingsDlg::Minimum);
        EXPECT_FALSE(minimum->isEnabled()) << "auto scale on: the bounds are off";
        autoScale->click();
        EXPECT_TRUE(minimum->isEnabled());
        minimum->setText("30");
        dialog.accept(); // Min equals Max: the box, and the dialog stays open
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        dialog.reject();
    });
    ui->Answer(Button::Ok);
    CChartBar bar([this] { return &document; });
    Child<QPushButton>(bar, CChartBar::YAxisSettings)->click();
    EXPECT_EQ(ui->BoxTexts(), QStringList{"Please enter distinct Min and Max Y Axis values"});
    EXPECT_EQ(document.stores, 0);
    EXPECT_FALSE(document.pending);
    EXPECT_FALSE(document.yDecimals.has_value());

    ui->Dialog([](QDialog& dialog) {
        Child<QCheckBox>(dialog, CYAxisSettingsDlg::AutoScale)->click();
        Child<QLineEdit>(dialog, CYAxisSettingsDlg::Minimum)->setText("50");
        Child<QLineEdit>(dialog, CYAxisSettingsDlg::Maximum)->setText("10");
        dialog.accept();
    });
    Child<QPushButton>(bar, CChartBar::YAxisSettings)->click();
    EXPECT_EQ(document.settings.YMinimum, 10.0f);
    EXPECT_EQ(document.settings.YMaximum, 50.0f);
    EXPECT_TRUE(document.pending);
    EXPECT_EQ(document.yDecimals, 2);

    // Without an active monitor the buttons open nothing.
    const std::size_t requests = ui->Requests().size();
    CChartBar idle([] { return nullptr; });
    Child<QPushButton>(idle, CChartBar::XAxisSettings)->click();
    Child<QPushButton>(idle, CChartBar::YAxisSettings)->click();
    EXPECT_EQ(ui->Requests().size(), requests);
}

TEST_F(InputWidgets, XAxisDialogShowsTheBudgetAndStoresOnOk)
{
    CChartMemory::Program().ChartMemoryTotal = 1000000;
    CChartMemory::Program().ChartMemoryFree = 1000000;
    CChartMemory::Program().InputMonitorCount = 1;
    document.settings.SeriesCount = 4;
    ui->Dialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "X Axis Settings");
        EXPECT_EQ(Child<QLabel>(dialog, 1240)->text(), "57 %");
        EXPECT_EQ(Child<QLabel>(dialog, 1138)->text(), "Minute(s)");
        auto* units = Child<QComboBox>(dialog, CChartDialog::Units);
        EXPECT_EQ(units->itemText(0), "Day(s)") << "sorted";
        EXPECT_EQ(units->currentText(), "Minute(s)");
        // 600 minutes need twice as much: above the budget.
        auto* duration = Child<QLineEdit>(dialog, CChartDialog::Duration);
        duration->selectAll();
        QTest::keyClicks(duration, "600");
        EXPECT_EQ(Child<QLabel>(dialog, 1240)->text(), ">100 %");
        duration->selectAll();
        QTest::keyClicks(duration, "300");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    CChartBar bar([this] { return &document; });
    Child<QPushButton>(bar, CChartBar::XAxisSettings)->click();
    EXPECT_EQ(document.notifications, 1);
    EXPECT_EQ(document.settings.Duration, 300.0f);
    EXPECT_GT(document.settings.MemoryShare, 0);
    EXPECT_EQ(CChartMemory::Program().ChartMemoryFree, 1000000 - document.settings.MemoryShare);
}

// A chart view on one solid-state probe (id 7, "Oven") of an engine of its
// own, shown off screen and laid out.
class ProbeChart : public InputWidgets {
protected:
    ProbeChart()
    {
        static_cast<tessel::Property::alias<Orvik::IO::AIO>&>(*probe).set("Oven");
        Orvik::Quorvane::EngineFactorySet(
            [this] { return std::make_unique<InputMonitorTest::ProbeEngine>(std::vector{probe}); });
        const std::string path = folder.path().toStdString() + "/plant.qvc";
        Orvik::Config::CManager().Write(path);
        Orvik::Profile::CProfile().TextSet(Orvik::Profile::Settings, Orvik::Profile::ConfigurationPath,
                                           QString::fromStdString(path));
        application = std::make_unique<Orvik::Quorvane::CApplication>();
        view = std::make_unique<Orvik::Quorvane::CChartView>(nullptr, document);
        view->resize(640, 400);
        view->show();
        EXPECT_TRUE(EventsUntil([&] { return view->PlotWidthGet() > 0; }));
    }
    ~ProbeChart() override
    {
        view.reset();
        application.reset();
        Orvik::Quorvane::EngineFactorySet({});
    }

    /// One series, the probe's, of 50 points, a point a millisecond.
    void SeriesSet()
    {
        auto& core = view->Core();
        core.IntervalSet(Plintho::System::Time::CRelativeTime(0, 0, 0, 0, 1));
        core.ModelGet()->PointCountSet(50);
        core.LegendsSet({7});
        core.CreateSeries({7});
        core.Reset();
        core.InputWatch(probe);
    }

    const xstl::handle<Orvik::IO::AInput> probe{new Orvik::Input::Implementation::CSolidState(
        7, 1, Orvik::IO::CCalibration(), Orvik::IO::CCalibration({{0.0, {0.0, 1.0}}}), 1.0,
        xstl::handle<Orvik::IO::AInput>(), true)};
    QTemporaryDir folder;
    std::unique_ptr<Orvik::Quorvane::CApplication> application;
    std::unique_ptr<Orvik::Quorvane::CChartView> view;
};

TEST_F(ProbeChart, ChartViewRefreshesOnTheUserInterfaceThread)
{
    EXPECT_EQ(view->PlotWidthGet(), view->Widget().PlotWidthGet());
    EXPECT_TRUE(document.pending) << "the first refresh applies the value axis";
    SeriesSet();
    auto& core = view->Core();
    EXPECT_EQ(core.ModelGet()->SeriesLegendGet(0), "Oven");
    probe->RawValueSet(Orvik::Unit::Kelvin, 300.0, {});
    probe->RawValueProcess();
    // Drawn on the buffer thread, refreshed here: the pending settings,
    // the scale and the colours reach the document.
    ASSERT_TRUE(EventsUntil([&] { return !document.pending && !document.reports.empty(); }));
    EXPECT_EQ(document.reports.back().at(7), 0x0000FFu);
    // 26.85 °C with two decimals: 26.8 to 26.9, rounded outward in tenths.
    document.yDecimals = 2;
    document.pending = true;
    ASSERT_TRUE(EventsUntil([&] {
        const auto axis = core.ModelGet()->AxisGet(Orvik::Chart::AxisId::Value);
        return !document.pending && axis.minimum == 26.8 && axis.maximum == 26.9;
    }));
}

// However often values and aliases change, the chart repaints once a second
// at the most, and shows what came last.
TEST_F(ProbeChart, AStreamOfChangesRepaintsTheChartOnceASecond)
{
    SeriesSet();
    qvtest::CPaints paints(view.get());
    // The set-up's refresh first.
    ASSERT_TRUE(qvtest::RefreshTickWait());
    view->Widget().installEventFilter(&paints);
    QElapsedTimer clock;
    clock.start();
    std::string alias;
    for (int n = 0; clock.elapsed() < 1500; ++n) {
        alias = "Oven " + std::to_string(n);
        static_cast<tessel::Property::alias<Orvik::IO::AIO>&>(*probe).set(alias);
        probe->RawValueSet(Orvik::Unit::Kelvin, 300.0 + n % 10, {});
        probe->RawValueProcess();
        QTest::qWait(5);
    }
    const qint64 elapsed = clock.elapsed();
    EXPECT_TRUE(EventsUntil([&] { return view->Core().ModelGet()->SeriesLegendGet(0) == alias; }));
    view->Widget().removeEventFilter(&paints);
    // A paint a second (a timer may fire up to 5 % early), and one at each end.
    EXPECT_LE(paints.count, static_cast<int>(elapsed / 950) + 2);
    EXPECT_GE(paints.count, 2) << "it goes on repainting while changes come";
}

// A series shown or hidden, or a unit chosen, shows at once: not at the next
// sample, which may be an hour away.
TEST_F(ProbeChart, ShowHideAndUnitRepaintWithoutWaitingForASample)
{
    SeriesSet();
    auto& core = view->Core();
    const Plintho::System::Time::CRelativeTime hour(0, 1);
    core.IntervalSet(hour);
    // The buffer takes the hour at its next sample, whose refresh runs at the
    // next tick; then nothing is sampled.
    ASSERT_TRUE(EventsUntil([&] { return core.BufferGet().IntervalGet() == hour; }));
    ASSERT_TRUE(qvtest::RefreshTickWait());
    qvtest::CPaints paints(view.get());
    view->Widget().installEventFilter(&paints);
    const auto repainted = [&](const std::function<void()>& change) {
        paints.count = 0;
        change();
        return QTest::qWaitFor([&] { return paints.count > 0; }, 10000);
    };
    EXPECT_TRUE(repainted([&] { core.SeriesHide(probe); })) << "hidden";
    EXPECT_TRUE(repainted([&] { core.SeriesShow(probe); })) << "shown";
    EXPECT_TRUE(repainted([&] { core.UnitSet(Orvik::Unit::Fahrenheit); })) << "another unit";
    view->Widget().removeEventFilter(&paints);
}

} // namespace
