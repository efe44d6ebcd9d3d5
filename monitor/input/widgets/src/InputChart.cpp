/*
 * Ties the general chart view to one input monitor document and to the frame's timer and unit
 * bars. The constructor attaches to the bars; OnInitialUpdate attaches to the document, restores
 * the layout and starts the chart. SettingsApply rebuilds the series and time axis whenever the
 * timer is reset or the settings change. Close_ does its work once, whether the document or the
 * frame goes first, and hands the layout, legend placement and unit back to the document.
 */
#include "Input/InputChart.h"

#include <optional>

#include <QApplication>
#include <QFile>

#include "Chart/ChartWidget.h"
#include "Input/ChartDialog.h"
#include "Input/ChartMemory.h"
#include "Input/EngineNodes.h"
#include "Input/InputDoc.h"
#include "Input/InputWnd.h"
#include "Input/Points.h"
#include "Input/TimerBar.h"
#include "Input/UnitBar.h"
#include "Plintho/Debug.h"
#include "Plintho/File/AtomicFile.h"
#include "Shell/Units.h"

namespace Orvik::Quorvane::Input {

namespace {

// The wait cursor for one scope, removed on every path.
class CWaitCursor {
public:
    // Override cursors form a stack, so each set needs exactly one restore. That is why copying is
    // deleted.
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

std::vector<unsigned short> VisibleIds()
{
    std::vector<unsigned short> ids;
    for (const auto& input : EngineVisibleInputs())
        ids.push_back(IdOf(*input));
    return ids;
}

} // namespace

CInputChart::CInputChart(CInputDoc& document, CTimerBar& timerBar, CUnitBar& unitBar, QWidget* parent)
    : CChartView(&document, document, parent), _document(document), _timerBar(timerBar), _unitBar(unitBar),
      _insertObserver(*this, &CInputChart::Show_), _removeObserver(*this, &CInputChart::Hide_),
      _resetObserver(*this, &CInputChart::SettingsApply), _closingObserver(*this, &CInputChart::Closing_),
      _settingsObserver(*this, &CInputChart::SettingsApply), _unitObserver(*this, &CInputChart::Unit_)
{
    _timerBar.Core().attach(AspectReset, &_resetObserver);
    _unitBar.Core().attach(AspectActiveUnit, &_unitObserver);
}

CInputChart::~CInputChart()
{
    // A frame going before its document: let go of the document and bars.
    Close_(true);
    // Close_ leaves the closing observer attached, so it is detached here, unless the document
    // itself is going. The exception is caught because it must not leave a destructor.
    if (_documentObserved && !_documentGoing) {
        try {
            _document.ClosingSubject::detach(AspectClosing, &_closingObserver);
        } catch (const std::invalid_argument&) {
        }
    }
    Plintho::Debug::Output("In ~CInputChart()\n");
}

// A document without a path has no layout file; the empty result makes both loading and saving
// skip it.
QString CInputChart::LayoutPathGet() const
{
    const QString path = _document.PathNameGet();
    return path.isEmpty() ? QString() : path + QString::fromLatin1(LayoutSuffix);
}

void CInputChart::OnInitialUpdate(CInputWnd& frame)
{
    _frame = &frame;
    CChartView::OnInitialUpdate();
    frame.BarLayoutApply(_document.BarLayoutGet());
    // Read before the view's lock: no file work under it (the buffer's
    // updates wait for that lock).
    const QString layout = LayoutPathGet();
    std::optional<QByteArray> layoutBytes;
    if (!layout.isEmpty()) {
        QFile file(layout);
        // A missing or unreadable layout keeps the start layout.
        if (file.open(QIODevice::ReadOnly)) layoutBytes = file.readAll();
    }
    // Held to the end of the function. SettingsApply takes the same lock again on this thread, so
    // it must be one that allows this.
    std::lock_guard lock(Core().LockGet());
    _document.InputSubject::attach(AspectInputInsert, &_insertObserver);
    _document.InputSubject::attach(AspectInputRemove, &_removeObserver);
    SettingsApply();
    // The document's unit before the list is first filled: that fill
    // announces it to the chart and the main window (0x468), which hands it
    // to the data exchange, so "Temperature Units" is the chart's from the
    // start.
    _unitBar.ActiveUnitSet(_document.DisplayUnitGet());
    for (const auto& input : EngineVisibleInputs()) {
        try {
            UnitListSet();
            Core().InputWatch(input);
        } catch (const std::invalid_argument& e) {
            Plintho::Debug::Output(std::string("CInputChart: watching stopped: ") + e.what() + "\n");
            break;
        }
    }
    std::string reason;
    if (layoutBytes && !Widget().LayoutLoad(*layoutBytes, reason))
        Plintho::Debug::Output("CInputChart: layout not loaded: " + reason + "\n");
    Core().ModelGet()->LegendDockSet(static_cast<std::uint32_t>(_document.PanelPlacementGet()));
    _document.ClosingSubject::attach(AspectChartSettings, &_settingsObserver);
    _document.ClosingSubject::attach(AspectClosing, &_closingObserver);
    _documentObserved = true;
    // Until this is set, Unit_ passes a unit to the core but neither stores it nor marks the
    // document modified. Filling the list during start-up therefore does not count as an edit.
    _unitApplied = true;
    UnitListSet();
    // Once as stored, once optimised for this machine's budget.
    ChartSettings settings = _document.ChartSettingsGet();
    // The dialog's logic is used here without its window. The notifying store below reaches
    // SettingsApply through the observer attached above.
    CChartDialog optimiser(settings, CChartMemory::Program());
    optimiser.OptimizeAutomatic(true);
    _document.ChartSettingsSet(settings, true);
}

void CInputChart::SettingsApply()
{
    if (_closed) return;
    ChartSettings s = _document.ChartSettingsGet();
    std::lock_guard lock(Core().LockGet());
    auto& model = *Core().ModelGet();
    Plintho::System::Time::CRelativeTime interval(0);
    // Outside 0 to 3 the axis keeps its former title and the core gets an interval of zero.
    if (s.TimeUnit >= 0 && s.TimeUnit <= 3) {
        model.AxisModify(Chart::AxisId::Time, [&](Chart::Axis& axis) { axis.title = TimeAxisTitle(s.TimeUnit); });
        interval = s.UpdateIntervalTime();
    }
    model.AxisModify(Chart::AxisId::Time, [&](Chart::Axis& axis) {
        axis.perPoint = s.UpdateInterval;
        axis.minimum = 0.0;
    });
    Core().IntervalSet(interval);
    Core().BufferGet().IntervalSet(Plintho::System::Time::CRelativeTime(0, 0, 0, 1));
    const std::vector<unsigned short> ids = VisibleIds();
    Core().LegendsSet(ids);
    // Keeps the tick spacing within the page: with a page of 10 and a spacing of 15, the spacing
    // becomes 5.
    if (s.Scrolling() && s.Page < s.TickSpacing) s.TickSpacing = s.Page / 2.0f;
    CWaitCursor wait;
    model.ScrollingSet(s.Scrolling());
    // Guards the division. A page of 60 at an interval of 0.5 shows the range 0 to 120, counted in
    // points, not time.
    if (s.UpdateInterval != 0.0f) {
        model.PointCountSet(s.PointCount());
        if (s.Scrolling()) model.VisibleRangeSet(0.0, static_cast<double>(s.Page) / s.UpdateInterval);
    }
    // Stored without notifying, because a notification would call this method again through
    // _settingsObserver.
    _document.ChartSettingsSet(s, false);
    Core().CreateSeries(ids);
    Core().Reset();
    // Series were made for every visible input, so those the document does not watch have to be
    // hidden again.
    DocumentInputsShow();
    _timerBar.TimeUnitSet(s.TimeUnit);
    _timerBar.Restart();
    Widget().Refresh();
}

void CInputChart::Unit_(const Unit::Type unit)
{
    Core().UnitSet(unit);
    // Choosing the unit already stored leaves the document unmodified.
    if (!_unitApplied || unit == _document.DisplayUnitGet()) return;
    _document.DisplayUnitSet(unit);
    _document.SetModifiedFlag(true);
}

void CInputChart::DocumentInputsShow()
{
    // Hiding everything first makes the result independent of what was shown before. A watched
    // input that is not user-visible stays hidden.
    for (const auto& input : EngineVisibleInputs())
        Core().SeriesHide(input);
    for (const auto& input : _document.InputsGet())
        if (input->IsUserVisible()) Core().SeriesShow(input);
}

void CInputChart::UnitListSet()
{
    _unitBar.UnitsSet(UnitsAll());
}

void CInputChart::Closing_()
{
    // Set before closing, so the destructor knows not to detach from a document that is going.
    _documentGoing = true;
    Close();
}

void CInputChart::Close()
{
    Close_(false);
}

void CInputChart::Close_(bool frameGoing)
{
    if (_closed) return;
    // Set before any other work, so the destructor's call after a normal close does nothing.
    _closed = true;
    _timerBar.Core().detach(AspectReset, &_resetObserver);
    _unitBar.Core().detach(AspectActiveUnit, &_unitObserver);
    // The bars are read only while the frame is whole; when the frame is going, the document keeps
    // its earlier layout.
    if (_frame != nullptr && !frameGoing) _document.BarLayoutSet(_frame->BarLayoutSave());
    // Before the view's lock: the detach waits for a running buffer update,
    // which may be waiting for that lock.
    Core().Stop();
    const QString layout = LayoutPathGet();
    QByteArray bytes;
    {
        std::lock_guard lock(Core().LockGet());
        // A chart whose first display did not finish stores no placement or unit and writes no
        // file, so the loaded values stand.
        if (!_documentObserved) return;
        _document.PanelPlacementSet(static_cast<std::int32_t>(Core().ModelGet()->LegendDockGet()));
        _document.InputSubject::detach(AspectInputInsert, &_insertObserver);
        _document.InputSubject::detach(AspectInputRemove, &_removeObserver);
        _document.ClosingSubject::detach(AspectChartSettings, &_settingsObserver);
        if (!layout.isEmpty()) bytes = Widget().LayoutSave();
        _document.DisplayUnitSet(_unitBar.ActiveUnitGet());
    }
    // Written after the view's lock is let go: no file work under it.
    if (!layout.isEmpty()) {
        try {
            // Both conversions carry the length along, so zero bytes in the layout survive. A
            // failed save is logged and does not stop the closing.
            Plintho::File::CAtomicFile::Save(layout.toStdString(), bytes.toStdString());
        } catch (const std::exception& e) {
            Plintho::Debug::Output(std::string("CInputChart: layout not saved: ") + e.what() + "\n");
        }
    }
    Plintho::Debug::Output("\nDONE Closing CInputChart.\n");
}

} // namespace Orvik::Quorvane::Input
