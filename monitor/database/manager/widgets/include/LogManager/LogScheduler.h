// The one schedule timer of the process: every second it lets each live log
// list run its delayed starts and stops. Lists join when they are set up and
// leave when their document closes. User-interface thread only.
#pragma once

#include <vector>

#include <QObject>
#include <QTimer>

namespace Orvik::Quorvane::Database {

/// A log list as the timer sees it.
class IScheduledView {
public:
    virtual ~IScheduledView() = default;
    virtual void ScheduleTick() = 0;
};

class CLogScheduler : public QObject {
    Q_OBJECT

public:
    static constexpr int Period = 1000; ///< ms

    static CLogScheduler& Instance();

    /// Joins a list; false when the timer could not be started (the list
    /// then works without delayed starts and stops).
    bool ViewAdd(IScheduledView* view);
    /// Leaves; the last one stops the timer.
    void ViewRemove(IScheduledView* view);
    bool Contains(const IScheduledView* view) const;
    bool TimerActiveGet() const { return _timer.isActive(); }

    /// One tick: every list, in the order they joined. A tick that comes
    /// while one runs (a box it shows runs a nested event loop) is skipped.
    void Tick();

private:
    CLogScheduler();

    QTimer _timer;
    std::vector<IScheduledView*> _views;
    bool _ticking = false;
};

} // namespace Orvik::Quorvane::Database
