// Merges requests for a refresh, from any thread, into runs on the user
// interface thread, where the pacer lives: the first request after a quiet
// spell runs on the event loop's next pass, later ones no sooner than
// Spacing after the last run, and every request made until a run joins it.
// All pacers run at the same ticks, one after the other, so the windows they
// refresh repaint in one pass. Nobody reads a screen faster than a few times
// a second, and whatever notifies often (values, scans, buffer updates)
// never repaints per notification. Request never waits.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include <QObject>

namespace Orvik::Ui {

class CRefreshPacer : public QObject {
public:
    /// A tick a second at the most: values and charts of temperatures move
    /// slower than that, and the demo takes under half a percent of a core.
    static constexpr std::chrono::milliseconds Spacing{1000};

    /// Made on the user interface thread.
    explicit CRefreshPacer(std::function<void()> run, QObject* parent = nullptr);
    ~CRefreshPacer() override;
    CRefreshPacer(const CRefreshPacer&) = delete;
    CRefreshPacer& operator=(const CRefreshPacer&) = delete;

    /// Any thread: a run follows, at the next tick. A pacer destroyed first
    /// drops what is queued, but its owner must stop the requesting threads
    /// before it goes.
    void Request();
    /// No run from now on, whatever is requested.
    void Stop();
    /// The runs so far.
    int RunCountGet() const { return _runs; }

private:
    friend class CRefreshTicks;
    void Schedule_();
    void Run_();

    const std::function<void()> _run;
    // A run is queued or due: later requests join it.
    std::atomic<bool> _queued{false};
    bool _stopped = false;
    int _runs = 0;
};

} // namespace Orvik::Ui
