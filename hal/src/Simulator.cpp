/*
 * Plays a measuring device with random numbers. A channel's first value comes from FirstValueGet;
 * after that NextValueGet drifts from the one kept in _LastValues. Each acquisition pass only
 * waits, for a time taken from the settings. Settings, random generator and last values share
 * _Lock, since they can be used while the acquisition thread runs.
 */
#include "HAL/Implementation/Simulator.h"

#include <cmath>
#include <limits>

#include "HAL/Config.h"
#include "HAL/Implementation/SimulatorDialog.h"
#include "Plintho/Sync/Lock.h"

namespace Orvik::HAL::Implementation {

namespace {

const std::set<Orvik::Unit::Type> SimulatorUnits{Orvik::Unit::Kelvin, Orvik::Unit::Percent, Orvik::Unit::Volts,
                                                 Orvik::Unit::Millivolts};

} // namespace

CSimulator::CSimulator() : AHybrid(SimulatorUnits, SimulatorUnits) {}

CSimulator::~CSimulator()
{
    // Ends the thread before the members it uses are destroyed.
    _Stop();
}

void CSimulator::Configure(const Config::CManager& block)
{
    // Held throughout: the thread started here must not run its first pass
    // on the settings this block replaces.
    Plintho::Sync::CLock lock(_Lock, -1);
    AHybrid::Configure(block);
    // A block that yields no settings leaves the present ones in place.
    if (auto settings = SimulatorSettings::FromImage(block.parameters)) _Settings = *settings;
}

void CSimulator::ExportSettings(Config::CManager& block)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    const auto image = _Settings.ImageGet();
    block.parameters.assign(image.begin(), image.end());
}

void CSimulator::EditSettings()
{
    // The dialog edits a copy, so the lock is free while it is open; cancelling changes nothing.
    CSimulatorDialog dialog;
    {
        Plintho::Sync::CLock lock(_Lock, -1);
        dialog.SettingsSet(_Settings);
    }
    if (!Host::DialogRun(dialog)) return;
    Plintho::Sync::CLock lock(_Lock, -1);
    _Settings = dialog.SettingsGet();
}

bool CSimulator::GetState(unsigned short)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return _Random.Next() % 2 == 1;
}

void CSimulator::GetValue(unsigned short id, Orvik::Unit::Type units, double& value, Plintho::System::Time::CTime& time)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    auto last = _LastValues.find(id);
    // The unit counts for a channel's first value only.
    value = last != _LastValues.end() ? NextValueGet(last->second, _Random) : FirstValueGet(_Settings, units, _Random);
    _LastValues[id] = value;
    time.Acquire();
}

SimulatorSettings CSimulator::SettingsGet() const
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return _Settings;
}

void CSimulator::RandomSeed(std::uint32_t seed)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    _Random.Seed(seed);
}

std::uint32_t CSimulator::WaitGet(const SimulatorSettings& settings, CRandom& random)
{
    // A period of 500 gives waits of 0 to 499 ms. The test for zero keeps the remainder from
    // dividing by zero.
    if (settings.randomize && settings.period != 0) return static_cast<std::uint32_t>(random.Next()) % settings.period;
    return settings.period;
}

double CSimulator::FirstValueGet(const SimulatorSettings& settings, Orvik::Unit::Type units, CRandom& random)
{
    // A draw of 7500 gives 2500 in millivolts and 2.5 in volts; the settings' low and high play no
    // part in these two.
    switch (units) {
    case Orvik::Unit::Millivolts:
        return random.Next() % 10000 - 5000;
    case Orvik::Unit::Volts:
        return random.Next() % 10000 / 1000.0 - 5.0;
    default:
        break;
    }
    // r := rand() % span, span the integer part of high - low; 0 when the
    // span is below 1 (or no number at all).
    const double width = settings.high - settings.low;
    double r = 0.0;
    if (width >= 1.0) {
        const double limit = static_cast<double>(std::numeric_limits<std::int32_t>::max());
        // Limited before the cast, because converting a double too large for the integer type is
        // undefined. From 20 to 25.7 the span is 5, so r is at most 4.
        const auto span = static_cast<std::int32_t>(std::min(std::trunc(width), limit));
        r = random.Next() % span;
    }
    // Percent is the share of high: low 50, high 200 and r 30 give 80 / 2 = 40. With high at 0 the
    // plain value is returned, avoiding the division.
    if (units == Orvik::Unit::Percent && settings.high != 0.0) return (settings.low + r) / (settings.high / 100.0);
    return settings.low + r;
}

// Steps by at most 0.015 percent of the last value: from 100, a draw of 0 gives 99.985. A value of
// 0 stays 0.
double CSimulator::NextValueGet(double last, CRandom& random)
{
    return last + last * 0.0003 * (random.Next() % 100 / 100.0 - 0.5);
}

void CSimulator::_Acquire(const Channels&)
{
    std::uint32_t wait;
    {
        // Held only to work out the wait, so that values can be read and settings changed while
        // the pass sleeps.
        Plintho::Sync::CLock lock(_Lock, -1);
        wait = WaitGet(_Settings, _Random);
    }
    StatusUpdate("Simulated acquisition waiting " + std::to_string(wait) + " milliseconds...\r\n");
    // Periods of up to 4,000,000 ms: a stop request ends the wait.
    const auto limit = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    // Without the limit, a large unsigned wait would turn negative in the conversion.
    _StopWait(static_cast<std::int32_t>(std::min(wait, limit)));
}

} // namespace Orvik::HAL::Implementation
