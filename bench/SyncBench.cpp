// The cost of the point locks: a CLock on a CMutex taken and given back by one
// thread (the case of every lock of a conversion), nested in the owner's own
// lock, through Poll and Release, and with two threads taking turns; beside a
// std::mutex for scale.
//
// Every allocation in the process is counted: an uncontended lock should make
// none ("allocs" counter, per iteration).
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include <benchmark/benchmark.h>

#include "Plintho/Sync/Lock.h"
#include "Plintho/Sync/Mutex.h"

namespace {

std::atomic<long long> allocations{0};

} // namespace

// Not inlined: g++ would otherwise pair malloc() and free() with the
// operators around them and warn of a mismatch.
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

using Plintho::Sync::CLock;
using Plintho::Sync::CMutex;

void CountAllocations(benchmark::State& state, long long before)
{
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void LockUncontended(benchmark::State& state)
{
    const CMutex mutex;
    const long long before = allocations.load();
    for (auto _ : state) {
        CLock lock(mutex);
        benchmark::ClobberMemory();
    }
    CountAllocations(state, before);
}
BENCHMARK(LockUncontended);

// The inner lock of an owner that holds the mutex already.
void LockRecursive(benchmark::State& state)
{
    const CMutex mutex;
    CLock outer(mutex);
    const long long before = allocations.load();
    for (auto _ : state) {
        CLock lock(mutex);
        benchmark::ClobberMemory();
    }
    CountAllocations(state, before);
}
BENCHMARK(LockRecursive);

void PollAndRelease(benchmark::State& state)
{
    const CMutex mutex;
    const long long before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(mutex.Poll(-1));
        mutex.Release();
    }
    CountAllocations(state, before);
}
BENCHMARK(PollAndRelease);

// Threads taking turns on one mutex: sleepers make releases go through the wait engine.
const CMutex contended;

void LockContended(benchmark::State& state)
{
    for (auto _ : state) {
        CLock lock(contended);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(LockContended)->Threads(2)->UseRealTime();

void StdMutex(benchmark::State& state)
{
    std::mutex mutex;
    for (auto _ : state) {
        std::lock_guard lock(mutex);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(StdMutex);

} // namespace

BENCHMARK_MAIN();
