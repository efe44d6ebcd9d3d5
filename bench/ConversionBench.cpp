// Emf to temperature: one conversion through the thermocouple input classes
// (raw reading stored, then converted against the reference probe's reading,
// calibrations applied, "value" notified) beside a bare evaluation of the
// inverse polynomial the same conversion uses. The ratio of the two per type
// is the cost of the input machinery; it is printed from the medians of five
// repetitions (the goal: at most 10 for every type, in a release build).
//
// Every allocation in the process is counted: a conversion should make none
// ("allocs" counter, per conversion).
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Plintho/System/Time/CTime.h"
#include "input/Its90.h"
#include "input/SolidState.h"
#include "input/Thermocouple.h"

namespace {

std::atomic<long long> allocations{0};

} // namespace

// Kept out of line, as the library's are: inlined, the compiler would see
// malloc's memory handed to operator delete, or operator new's to free, and
// warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

namespace Its90 = Orvik::Input::Its90;
namespace Impl = Orvik::Input::Implementation;
using Orvik::IO::AInput;
using Orvik::IO::CCalibration;
using Plintho::System::Time::CTime;

constexpr double Reference = 25.0; // °C at the terminal block
constexpr double Junction = 300.0; // °C at the measuring junction

// The type's reference function, in its own emf unit.
double ReferenceEmf(const Its90::Type& type, double t)
{
    if (&type == &Its90::K) return Its90::ReferenceK(t);
    int degree = 0;
    const double* f = type.Forward(t, degree);
    return Its90::Polynomial(f, degree, t);
}

// The measured emf in millivolts for the junction against the reference.
double Millivolts(const Its90::Type& type)
{
    return (ReferenceEmf(type, Junction) - ReferenceEmf(type, Reference)) * 1000.0 / type.emfPerVolt;
}

using Factory = std::unique_ptr<Impl::CThermocouple> (*)(const CCalibration& user,
                                                         const xstl::handle<AInput>& reference);

template <class Thermocouple>
std::unique_ptr<Impl::CThermocouple> Make(const CCalibration& user, const xstl::handle<AInput>& reference)
{
    return std::make_unique<Thermocouple>(1, 1, CCalibration(), user, 1.0, reference, true);
}

void Convert(benchmark::State& state, const Its90::Type& type, Factory make)
{
    // The reference probe: a solid-state sensor reading 25 °C.
    auto* probe = new Impl::CSolidState(2, 1, CCalibration(), CCalibration(), 1.0, xstl::handle<AInput>(), true);
    xstl::handle<AInput> reference(probe);
    probe->RawValueSet(Orvik::Unit::Kelvin, Reference + 273.15, CTime(true));
    probe->RawValueProcess();

    // As the factory builds it: identity user calibration, no conversion one.
    const CCalibration identity({{0.0, {0.0, 1.0}}});
    const auto input = make(identity, reference);
    const double raw = Millivolts(type);
    const CTime time(true);

    const long long before = allocations.load();
    for (auto _ : state) {
        input->RawValueSet(Orvik::Unit::Millivolts, raw, time);
        input->RawValueProcess();
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
    const double celsius = input->Get(Orvik::Unit::Celsius).first;
    if (std::abs(celsius - Junction) > 0.1) state.SkipWithError("conversion is off");
}

// The inverse polynomial the conversion above picks, evaluated alone: each
// evaluation waits for the one before (its argument depends on the previous
// result through a multiplication by 0.0), as the single evaluation inside a
// conversion waits for its argument.
void Bare(benchmark::State& state, const Its90::Type& type)
{
    const double emf = ReferenceEmf(type, Junction);
    int degree = 0;
    const double* table = &type == &Its90::K ? Its90::InverseTableK(emf, degree) : type.Inverse(emf, degree);
    double t = 0.0;
    for (auto _ : state) {
        t = Its90::Polynomial(table, degree, emf + t * 0.0);
        benchmark::DoNotOptimize(t);
    }
}

// The same, evaluations independent of each other (the processor overlaps
// them): the polynomial's throughput rather than its latency.
void BareThroughput(benchmark::State& state, const Its90::Type& type)
{
    double emf = ReferenceEmf(type, Junction);
    int degree = 0;
    const double* table = &type == &Its90::K ? Its90::InverseTableK(emf, degree) : type.Inverse(emf, degree);
    for (auto _ : state) {
        benchmark::DoNotOptimize(emf);
        benchmark::DoNotOptimize(Its90::Polynomial(table, degree, emf));
    }
}

struct Case {
    const char* name;
    const Its90::Type* type;
    Factory make;
};

// J and K refine their estimate against the reference function; the others
// evaluate two polynomials.
const Case Cases[] = {
    {"B", &Its90::B, Make<Impl::CThermocoupleB>}, {"E", &Its90::E, Make<Impl::CThermocoupleE>},
    {"N", &Its90::N, Make<Impl::CThermocoupleN>}, {"R", &Its90::R, Make<Impl::CThermocoupleR>},
    {"S", &Its90::S, Make<Impl::CThermocoupleS>}, {"T", &Its90::T, Make<Impl::CThermocoupleT>},
    {"J", &Its90::J, Make<Impl::CThermocoupleJ>}, {"K", &Its90::K, Make<Impl::CThermocoupleK>},
};

// The console report, then per type the ratio of conversion to polynomial,
// each the median of the repetitions (a single run's time without them).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (median || single) _times[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nconversion / bare inverse polynomial (latency, throughput), medians:\n");
        for (const Case& c : Cases) {
            const double convert = TimeOf("Convert/", c.name);
            const double bare = TimeOf("Bare/", c.name);
            const double throughput = TimeOf("BareThroughput/", c.name);
            if (convert <= 0.0 || bare <= 0.0 || throughput <= 0.0) continue;
            std::printf("  %s %7.1f %7.1f\n", c.name, convert / bare, convert / throughput);
        }
    }

private:
    double TimeOf(const char* prefix, const char* name) const
    {
        const auto found = _times.find(std::string(prefix) + name);
        return found == _times.end() ? 0.0 : found->second;
    }

    std::map<std::string, double> _times;
};

} // namespace

int main(int argc, char** argv)
{
    for (const Case& c : Cases) {
        const Its90::Type& type = *c.type;
        const Factory make = c.make;
        benchmark::RegisterBenchmark((std::string("Convert/") + c.name).c_str(),
                                     [&type, make](benchmark::State& state) { Convert(state, type, make); });
        benchmark::RegisterBenchmark((std::string("Bare/") + c.name).c_str(),
                                     [&type](benchmark::State& state) { Bare(state, type); });
        benchmark::RegisterBenchmark((std::string("BareThroughput/") + c.name).c_str(),
                                     [&type](benchmark::State& state) { BareThroughput(state, type); });
    }
    // Medians of five repetitions unless the command line asks otherwise.
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!given) arguments.push_back(repetitions.data());
    argc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
