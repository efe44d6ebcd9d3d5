// The input monitor's MDI child: a main window of its own holding the timer,
// unit and chart bars (movable tool bars at the top, in that order), the
// chart as its central view and the real-time report in the "Real-Time
// Report" dock (all sides, at the bottom, 200 x 200). Opens maximised.
#pragma once

#include <array>

#include <QByteArray>

#include "Shell/BaseFrame.h"

class QAction;
class QDockWidget;
class QMainWindow;
class QToolBar;

namespace Orvik::Quorvane::Input {

class CChartBar;
class CInputChart;
class CInputDoc;
class CInputReport;
class CTimerBar;
class CUnitBar;

class CInputWnd : public CBaseFrame {
    Q_OBJECT
public:
    /// "&Real-Time Report" in the View menu.
    static constexpr int ReportToggle = 32855;
    static constexpr char ReportTitle[] = "Real-Time Report";

    /// Builds the bars and views and runs their first display.
    explicit CInputWnd(CInputDoc& document, QWidget* parent = nullptr);
    ~CInputWnd() override;

    CTimerBar& TimerBarGet() const { return *_timerBar; }
    CUnitBar& UnitBarGet() const { return *_unitBar; }
    CChartBar& ChartBarGet() const { return *_chartBar; }
    CInputChart& ChartGet() const { return *_chart; }
    CInputReport& ReportGet() const { return *_report; }
    QDockWidget* ReportBarGet() const { return _reportBar; }
    QMainWindow* InnerGet() const { return _inner; }

    /// The bars' layout; one that does not restore leaves the default.
    QByteArray BarLayoutSave() const;
    void BarLayoutApply(const QByteArray& layout);

    /// Command 32855: shows the report when hidden, hides it when shown.
    void OnReportToggle();
    bool ReportShownGet() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolBar* Bar_(const QString& name, QWidget* content);
    void BarsArrange_();

    QMainWindow* _inner;
    std::array<QToolBar*, 3> _bars{}; // timer, unit and chart bars
    CTimerBar* _timerBar = nullptr;
    CUnitBar* _unitBar = nullptr;
    CChartBar* _chartBar = nullptr;
    CInputChart* _chart = nullptr;
    CInputReport* _report = nullptr;
    QDockWidget* _reportBar = nullptr;
    bool _shown = false;
};

} // namespace Orvik::Quorvane::Input
