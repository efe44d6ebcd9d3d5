/*
 * Feeds buffered input readings into a chart model and keeps its axes, legends and colours in step
 * with the document. Notifications from the buffer and the inputs change the model or leave flags
 * behind, then ask for a refresh; Refresh later does the pending relabelling, settings, scaling
 * and colour reporting. The view's lock guards the shared state and is taken again by methods
 * called while it is held, so it must be recursive. Create starts the flow, CreateSeries gives ids
 * their series indexes, InputWatch joins inputs to the buffer, and Stop detaches the observers.
 */
#include "Input/ChartViewCore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <tuple>

#include "Plintho/Debug.h"
#include "Shell/Units.h"
#include "io/Aspects.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane {

namespace {

using Chart::AxisId;

// An empty range is stored as minimum Largest and maximum -Largest, so the first value compared
// with it replaces both ends.
constexpr double Largest = std::numeric_limits<double>::max();

} // namespace

CChartViewCore::CChartViewCore(Input::IChartDocument& document, NodeLookup lookup, ChartUnitRules units,
                               RefreshRequest refresh)
    : _document(document), _lookup(std::move(lookup)), _units(std::move(units)), _refresh(std::move(refresh)),
      _model(std::make_shared<Chart::CChartModel>()), _bufferObserver(*this, &CChartViewCore::BufferUpdate_),
      _aliasObserver(*this, &CChartViewCore::AliasUpdate_), _buffer(Plintho::System::Time::CRelativeTime(0, 0, 0, 1))
{
}

CChartViewCore::~CChartViewCore()
{
    Stop();
}

// The cast picks the id base of the point, since the alias base has a get() of its own.
unsigned short CChartViewCore::IdOf_(const IO::AIO& point)
{
    return static_cast<const tessel::Property::id<IO::AIO, unsigned short>&>(point).get();
}

std::string CChartViewCore::AliasOf_(const IO::AIO& point)
{
    return static_cast<const tessel::Property::alias<IO::AIO>&>(point).get();
}

// Returns -1 for an id without a series, which callers must test before indexing the model. Takes
// no lock itself: callers hold the view's lock.
int CChartViewCore::SeriesOf_(unsigned short id) const
{
    const auto found = _series.find(id);
    return found == _series.end() ? -1 : found->second;
}

void CChartViewCore::Create()
{
    {
        std::lock_guard guard(_lock);
        _unit = Unit::Celsius;
        _model->ToolbarShownSet(true);
        _model->LegendShownSet(true);
        _model->LegendDockSet(Chart::kLegendDockDefault);
        _model->AxisModify(AxisId::Time, [](Chart::Axis& axis) { axis.title = "Time (Seconds)"; });
        _model->AxisModify(AxisId::Value, [](Chart::Axis& axis) { axis.title = "Value"; });
        _model->AxisModify(AxisId::SecondValue, [](Chart::Axis& axis) { axis.shown = false; });
    }
    // Outside the view's lock: the buffer's subject lock comes first.
    _buffer.attach(IO::Aspect::Update, &_bufferObserver);
    _attached = true;
    // Makes the first Refresh load the document's value axis settings.
    _document.ChartSettingsPendingSet(true);
}

// Intervals below one millisecond, zero and negative ones included, are raised to it. The buffer
// itself gets the new interval at the start of its next BufferUpdate_.
void CChartViewCore::IntervalSet(const Plintho::System::Time::CRelativeTime& interval)
{
    const Plintho::System::Time::CRelativeTime least(0, 0, 0, 0, 1);
    std::lock_guard guard(_lock);
    _interval = interval < least ? least : interval;
}

Plintho::System::Time::CRelativeTime CChartViewCore::IntervalGet() const
{
    std::lock_guard guard(_lock);
    return _interval;
}

// Empties the buffer into the model, one point per reading across the series. Only flags and
// ranges are updated here; the axis is rescaled by the Refresh requested at the end.
void CChartViewCore::BufferUpdate_(Buffer::CBuffer& buffer)
{
    {
        std::lock_guard guard(_lock);
        if (_closing) return;
        if (buffer.IntervalGet() != _interval) buffer.IntervalSet(_interval);

        const std::size_t seriesCount = static_cast<std::size_t>(_model->SeriesCountGet());
        std::vector<double> appended;
        while (!buffer.EOB()) {
            const Buffer::CBuffer::Reading reading = buffer.Pop();
            // While _pointsWritten is below the model's point count, existing slots are filled in
            // place. With 100 points, readings 0 to 99 use ValueSet and the next one goes through
            // Append.
            const bool appending = _pointsWritten >= _model->PointCountGet();
            // Series that get no value from this reading keep NoValue in the appended row.
            appended.assign(seriesCount, NoValue);
            for (const auto& [id, index] : _series) {
                if (index < 0 || static_cast<std::size_t>(index) >= seriesCount) continue;
                double value = NoValue;
                const auto snapshot = reading.mementos.find(id);
                const auto input = _watchedById.find(id);
                if (snapshot != reading.mementos.end() && input != _watchedById.end()) {
                    try {
                        value = input->second->Get(snapshot->second, _unit).first;
                    } catch (const xstl::bad_checksum&) {
                        // A damaged reading leaves a gap in the curve, and the loop goes on with
                        // the other series.
                        value = NoValue;
                    } catch (const std::invalid_argument&) {
                        continue; // nothing written for this series
                    }
                    // Values outside the unit's range are still plotted but do not stretch the
                    // automatic axis. Without a valueInRange rule no ranges are collected at all.
                    if (value != NoValue && _units.valueInRange && _units.valueInRange(_unit, value)) {
                        auto [entry, fresh] = _ranges.try_emplace(id, Largest, -Largest);
                        // Two separate tests, not an else: a first value of 21.5 must replace both
                        // Largest and -Largest, giving the range 21.5 to 21.5.
                        if (value < entry->second.first) {
                            entry->second.first = value;
                            _rangeChanged = true;
                        }
                        if (value > entry->second.second) {
                            entry->second.second = value;
                            _rangeChanged = true;
                        }
                    }
                }
                if (appending)
                    appended[static_cast<std::size_t>(index)] = value;
                else
                    _model->ValueSet(index, _pointsWritten, value);
            }
            if (appending)
                _model->Append(appended);
            else
                ++_pointsWritten;
        }
    }
    RefreshRequest_();
}

// Does the work that notifications left behind and returns false once the view is stopped. The
// order matters: settings may raise _rangeChanged, which is tested right after them.
bool CChartViewCore::Refresh()
{
    // Cleared before the work starts, so a change arriving during this refresh can queue another
    // one instead of being lost.
    _refreshQueued = false;
    std::lock_guard guard(_lock);
    if (_closing) return false;
    std::set<unsigned short> relabel;
    {
        // The alias lock is held just for the swap, so an alias notification does not wait while
        // legends are being relabelled.
        std::lock_guard aliases(_aliasLock);
        relabel.swap(_aliasesChanged);
    }
    for (unsigned short id : relabel) {
        const int index = SeriesOf_(id);
        const auto input = _watchedById.find(id);
        if (index >= 0 && index < _model->SeriesCountGet() && input != _watchedById.end())
            _model->SeriesLegendSet(index, AliasOf_(*input->second));
    }
    if (_document.ChartSettingsPendingGet()) ValueAxisSettingsApply_();
    if (_rangeChanged) {
        _rangeChanged = false;
        AutoScale();
    }
    ColorsSync();
    return true;
}

// Consumes the document's pending settings; Refresh calls it with the view's lock held. With
// autoscaling off the limits come from the settings, otherwise the current ones stay until
// AutoScale replaces them.
void CChartViewCore::ValueAxisSettingsApply_()
{
    const int decimals = _document.YDecimalsProfileGet(_model->AxisGet(AxisId::Value).decimals);
    const Input::ChartSettings s = _document.ChartSettingsGet();
    _document.ChartSettingsPendingSet(false);
    if (s.YAutoScale != 0) {
        _autoScale = true;
        // Forces a rescale in the same Refresh even if no new reading has widened a range.
        _rangeChanged = true;
    } else {
        _autoScale = false;
    }
    _model->AxisModify(AxisId::Value, [&](Chart::Axis& axis) {
        if (!_autoScale) {
            axis.minimum = s.YMinimum;
            axis.maximum = s.YMaximum;
        }
        axis.decimals = std::clamp(decimals, 0, Input::kDecimalsMost);
    });
}

// Spans the value axis over the collected ranges of the shown series: 20 to 25 and 22 to 30 give
// 20 to 30. Hidden series are skipped but keep their ranges, so showing one again brings its
// extent back.
void CChartViewCore::AutoScale()
{
    std::lock_guard guard(_lock);
    if (!_autoScale) return;
    double lo = Largest;
    double hi = -Largest;
    for (const auto& [id, index] : _series) {
        if (index >= _model->SeriesCountGet() || !_model->SeriesShownGet(index)) continue;
        const auto range = _ranges.find(id);
        if (range == _ranges.end()) continue;
        lo = std::min(lo, range->second.first);
        hi = std::max(hi, range->second.second);
    }
    // False when no shown series has a value yet; lo and hi then still hold their start values,
    // and AutoRange is told so by this flag.
    const bool any = lo != Largest && hi != -Largest;
    _model->AxisModify(AxisId::Value, [&](Chart::Axis& axis) {
        std::tie(axis.minimum, axis.maximum) = Chart::AutoRange(lo, hi, any, axis.decimals);
    });
}

// Compares the model's series colours with those last reported, and hands the document the whole
// map when one differs. A map holding nothing but zeros is not reported.
void CChartViewCore::ColorsSync()
{
    std::lock_guard guard(_lock);
    bool changed = false;
    for (const auto& [id, index] : _series) {
        if (index >= _model->SeriesCountGet()) continue;
        std::uint32_t colour = _model->SeriesColorGet(index);
        // A colour word with its high byte set names no plain colour.
        if ((colour & 0xFF000000u) != 0) {
            Plintho::Debug::Output(UntranslatedWarning);
            // The replacement goes into the report's map only; the model keeps its own colour
            // word.
            colour = UntranslatedColor;
            _colours[id] = colour;
            changed = true;
            continue;
        }
        const auto known = _colours.find(id);
        if (known == _colours.end() || known->second != colour) {
            _colours[id] = colour;
            changed = true;
        }
    }
    const bool anyColour =
        std::any_of(_colours.begin(), _colours.end(), [](const auto& entry) { return entry.second != 0; });
    if (changed && anyColour) _document.ReportColorsSet(_colours);
}

// Gives each id its position in the list as series index and restarts the points from zero. If an
// id occurs twice, its later position wins. Existing watches are left as they are.
void CChartViewCore::CreateSeries(const std::vector<unsigned short>& ids)
{
    std::lock_guard guard(_lock);
    _pointsWritten = 0;
    _series.clear();
    _model->SeriesCountSet(static_cast<int>(ids.size()));
    _model->Clear();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        _series[ids[i]] = static_cast<int>(i);
        // The palette repeats when there are more series than colours: with n colours, series n
        // gets the colour of series 0.
        _model->SeriesColorSet(static_cast<int>(i), Chart::kPalette[i % Chart::kPalette.size()]);
    }
    // The next ColorsSync hands every colour to the report.
    _colours.clear();
}

void CChartViewCore::LegendsSet(const std::vector<unsigned short>& ids)
{
    std::lock_guard guard(_lock);
    // Grows the model when the list is longer but does not shrink it, so surplus series keep their
    // legends.
    if (_model->SeriesCountGet() < static_cast<int>(ids.size())) _model->SeriesCountSet(static_cast<int>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i)
        _model->SeriesLegendSet(static_cast<int>(i), AliasOf_(*_lookup(ids[i])));
}

void CChartViewCore::RangesReset_()
{
    for (auto& [id, range] : _ranges)
        range = {Largest, -Largest};
}

// Clears the points and ranges and lays out the time axis from the document's settings. Series,
// colours and watched inputs stay.
void CChartViewCore::Reset()
{
    std::lock_guard guard(_lock);
    _pointsWritten = 0;
    _model->Clear();
    const Input::ChartSettings s = _document.ChartSettingsGet();
    _model->AxisModify(AxisId::Time, [&](Chart::Axis& axis) {
        axis.maximum = s.Duration;
        axis.minimum = 0.0;
    });
    const double perPoint = _model->AxisGet(AxisId::Time).perPoint;
    // Scrolling needs a positive perPoint, as the page is converted by dividing: a page of 60 at
    // 0.5 per point shows 120 points. The tick step below is converted in the same way.
    if (_model->ScrollingGet() && s.UpdateInterval != 0.0f && perPoint > 0.0) {
        _model->VisibleRangeSet(0.0, s.Page / perPoint);
        _model->ScrollToStart();
    }
    _model->AxisModify(AxisId::Time, [&](Chart::Axis& axis) {
        if (perPoint > 0.0) axis.tickStep = s.TickSpacing / perPoint;
        axis.decimals = std::clamp(s.Decimals, 0, Input::kDecimalsMost);
    });
    RangesReset_();
}

// Puts the input's alias in its legend and has the buffer collect its readings. Call CreateSeries
// first: an input without a series is watched too, but gets no legend or axis here.
void CChartViewCore::InputWatch(const xstl::handle<IO::AInput>& input)
{
    std::lock_guard guard(_lock);
    const unsigned short id = IdOf_(*input);
    const int index = SeriesOf_(id);
    if (index >= 0 && index < _model->SeriesCountGet()) _model->SeriesLegendSet(index, AliasOf_(*input));
    // Watched once: a second watch would observe its alias twice.
    if (_watchedById.emplace(id, input).second) {
        input->attach(IO::Aspect::Alias, &_aliasObserver);
        _watched.push_back(input);
        _buffer.Watch(xstl::handle<IO::AIO>(input));
    }
    if (index >= 0 && index < _model->SeriesCountGet()) _model->SeriesAxisSet(index, 0);
}

void CChartViewCore::SeriesShow(const xstl::handle<IO::AInput>& input)
{
    // Held across the change and the rescale, so a buffer update cannot come between them;
    // AutoScale takes the same lock again.
    std::lock_guard guard(_lock);
    const int index = SeriesOf_(IdOf_(*input));
    if (index >= 0 && index < _model->SeriesCountGet()) _model->SeriesShownSet(index, true);
    AutoScale();
    // Shown now, not at the next sample, which may be minutes away.
    RefreshRequest_();
}

void CChartViewCore::SeriesHide(const xstl::handle<IO::AInput>& input)
{
    std::lock_guard guard(_lock);
    const int index = SeriesOf_(IdOf_(*input));
    if (index >= 0 && index < _model->SeriesCountGet()) _model->SeriesShownSet(index, false);
    AutoScale();
    RefreshRequest_();
}

void CChartViewCore::AliasUpdate_(IO::AIO& point)
{
    // Runs under the point's subject lock, which InputWatch and Stop take
    // under the view's lock: the legend is relabelled by the next refresh.
    {
        std::lock_guard guard(_aliasLock);
        _aliasesChanged.insert(IdOf_(point));
    }
    RefreshRequest_();
}

void CChartViewCore::RefreshRequest_()
{
    // One refresh at a time: it is queued again only after it has started.
    if (_refresh && !_refreshQueued.exchange(true)) _refresh();
}

// Switches the unit for coming readings and converts the points already drawn, both under one lock
// so that no reading lands in between with the wrong unit.
void CChartViewCore::UnitSet(Unit::Type unit)
{
    std::lock_guard guard(_lock);
    // The conversion below needs the unit the points were stored in.
    const Unit::Type old = _unit;
    _unit = unit;
    if (_units.fullName) {
        const std::string title = _units.fullName(unit);
        _model->AxisModify(AxisId::Value, [&](Chart::Axis& axis) { axis.title = title; });
    }
    if (old != unit) {
        // A differential thermocouple's points are differences.
        std::vector<bool> differences(static_cast<std::size_t>(std::max(_model->SeriesCountGet(), 0)), false);
        // Differences convert without the scale's offset: 10 °C as a difference is 18 °F, as a
        // temperature 50 °F.
        for (const auto& [id, index] : _series) {
            const auto input = _watchedById.find(id);
            if (index >= 0 && static_cast<std::size_t>(index) < differences.size() && input != _watchedById.end())
                differences[static_cast<std::size_t>(index)] = UnitsAreDifferences(*input->second);
        }
        // Points of another quantity cannot be converted: they go.
        _model->ValuesTransform([&](int series, double value) {
            return UnitConvert(old, unit, value, differences[static_cast<std::size_t>(series)]).value_or(NoValue);
        });
    }
    // The ranges were gathered in the former unit, so they start empty and are collected again
    // from new readings.
    RangesReset_();
    RefreshRequest_();
}

Unit::Type CChartViewCore::UnitGet() const
{
    std::lock_guard guard(_lock);
    return _unit;
}

// Can be called repeatedly, and the destructor relies on that. Afterwards BufferUpdate_ and
// Refresh return without touching the model.
void CChartViewCore::Stop()
{
    // First the buffer: this waits for a running update, which may itself
    // wait for the view's lock, so the lock must not be held here.
    if (_attached) {
        _buffer.detach(IO::Aspect::Update, &_bufferObserver);
        _attached = false;
    }
    std::lock_guard guard(_lock);
    if (_closing) return;
    _closing = true;
    for (const auto& input : _watched)
        input->detach(IO::Aspect::Alias, &_aliasObserver);
}

void CChartViewCore::PlotWidthSet(int pixels)
{
    std::lock_guard guard(_lock);
    _plotWidth = pixels;
}

int CChartViewCore::PlotWidthGet() const
{
    std::lock_guard guard(_lock);
    return _plotWidth;
}

int CChartViewCore::SeriesCountGet() const
{
    std::lock_guard guard(_lock);
    return static_cast<int>(_series.size());
}

void CChartViewCore::SizeApply(int width)
{
    {
        // Stopped: the document may be gone while the window still resizes.
        std::lock_guard guard(_lock);
        if (_closing) return;
    }
    const Input::ChartSettings s = _document.ChartSettingsGet();
    const int plot = PlotWidthGet();
    const auto [start, end] = _model->VisibleRangeGet();
    // Treats the plot width as a number of points: with 400 pixels and a visible end of 1000 the
    // view becomes 0 to 400, while a plot of 1200 changes nothing.
    if (s.Scrolling() && width > 0 && plot > 0 && plot < end) _model->VisibleRangeSet(0.0, plot);
}

} // namespace Orvik::Quorvane
