#include "LogManager/LogScheduler.h"

#include <algorithm>

namespace Orvik::Quorvane::Database {

CLogScheduler& CLogScheduler::Instance()
{
    // Lives as long as the program's event loop: never destroyed, so no list
    // leaving during the program's exit meets a deleted timer.
    static CLogScheduler* scheduler = new CLogScheduler;
    return *scheduler;
}

CLogScheduler::CLogScheduler()
{
    _timer.setInterval(Period);
    connect(&_timer, &QTimer::timeout, this, &CLogScheduler::Tick);
}

bool CLogScheduler::ViewAdd(IScheduledView* view)
{
    if (!Contains(view)) _views.push_back(view);
    if (!_timer.isActive()) _timer.start();
    return _timer.isActive();
}

void CLogScheduler::ViewRemove(IScheduledView* view)
{
    std::erase(_views, view);
    if (_views.empty()) _timer.stop();
}

bool CLogScheduler::Contains(const IScheduledView* view) const
{
    return std::find(_views.begin(), _views.end(), view) != _views.end();
}

void CLogScheduler::Tick()
{
    if (_ticking) return;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{_ticking = true};
    const std::vector<IScheduledView*> views = _views;
    for (IScheduledView* view : views)
        if (Contains(view)) view->ScheduleTick(); // a list may leave during another's tick
}

} // namespace Orvik::Quorvane::Database
