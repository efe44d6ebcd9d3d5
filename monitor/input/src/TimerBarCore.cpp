/*
 * Measures the time since the last restart on a steady clock and shows it in the chosen unit, as a
 * full duration and with the local time. Restart moves the start silently, while OnReset also
 * notifies observers.
 */
#include "Input/TimerBarCore.h"

#include "Plintho/System/Time/CRelativeTime.h"
#include "text/NumberText.h"

namespace Orvik::Quorvane::Input {

// _start is read through _steady, so _steady must be declared before it in the class.
CTimerBarCore::CTimerBarCore(SteadyClock steady, LocalClock local)
    : _steady(std::move(steady)), _local(std::move(local)), _start(_steady())
{
    publish(AspectReset);
}

std::string CTimerBarCore::TextGet() const
{
    auto span = std::chrono::duration_cast<std::chrono::milliseconds>(_steady() - _start).count();
    // A negative span would become a huge number in the unsigned casts below. A span of 90500 is
    // passed as 90 seconds and 500 milliseconds.
    if (span < 0) span = 0;
    Plintho::System::Time::CRelativeTime elapsed(0, 0, 0, static_cast<std::uint32_t>(span / 1000),
                                                 static_cast<std::uint32_t>(span % 1000));
    elapsed.Scale();
    std::string text;
    switch (_timeUnit) {
    case 0:
        text = Orvik::Text::FixedText(elapsed.DecimalSeconds(), 0) + " seconds";
        break;
    case 1:
        text = Orvik::Text::FixedText(elapsed.DecimalMinutes(), 2) + " minutes";
        break;
    case 2:
        text = Orvik::Text::FixedText(elapsed.DecimalHours(), 4) + " hours";
        break;
    case 3:
        text = Orvik::Text::FixedText(elapsed.DecimalDays(), 4) + " days";
        break;
    default:
        break;
    }
    return text + " or " + elapsed.str() + " @ " + _local().str(false);
}

void CTimerBarCore::OnReset()
{
    Restart();
    notify(AspectReset);
}

void CTimerBarCore::Restart()
{
    _start = _steady();
}

} // namespace Orvik::Quorvane::Input
