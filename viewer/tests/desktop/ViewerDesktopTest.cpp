// The viewer on a desktop of 1280x800 whose window manager draws title bars,
// the way a user first meets it with the demo's log: the window fits the
// screen and shows the chart's title whole beside a plot large enough to
// read.
#include <gtest/gtest.h>

#include <filesystem>

#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "../core/tests/ViewerFixture.h"
#include "Chart/ChartWidget.h"
#include "Ui/ScriptedUi.h"
#include "Viewer/ChartView.h"
#include "Viewer/DbFilterDlg.h"
#include "Viewer/MainFrame.h"
#include "Viewer/ViewerApp.h"
#include "qvtest/Desktop.h"
#include "qvtest/TempProfile.h"

namespace {

using namespace viewertest;
namespace V = Orvik::Quorvane::Viewer;

TEST(ViewerDesktop, TheFirstWindowShowsTheChartsTitleAndAReadablePlot)
{
    QV_DESKTOP_TEST_START();
    auto ui = std::make_shared<Orvik::Ui::CScriptedUi>();
    Orvik::Ui::CServicesScope scope(ui);
    qvtest::CTempProfile profile;
    qvtest::CTempFolder folder("qvviewer");
    // The demo's log where scripts/run leaves it, made on the stand-in
    // converter, its five inputs in degrees Celsius and volts.
    const std::filesystem::path path = folder / "build/release/demo/Demo.qvd";
    std::filesystem::create_directories(path.parent_path());
    LogLayout layout = Layout(5, 1);
    layout.channels[3] = 9;
    const auto values = [](int row) { return std::vector<std::optional<double>>{100.0, 25.0, 1.0 + row, 0.5, 25.0}; };
    LogMake(path, layout, {"Type K", "Cold junction", "Voltmeter", "Differential K", "Simulated reference"}, 15, values,
            1);
    {
        CConnection connection;
        connection.Open(path, CConnection::Access::ReadWrite);
        InfoDescriptionWrite(connection,
                             StandInDescription("/usr/lib/quorvane/standin/libLB00201.so", 26, "Hardware 26"));
    }
    ui->Dialog([](QDialog& dialog) {
        auto& filter = dynamic_cast<V::CDbFilterDlg&>(dialog);
        filter.OkButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return filter.result() == QDialog::Accepted; }, 10000));
    });

    V::CQVViewerApp app;
    ASSERT_EQ(app.InitInstance({QString::fromStdString(path.string())}), std::nullopt);
    V::CMainFrame& frame = *app.MainFrameGet();
    ASSERT_TRUE(qvtest::FramedWait(frame));
    EXPECT_TRUE(frame.screen()->availableGeometry().contains(frame.frameGeometry())) << "on the screen";

    Orvik::Chart::CChartWidget& chart = *frame.ChartViewGet()->Widget();
    const QString title = QString::fromStdString(chart.Model().TitleGet());
    ASSERT_TRUE(title.contains("(Stand-in readings, not measurements) [") && title.endsWith(']'))
        << title.toStdString();
    // The title line spans the chart less its margins (6 pixels a side).
    EXPECT_LE(QFontMetrics(chart.font()).horizontalAdvance(title), chart.width() - 2 * 6)
        << "the title whole: " << title.toStdString();
    const QRect plot = chart.PlotRectGet();
    EXPECT_GE(plot.width(), 400) << "a readable plot";
    EXPECT_GE(plot.height(), 300) << "a readable plot";
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join('\n').toStdString();
}

} // namespace
