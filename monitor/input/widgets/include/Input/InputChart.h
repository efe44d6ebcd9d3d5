// The input monitor's chart: one series for every user-visible input (all
// sampled), the document's watched inputs shown; the chart settings, the
// frame's timer and unit bars, the frame's bar layout and a layout file of
// the chart widget beside the document (its path + ".cht"; none without a
// path). User interface thread, under the chart view's lock; the layout file
// is read and written outside that lock, which the buffer's updates take.
#pragma once

#include <QString>

#include "Input/ChartView.h"
#include "io/AInput.h"
#include "io/Unit.h"
#include "xstl/command.h"
#include "xstl/handle.h"

namespace Orvik::Quorvane::Input {

class CInputDoc;
class CInputWnd;
class CTimerBar;
class CUnitBar;

class CInputChart : public CChartView {
    Q_OBJECT
public:
    static constexpr char LayoutSuffix[] = ".cht";

    /// Chart view creation, then the observers of the frame's bars.
    CInputChart(CInputDoc& document, CTimerBar& timerBar, CUnitBar& unitBar, QWidget* parent = nullptr);
    ~CInputChart() override;

    /// `frame` applies and keeps the bar layout.
    void OnInitialUpdate(CInputWnd& frame);
    void SettingsApply();
    void DocumentInputsShow();
    void UnitListSet();
    void Close();

    /// The layout file's path; empty for a document without a path.
    QString LayoutPathGet() const;

private:
    // The view's own, which OnInitialUpdate above runs first.
    using CChartView::OnInitialUpdate;
    void Show_(xstl::handle<IO::AInput> input) { Core().SeriesShow(input); }
    void Hide_(xstl::handle<IO::AInput> input) { Core().SeriesHide(input); }
    /// "active unit": the chart converts; once the document's own unit is
    /// applied, the document keeps the choice (the file is saved before the
    /// views close).
    void Unit_(const Unit::Type unit);
    /// "aspect.closing": the document goes after it.
    void Closing_();
    void Close_(bool frameGoing);

    CInputDoc& _document;
    CTimerBar& _timerBar;
    CUnitBar& _unitBar;
    CInputWnd* _frame = nullptr;
    bool _closed = false;
    bool _documentObserved = false;
    bool _documentGoing = false;
    bool _unitApplied = false;

    xstl::mem_cmd1_ref_t<void, xstl::handle<IO::AInput>, CInputChart> _insertObserver;
    xstl::mem_cmd1_ref_t<void, xstl::handle<IO::AInput>, CInputChart> _removeObserver;
    xstl::mem_cmd_ref_t<void, CInputChart> _resetObserver;
    xstl::mem_cmd_ref_t<void, CInputChart> _closingObserver;
    xstl::mem_cmd_ref_t<void, CInputChart> _settingsObserver;
    xstl::mem_cmd1_ref_t<void, const Unit::Type, CInputChart> _unitObserver;
};

} // namespace Orvik::Quorvane::Input
