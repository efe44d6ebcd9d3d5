#include "Input/TimerBarCore.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "Plintho/System/Time/CRelativeTime.h"

namespace Orvik::Quorvane::Input {

CTimerBarCore::CTimerBarCore(SteadyClock steady, LocalClock local)
    : _steady(std::move(steady)), _local(std::move(local)), _start(_steady())
{
    publish(AspectReset);
}

std::string CTimerBarCore::TextGet() const
{
    auto span = std::chrono::duration_cast<std::chrono::milliseconds>(_steady() - _start).count();
    if (span < 0) span = 0;
    Plintho::System::Time::CRelativeTime elapsed(0, 0, 0, static_cast<std::uint32_t>(span / 1000),
                                                 static_cast<std::uint32_t>(span % 1000));
    elapsed.Scale();
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed;
    switch (_timeUnit) {
    case 0:
        text << std::setprecision(0) << elapsed.DecimalSeconds() << " seconds";
        break;
    case 1:
        text << std::setprecision(2) << elapsed.DecimalMinutes() << " minutes";
        break;
    case 2:
        text << std::setprecision(4) << elapsed.DecimalHours() << " hours";
        break;
    case 3:
        text << std::setprecision(4) << elapsed.DecimalDays() << " days";
        break;
    default:
        break;
    }
    text << " or " << elapsed.str() << " @ " << _local().str(false);
    return text.str();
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
