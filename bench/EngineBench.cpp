// One acquisition pass of the device engine over 256 type K thermocouples and
// their cold junction on a synthetic device: both phases, the "value"
// notifications and a reading buffer watching every point, from the device's
// announcement to the last conversion. Beside it, the bare conversions of the
// same readings (the ITS-90 function alone) and the same points converted
// without the engine. The ratio pass / bare is the engine's whole cost.
#include <chrono>
#include <cmath>
#include <map>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "HAL/Input.h"
#include "Plintho/System/Time/CRelativeTime.h"
#include "buffer/Buffer.h"
#include "config/Input.h"
#include "device/Hybrid.h"
#include "input/Its90.h"
#include "io/Aspects.h"
#include "qvtest/InertDevice.h"

namespace {

namespace Unit = Orvik::Unit;
namespace Its90 = Orvik::Input::Its90;
using Orvik::IO::AInput;
using Orvik::IO::AIO;

constexpr unsigned short Points = 256;
constexpr unsigned short ColdJunction = 1;    // the thermocouples are 2..257
constexpr double JunctionMillivolts = 2981.5; // 25 °C at 10 mV per kelvin

/// The emf of thermocouple `id`, 0 to about 10 mV.
double Millivolts(unsigned short id)
{
    return 0.04 * (id - ColdJunction);
}

unsigned short IdOf(const AIO& point)
{
    return static_cast<const tessel::Property::id<AIO, unsigned short>&>(point).get();
}

/// A device without a thread: the benchmark announces its scans.
class CSynthetic : public qvtest::CInertDevice<Orvik::HAL::Device::IInput> {
public:
    CSynthetic() : CInertDevice(1)
    {
        for (unsigned short id = ColdJunction; id <= ColdJunction + Points; ++id)
            _channels.push_back(id);
    }
    void Announce() { notify(Orvik::HAL::Device::Aspect::Update, *this); }

    bool GetState(unsigned short) override { return false; }
    void GetValue(unsigned short id, Unit::Type, double& value, Plintho::System::Time::CTime& time) override
    {
        value = id == ColdJunction ? JunctionMillivolts : Millivolts(id);
        time = _time;
    }
    void SetChannelActive(unsigned short, bool, bool) override {}
    std::vector<unsigned short> EnumerateChannels(bool) override { return _channels; }
    std::set<Unit::Type> GetUnits() override { return {Unit::Millivolts, Unit::Volts}; }

private:
    std::vector<unsigned short> _channels;
    Plintho::System::Time::CTime _time{true};
};

class CBenchEngine : public Orvik::Device::CHybrid {
public:
    using CInput::ConnectionAdd;
    using CInput::InitializeThread;
    using CInput::InputsAdd;
};

std::vector<Orvik::Config::Node::CInput> Records()
{
    std::vector<Orvik::Config::Node::CInput> records;
    Orvik::Config::Node::CInput junction;
    junction.id = ColdJunction;
    junction.implementation = junction.secondaryImplementation = 3;
    junction.calibration = Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {0.0, 100.0}}});
    records.push_back(junction);
    for (unsigned short id = ColdJunction + 1; id <= ColdJunction + Points; ++id) {
        Orvik::Config::Node::CInput thermocouple;
        thermocouple.id = id;
        thermocouple.implementation = thermocouple.secondaryImplementation = 8;
        thermocouple.reference = ColdJunction;
        records.push_back(thermocouple);
    }
    return records;
}

/// The CPU time of the calling thread, in nanoseconds.
double ThreadCpuNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e9 + now.tv_nsec;
}

/// Counts the conversions of the last point of a pass, and notes the engine
/// thread's CPU time then: the difference between two passes is what one
/// pass costs that thread, however busy the machine is.
class CPassEnd : public xstl::unary_cmd<void, AIO&> {
public:
    void operator()(AIO&) override
    {
        {
            std::lock_guard lock(_mutex);
            ++_passes;
            _cpu = ThreadCpuNanoseconds();
        }
        _ended.notify_one();
    }
    double CpuGet()
    {
        std::lock_guard lock(_mutex);
        return _cpu;
    }
    void WaitFor(long passes)
    {
        std::unique_lock lock(_mutex);
        _ended.wait(lock, [&] { return _passes >= passes; });
    }

private:
    std::mutex _mutex; // guards _passes and _cpu
    std::condition_variable _ended;
    long _passes = 0;
    double _cpu = 0.0;
};

void EnginePass(benchmark::State& state)
{
    CPassEnd end;
    Orvik::Buffer::CBuffer buffer{Plintho::System::Time::CRelativeTime(0, 0, 0, 1)};
    CBenchEngine engine;
    auto* device = new CSynthetic;
    engine.ConnectionAdd(xstl::handle<Orvik::HAL::Device::IInput>(device));
    engine.InputsAdd(Records());
    std::vector<xstl::handle<AInput>> points;
    engine.CInput::NodeEnumerate(points);
    for (const auto& point : points)
        buffer.Watch(point);
    points.back()->attach(Orvik::IO::Aspect::Value, &end);
    engine.InitializeThread();
    device->Announce(); // a first pass, so the CPU count has a start
    long passes = 1;
    end.WaitFor(passes);
    const double cpuBefore = end.CpuGet();
    for (auto _ : state) {
        device->Announce();
        end.WaitFor(++passes);
    }
    // ns of the engine thread's CPU per pass, beside the wall-clock time.
    state.counters["engine_cpu_ns"] = (end.CpuGet() - cpuBefore) / static_cast<double>(state.iterations());
    points.back()->detach(Orvik::IO::Aspect::Value, &end);
    for (const auto& point : points)
        buffer.Remove(point);
    if (std::abs(points.back()->Get(Unit::Celsius).first - 25.0 - 10.24 / 0.0407) > 30.0)
        state.SkipWithError("conversion is off");
    state.SetItemsProcessed(state.iterations() * Points);
}

void PointsAlone(benchmark::State& state)
{
    CBenchEngine engine;
    engine.InputsAdd(Records());
    std::vector<xstl::handle<AInput>> points;
    engine.CInput::NodeEnumerate(points);
    const Plintho::System::Time::CTime time(true);
    for (auto _ : state) {
        for (const auto& point : points)
            point->RawValueSet(Unit::Millivolts,
                               point.get() == points.front().get() ? JunctionMillivolts : Millivolts(IdOf(*point)),
                               time);
        for (const auto& point : points)
            point->RawValueProcess();
    }
    state.SetItemsProcessed(state.iterations() * Points);
}

void BareConversions(benchmark::State& state)
{
    std::vector<double> volts;
    for (unsigned short id = ColdJunction + 1; id <= ColdJunction + Points; ++id)
        volts.push_back(Millivolts(id) * 0.001);
    double sum = 0.0;
    for (auto _ : state) {
        for (const double v : volts)
            sum += Its90::K.Convert(v, 25.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Points);
}

BENCHMARK(BareConversions)->UseRealTime();
BENCHMARK(PointsAlone)->UseRealTime();
BENCHMARK(EnginePass)->UseRealTime();

/// The console report, then the ratios to the bare conversions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Single runs, or the medians of repeated ones.
        for (const Run& run : runs)
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median") {
                _times[run.run_name.function_name] = run.GetAdjustedRealTime();
                if (const auto cpu = run.counters.find("engine_cpu_ns"); cpu != run.counters.end())
                    _engineCpu = cpu->second.value;
            }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double bare = _times["BareConversions"];
        if (bare <= 0.0) return;
        std::printf("points alone / bare: %.2f\n", _times["PointsAlone"] / bare);
        std::printf("engine pass / bare:  %.2f wall clock, %.2f in the engine thread's CPU time (goal: at most 5)\n",
                    _times["EnginePass"] / bare, _engineCpu / bare);
    }

private:
    std::map<std::string, double> _times;
    double _engineCpu = 0.0;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
