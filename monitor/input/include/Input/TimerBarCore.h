// The timer bar's logic: how long the monitor's chart has been running, in
// the chart's time unit, and the "reset" it announces when the user restarts
// it. The elapsed time comes from a steady clock (a change of the local
// clock neither adds nor hides time); the time after " @ " is local.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "Plintho/System/Time/CTime.h"
#include "tessel/Behavior/nonary_subject.h"

namespace Orvik::Quorvane::Input {

inline constexpr char AspectReset[] = "reset";

class CTimerBarCore : public tessel::Behavior::nonary_subject<std::string> {
public:
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
    using LocalClock = std::function<Plintho::System::Time::CTime()>;

    /// The codes of ChartSettings::TimeUnit; days until the chart says.
    static constexpr std::int32_t TimeUnitDefault = 3;

    explicit CTimerBarCore(
        SteadyClock steady = std::chrono::steady_clock::now,
        LocalClock local = [] { return Plintho::System::Time::CTime(true); });

    /// "<elapsed in the unit> <unit> or <d> days hh:mm:ss @ <local time>".
    std::string TextGet() const;
    /// The "&Reset" button: restarts and notifies "reset".
    void OnReset();
    /// Restarts without notification.
    void Restart();
    void TimeUnitSet(std::int32_t timeUnit) { _timeUnit = timeUnit; }
    std::int32_t TimeUnitGet() const { return _timeUnit; }

private:
    SteadyClock _steady;
    LocalClock _local;
    std::chrono::steady_clock::time_point _start;
    std::int32_t _timeUnit = TimeUnitDefault;
};

} // namespace Orvik::Quorvane::Input
