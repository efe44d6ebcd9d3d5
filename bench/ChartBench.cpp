// A chart repaint over a wrapped ring of 10^4 to 10^7 points, all visible:
// the min/max per pixel column from the ring's aggregates (ChartColumns),
// and, with the widget, the whole paint into a fixed-size image (ChartRender).
// The aim: a repaint costs per column, so 10^7 points cost at most twice
// what 10^4 do.
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "Chart/ChartModel.h"

#ifdef QV_CHART_RENDER
#include <QApplication>
#include <QImage>
#include <QPainter>

#include "Chart/ChartWidget.h"
#endif

namespace {

using Orvik::Chart::CChartModel;

constexpr int kColumns = 1000;

/// One series of `points` values, filled and then appended to for half a turn
/// more, so the visible points cross the ring's physical end. Built once.
std::shared_ptr<CChartModel> WrappedModel(std::int64_t points)
{
    static std::map<std::int64_t, std::shared_ptr<CChartModel>> made;
    auto& model = made[points];
    if (model) return model;
    model = std::make_shared<CChartModel>();
    model->PointCountSet(points);
    model->SeriesCountSet(1);
    model->AxisModify(Orvik::Chart::AxisId::Value, [](auto& axis) {
        axis.minimum = -2;
        axis.maximum = 2;
    });
    // The same picture at every size: five periods of a sine over the ring
    // with bounded noise, so the sizes differ in their number of points only.
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    const double radians = 5 * 2 * 3.141592653589793 / static_cast<double>(points);
    auto value = [&](std::int64_t i) { return std::sin(static_cast<double>(i) * radians) + noise(random); };
    std::vector<double> values(static_cast<std::size_t>(points));
    for (std::int64_t i = 0; i < points; ++i)
        values[static_cast<std::size_t>(i)] = value(i);
    model->SeriesValuesSet(0, 0, values);
    for (std::int64_t i = 0; i < points / 2; ++i) {
        const double next = value(points + i);
        model->Append(std::span<const double>(&next, 1));
    }
    return model;
}

void ChartColumns(benchmark::State& state)
{
    const auto model = WrappedModel(state.range(0));
    for (auto _ : state) {
        auto frame = model->FrameGet(kColumns);
        benchmark::DoNotOptimize(frame.series.front().columns.data());
    }
    state.SetLabel(std::to_string(kColumns) + " columns");
}
BENCHMARK(ChartColumns)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

#ifdef QV_CHART_RENDER
void ChartRender(benchmark::State& state)
{
    Orvik::Chart::CChartWidget widget(WrappedModel(state.range(0)));
    widget.resize(1100, 600);
    QImage image(widget.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        widget.Render(painter, image.size());
    }
    state.SetLabel(std::to_string(widget.PlotWidthGet()) + " columns");
}
BENCHMARK(ChartRender)->Arg(10'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef QV_CHART_RENDER
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
