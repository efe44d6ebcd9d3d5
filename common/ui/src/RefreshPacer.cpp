#include "Ui/RefreshPacer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace Orvik::Ui {

/// The ticks of every pacer: at each, the pacers due run one after the
/// other, with no pass of the event loop between them.
class CRefreshTicks : public QObject {
public:
    /// The application's (user interface thread); none without one.
    static CRefreshTicks* Get(bool make)
    {
        static QPointer<CRefreshTicks> ticks;
        if (!ticks && make && QCoreApplication::instance() != nullptr)
            ticks = new CRefreshTicks(QCoreApplication::instance());
        return ticks;
    }

    void Due(CRefreshPacer* pacer)
    {
        if (std::find(_due.begin(), _due.end(), pacer) == _due.end()) _due.push_back(pacer);
        if (_timer.isActive()) return;
        const qint64 since = _lastTick.isValid() ? _lastTick.elapsed() : CRefreshPacer::Spacing.count();
        _timer.start(static_cast<int>(std::max<qint64>(0, CRefreshPacer::Spacing.count() - since)));
    }

    void Forget(CRefreshPacer* pacer)
    {
        std::erase(_due, pacer);
        std::erase(_running, pacer);
    }

private:
    explicit CRefreshTicks(QObject* parent) : QObject(parent)
    {
        _timer.setSingleShot(true);
        _timer.setTimerType(Qt::PreciseTimer);
        connect(&_timer, &QTimer::timeout, this, [this] { Tick_(); });
    }

    void Tick_()
    {
        _lastTick.start();
        // A run may destroy other pacers (a window closing): each is taken
        // off the list before it runs, and Forget takes off those that go.
        _running.swap(_due);
        while (!_running.empty()) {
            CRefreshPacer* pacer = _running.front();
            _running.erase(_running.begin());
            pacer->Run_();
        }
    }

    QTimer _timer;
    QElapsedTimer _lastTick;              // invalid before the first tick
    std::vector<CRefreshPacer*> _due;     // at the next tick
    std::vector<CRefreshPacer*> _running; // at this tick, not run yet
};

CRefreshPacer::CRefreshPacer(std::function<void()> run, QObject* parent) : QObject(parent), _run(std::move(run)) {}

CRefreshPacer::~CRefreshPacer()
{
    if (CRefreshTicks* ticks = CRefreshTicks::Get(false)) ticks->Forget(this);
}

void CRefreshPacer::Request()
{
    if (_queued.exchange(true)) return;
    // With the pacer as context: dropped when the pacer goes first.
    QMetaObject::invokeMethod(
        this, [this] { Schedule_(); }, Qt::QueuedConnection);
}

void CRefreshPacer::Schedule_()
{
    if (_stopped) return;
    if (CRefreshTicks* ticks = CRefreshTicks::Get(true)) ticks->Due(this);
}

void CRefreshPacer::Run_()
{
    if (_stopped) return;
    // Cleared first: what is requested while this runs gets a run of its own.
    _queued = false;
    ++_runs;
    if (_run) _run();
}

void CRefreshPacer::Stop()
{
    _stopped = true;
    if (CRefreshTicks* ticks = CRefreshTicks::Get(false)) ticks->Forget(this);
}

} // namespace Orvik::Ui
