// The timer bar (template 181): "Elapsed Time" (edit 1104, read-only) and
// "&Reset" (1105), ticking once a second over CTimerBarCore.
#pragma once

#include <QTimer>
#include <QWidget>

#include "Input/TimerBarCore.h"

class QLineEdit;

namespace Orvik::Quorvane::Input {

class CTimerBar : public QWidget {
    Q_OBJECT
public:
    enum Control : int { Elapsed = 1104, Reset = 1105 };
    static constexpr int TickMilliseconds = 1000;

    explicit CTimerBar(
        QWidget* parent = nullptr, CTimerBarCore::SteadyClock steady = std::chrono::steady_clock::now,
        CTimerBarCore::LocalClock local = [] { return Plintho::System::Time::CTime(true); });

    CTimerBarCore& Core() { return _core; }
    /// Rebuilds the text (the timer calls it every second).
    void OnTimer();
    void OnReset();
    void Restart() { _core.Restart(); }
    void TimeUnitSet(std::int32_t timeUnit) { _core.TimeUnitSet(timeUnit); }

private:
    CTimerBarCore _core;
    QLineEdit* _text;
    QTimer _timer;
};

} // namespace Orvik::Quorvane::Input
