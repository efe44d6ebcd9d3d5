// End to end: the monitor in-process on the demonstration configuration (the
// model 201 on its stand-in converter playing the demo's scenario, and the
// simulator), a new input monitor made as the user makes one.
#include "InputMonitorSupport.h"

#include <QComboBox>

#include "Input/InputChart.h"
#include "Input/InputReport.h"
#include "Input/InputWnd.h"
#include "Input/UnitBar.h"

namespace {

using namespace InputMonitorTest;

TEST(InputMonitorDemo, LiveValuesInTheReportTheChartAndTheDataExchange)
{
    qvtest::CMonitorDemo demo({InputMonitorRegistration()});
    ASSERT_TRUE(demo.StartedGet());
    CInputDoc* document = demo.InputMonitorNew("demo", true);
    ASSERT_NE(document, nullptr);
    const std::vector<unsigned short> all = {1, 2, 3, 4, 5};
    EXPECT_EQ(IdsOf(document->InputsGet()), all);
    auto& frame = dynamic_cast<CInputWnd&>(*document->FramesGet().front());
    CInputReport& report = frame.ReportGet();
    auto& model = *frame.ChartGet().Core().ModelGet();

    const unsigned short typeK = 1, coldJunction = 2, voltmeter = 3;
    const auto shown = [&](unsigned short id) {
        return !report.item(report.ItemGet(id), CInputReport::Value)->text().isEmpty();
    };
    const auto drawn = [&](int series) {
        for (std::int64_t point = 0; point < std::min<std::int64_t>(model.PointCountGet(), 100); ++point)
            if (model.ValueGet(series, point) != CChartViewCore::NoValue) return true;
        return false;
    };
    EXPECT_TRUE(EventsUntil([&] {
        return shown(typeK) && shown(coldJunction) && shown(voltmeter) && drawn(0) && drawn(1);
    })) << "values within a minute";
    // The voltmeter has no temperature: it is drawn once the chart plots volts.
    QComboBox* units = frame.UnitBarGet().ListGet();
    units->setCurrentIndex(units->findText("Volts"));
    EXPECT_TRUE(EventsUntil([&] { return drawn(2); }));
    ASSERT_NE(demo.dde, nullptr);
    EXPECT_EQ(demo.dde->units.back(), Orvik::Unit::Volts) << "0x468 from the unit bar";
    EXPECT_EQ(report.item(report.ItemGet(typeK), CInputReport::Units)->text(), "Celsius");
    EXPECT_TRUE(EventsUntil([&] { return !demo.dde->values[typeK].empty(); })) << "0x46b reaches the server";

    const QString path = document->PathNameGet();
    demo.ui->Answer(Orvik::Ui::Button::Ok);
    frame.close();
    CInputDoc* reopened = dynamic_cast<CInputDoc*>(demo.ApplicationGet().OpenDocumentFile(path));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(IdsOf(reopened->InputsGet()), all);
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("\n").toStdString();
}

} // namespace
