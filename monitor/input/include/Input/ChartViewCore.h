// The chart view's operations without Qt: the series, colour and range
// tables, the reading buffer and its inputs, the chart model the widget
// paints, and the recursive lock that serialises them.
//
// Threads: BufferUpdate_ runs on the buffer manager thread inside the
// buffer's "update" notification and only draws the queued readings; it
// then asks for one refresh (coalesced) which the user interface thread runs
// with Refresh: the pending value-axis settings, the auto scale and the
// colours. Every other operation runs on the user interface thread.
// Lock order: buffer notification, view lock, model lock or the buffer's own
// operations; on the user interface thread the view lock, then Watch.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Chart/ChartModel.h"
#include "Input/ChartDocument.h"
#include "Plintho/System/Time/CRelativeTime.h"
#include "buffer/Buffer.h"
#include "io/AInput.h"
#include "io/Unit.h"
#include "xstl/command.h"
#include "xstl/handle.h"

namespace Orvik::Quorvane {

/// The unit rules the view checks values with and names units by.
struct ChartUnitRules {
    std::function<bool(Unit::Type, double)> valueInRange;
    std::function<std::string(Unit::Type)> fullName;
};

class CChartViewCore {
public:
    /// The device engine's point of an id; throws invalid_argument "ID" for
    /// an id it does not know.
    using NodeLookup = std::function<xstl::handle<IO::AIO>(unsigned short)>;
    /// Asks the user interface thread to run Refresh soon; never waits.
    using RefreshRequest = std::function<void()>;

    static constexpr double NoValue = Chart::kNoValue;
    static constexpr std::uint32_t UntranslatedColor = 0xC0C0C0;
    static constexpr char UntranslatedWarning[] = "\nWarning: Couldn't translate color in CChartView::BufferUpdate_.\n";

    CChartViewCore(Input::IChartDocument& document, NodeLookup lookup, ChartUnitRules units, RefreshRequest refresh);
    /// Stops when Stop was not called.
    ~CChartViewCore();
    CChartViewCore(const CChartViewCore&) = delete;
    CChartViewCore& operator=(const CChartViewCore&) = delete;

    std::shared_ptr<Chart::CChartModel> ModelGet() const { return _model; }
    /// The view's lock, for a caller that runs several operations as one.
    /// The buffer's updates wait for it: no file work under it.
    std::recursive_mutex& LockGet() { return _lock; }
    Buffer::CBuffer& BufferGet() { return _buffer; }

    /// The chart's start settings; attaches to the buffer and marks the
    /// value-axis settings pending.
    void Create();
    /// The sampling interval the next buffer update gives the buffer; at
    /// least 1 ms.
    void IntervalSet(const Plintho::System::Time::CRelativeTime& interval);
    Plintho::System::Time::CRelativeTime IntervalGet() const;

    /// One series an id, palette colours, points written from the start.
    void CreateSeries(const std::vector<unsigned short>& ids);
    /// Legend text of the i-th series = the i-th id's alias.
    void LegendsSet(const std::vector<unsigned short>& ids);
    /// Every point a gap; the time axis from the document's settings; the
    /// ranges restarted.
    void Reset();
    void InputWatch(const xstl::handle<IO::AInput>& input);
    /// Shows or hides the input's series and asks for a refresh.
    void SeriesShow(const xstl::handle<IO::AInput>& input);
    void SeriesHide(const xstl::handle<IO::AInput>& input);
    /// Converts the drawn points between Celsius, Fahrenheit, Kelvin and
    /// Rankine (a differential thermocouple's as differences); any other
    /// change of unit turns them into gaps. Asks for a refresh.
    void UnitSet(Unit::Type unit);
    Unit::Type UnitGet() const;
    void AutoScale();
    void ColorsSync();
    /// Detaches from the buffer, then from the watched inputs' aliases;
    /// later updates draw nothing. Never call it holding the view's lock:
    /// the detach waits for an update that may wait for that lock.
    void Stop();

    /// User interface thread, after a refresh request: relabels series
    /// whose alias changed, applies pending value-axis settings, scales and
    /// syncs the colours. False once stopped
    /// (nothing to repaint).
    bool Refresh();

    /// The widget's plot width, kept by the widget on every resize.
    void PlotWidthSet(int pixels);
    int PlotWidthGet() const;
    int SeriesCountGet() const;
    /// A resize of the window to `width`: with scrolling, the visible range
    /// shrinks to the plot width. Nothing once stopped.
    void SizeApply(int width);

private:
    using RangeEntry = std::pair<double, double>; // smallest, largest valid value

    void BufferUpdate_(Buffer::CBuffer& buffer);
    void AliasUpdate_(IO::AIO& point);
    void RefreshRequest_();
    void RangesReset_();
    void ValueAxisSettingsApply_();
    int SeriesOf_(unsigned short id) const; // -1 when the table has no entry
    static unsigned short IdOf_(const IO::AIO& point);
    static std::string AliasOf_(const IO::AIO& point);

    Input::IChartDocument& _document;
    const NodeLookup _lookup;
    const ChartUnitRules _units;
    const RefreshRequest _refresh;
    const std::shared_ptr<Chart::CChartModel> _model;

    xstl::mem_cmd1_ref_t<void, Buffer::CBuffer&, CChartViewCore> _bufferObserver;
    xstl::mem_cmd1_ref_t<void, IO::AIO&, CChartViewCore> _aliasObserver;

    // Guards every member below and every call into the model that must
    // stay consistent with the tables. Recursive: operations call others.
    mutable std::recursive_mutex _lock;
    Plintho::System::Time::CRelativeTime _interval{0, 0, 0, 1};
    std::int64_t _pointsWritten = 0;
    std::map<unsigned short, int> _series;
    std::map<unsigned short, std::uint32_t> _colours;
    std::map<unsigned short, RangeEntry> _ranges;
    std::list<xstl::handle<IO::AInput>> _watched;
    std::map<unsigned short, xstl::handle<IO::AInput>> _watchedById;
    Unit::Type _unit = Unit::Celsius;
    bool _closing = false;
    bool _autoScale = false;
    bool _rangeChanged = false;
    bool _attached = false;
    int _plotWidth = 0;

    std::atomic<bool> _refreshQueued{false};
    // Guards _aliasesChanged only; innermost, taken by alias notifications.
    std::mutex _aliasLock;
    std::set<unsigned short> _aliasesChanged;

    // Last: destroyed first, so no update runs into the members above.
    Buffer::CBuffer _buffer;
};

} // namespace Orvik::Quorvane
