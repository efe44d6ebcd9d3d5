// The demo as it starts: the status bar's scan interval is the pace at which
// the instrument's values come. The model 201 on its stand-in converter is
// its slowest device: the interval shown and the time between the type K's
// readings (their own scan times) over a minute agree within 10 %, and the
// simulator beside it keeps no slower a pace.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "Demo/DemoDocument.h"
#include "Monitor/Templates.h"
#include "Shell/DeviceAccess.h"
#include "Shell/MainFrame.h"
#include "device/Hybrid.h"
#include "io/AIO.h"
#include "io/Aspects.h"
#include "qvtest/EventsUntil.h"
#include "qvtest/MonitorRun.h"
#include "xstl/command.h"

namespace {

using namespace Orvik::Quorvane;
using Orvik::IO::AIO;

/// The times of an input's readings, as they come.
class CReadingTimes : public xstl::unary_cmd<void, AIO&> {
public:
    void operator()(AIO& point) override
    {
        const Plintho::System::Time::CTime time = point.Get().second;
        {
            std::lock_guard lock(_mutex);
            if (_times.empty() || _times.back() != time) _times.push_back(time);
        }
        _changed.notify_all();
    }

    /// Seconds between readings, on average, over the first `span` of them;
    /// 0 when that span had not passed within three minutes.
    double PaceGet(std::chrono::seconds span)
    {
        const std::uint64_t spanTicks = static_cast<std::uint64_t>(span.count()) * 10'000'000;
        const auto covered = [&] {
            return _times.size() >= 2 && _times.back().TickCount() - _times.front().TickCount() >= spanTicks;
        };
        std::unique_lock lock(_mutex);
        if (!_changed.wait_for(lock, std::chrono::minutes(3), covered)) return 0.0;
        const std::uint64_t ticks = _times.back().TickCount() - _times.front().TickCount();
        return static_cast<double>(ticks) / 1e7 / static_cast<double>(_times.size() - 1);
    }

private:
    std::mutex _mutex; // guards _times
    std::condition_variable _changed;
    std::vector<Plintho::System::Time::CTime> _times;
};

TEST(ScanPaceJourney, TheScanIntervalShownIsThePaceTheInstrumentKeeps)
{
    qvtest::CMonitorDemo run(ProgramTemplates());
    ASSERT_TRUE(run.StartedGet());
    // The user opens an input monitor to watch the values.
    ASSERT_NE(run.InputMonitorNew("m", true), nullptr);
    Orvik::Device::CHybrid* engine = CDeviceAccess::HybridDevice();
    ASSERT_NE(engine, nullptr);
    xstl::handle<AIO> typeK;
    xstl::handle<AIO> simulated;
    engine->NodeGet(Orvik::Demo::TypeK, typeK);
    engine->NodeGet(Orvik::Demo::SimulatedReference, simulated);
    CReadingTimes converter;
    CReadingTimes simulator;
    typeK->attach(Orvik::IO::Aspect::Value, &converter);
    simulated->attach(Orvik::IO::Aspect::Value, &simulator);
    // A minute of scans: the simulator's minute has passed once the
    // converter's has.
    const double converterPace = converter.PaceGet(std::chrono::minutes(1));
    const double simulatorPace = simulator.PaceGet(std::chrono::minutes(1));
    typeK->detach(Orvik::IO::Aspect::Value, &converter);
    simulated->detach(Orvik::IO::Aspect::Value, &simulator);
    ASSERT_GT(converterPace, 0.0);
    ASSERT_GT(simulatorPace, 0.0);

    CMainFrame& frame = run.MainFrameGet();
    EXPECT_TRUE(qvtest::EventsUntil(
        [&] { return frame.PaneTextGet(Pane::ScanInterval).endsWith(QStringLiteral(" seconds")); }));
    const QString shown = frame.PaneTextGet(Pane::ScanInterval);
    bool number = false;
    const double seconds = shown.section(QLatin1Char(' '), 0, 0).toDouble(&number);
    ASSERT_TRUE(number) << shown.toStdString();
    EXPECT_NEAR(seconds, converterPace, 0.1 * converterPace) << shown.toStdString();
    EXPECT_LE(simulatorPace, 1.1 * seconds) << shown.toStdString() << ", the simulator every " << simulatorPace << " s";
}

} // namespace
