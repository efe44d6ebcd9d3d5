/*
 * Keeps the time axis settings consistent while the user edits them and books the chart's memory
 * on OK. An edit passes through Handle_: Read_ checks the texts, Exchange_ parses them into the
 * caller's settings, an apply step adjusts the values and Recompute_ picks the update interval.
 * The interval members are in seconds, while durations and pages are in the chart's time unit;
 * multiplying by _scale turns seconds into that unit. Ok comes last, because it stores the update
 * interval in the chart's unit and exchanges the old memory share for the new one.
 */
#include "Input/ChartDialog.h"

#include <algorithm>
#include <cmath>

#include "Input/DialogText.h"

namespace Orvik::Quorvane::Input {

namespace {

// Largest multiple of step at or below value; a quotient a hair below a
// whole number (0.3 / 0.05) counts as that number.
double FloorToMultiple(double value, double step)
{
    return std::floor(value / step * (1.0 + 1e-9)) * step;
}

// Seconds a day times the largest i32: the longest duration in seconds.
constexpr double LongestSeconds = 86400.0 * 2147483647.0;

const std::string RealRefusal = "Please enter a number greater than 0.";

} // namespace

std::vector<std::string> CChartDialog::UnitTexts()
{
    return {TimeUnitText(0), TimeUnitText(1), TimeUnitText(2), TimeUnitText(3)};
}

CChartDialog::CChartDialog(ChartSettings& settings, CChartMemory& memory) : _s(settings), _memory(memory)
{
    _durationText = FloatText(_s.Duration);
    _pageText = FloatText(_s.Page);
    _tickText = FloatText(_s.TickSpacing);
    _decimalsText = std::to_string(_s.Decimals);
    _scrolling = _s.Scrolling();
    _scansPerPixel = _s.ScansPerPixel;
    _unitText = TimeUnitText(_s.TimeUnit);
    _scale = TimeUnitScale(_s.TimeUnit);
    _hardwareInterval = _s.ScanInterval;
    _bytesPerReading = _s.BytesPerReading();

    // 2 % of the budget stays free for each further monitor.
    const std::int32_t others = _memory.InputMonitorCount - 1;
    // With three other monitors 6 % is held back and the budget is at most 94 % of the total; with
    // one or none it is 98 %.
    const double reserve = others > 0 ? 0.02 * others : 0.02;
    // This monitor's own share counts as available, because Ok gives it back before taking a new
    // one.
    const std::int64_t share = std::clamp<std::int64_t>(_s.MemoryShare, 0, CChartMemory::ShareMost);
    _budget = std::min(SaturatedInt64((1.0 - reserve) * static_cast<double>(_memory.ChartMemoryTotal)),
                       _memory.ChartMemoryFree + share);
    _budget = std::clamp<std::int64_t>(_budget, 0, CChartMemory::ShareMost);
    // A zero budget would divide by zero in MemoryIntervalOf_. Room for ten readings is granted
    // instead, 80 bytes for one series, and added to both free and total so that the amount in
    // use, their difference, stays the same.
    if (_budget == 0) {
        _budget = _bytesPerReading * 10;
        _memory.ChartMemoryFree += _budget;
        _memory.ChartMemoryTotal += _budget;
    }

    // Needs _budget, _scale and _bytesPerReading, and Recompute_ in turn needs this interval.
    _memoryInterval = MemoryIntervalOf_();
    Recompute_();
}

double CChartDialog::MemoryIntervalOf_() const
{
    // The shortest interval in seconds at which the whole duration fits the budget. One hour
    // (scale 1/3600) of 8-byte readings in 80000 bytes gives 3600 * 8 / 80000 = 0.36 s.
    return static_cast<double>(_s.Duration) * static_cast<double>(_bytesPerReading) /
           (static_cast<double>(_budget) * _scale);
}

std::int32_t CChartDialog::PagesOf_() const
{
    // Written as a negation so that a NaN page gives 0 too.
    if (!(_s.Page > 0.0f)) return 0;
    return SaturatedInt32(std::trunc(static_cast<double>(_s.Duration)) / static_cast<double>(_s.Page));
}

std::int32_t CChartDialog::PercentOf_(double used) const
{
    // What the other monitors hold: the total less the free part and this monitor's own share.
    // With total 1000, free 600 and share 100 they hold 300, so 200 used here shows as 50 %.
    const double other = static_cast<double>(_memory.ChartMemoryTotal) -
                         static_cast<double>(_memory.ChartMemoryFree + std::max<std::int32_t>(_s.MemoryShare, 0));
    return SaturatedInt32((used + other) / static_cast<double>(_memory.ChartMemoryTotal) * 100.0);
}

void CChartDialog::Recompute_()
{
    // Neither the scan hardware nor the memory allows a shorter interval than this.
    const double base = std::max(_hardwareInterval, _memoryInterval);
    const double window = _scrolling ? _s.Page : _s.Duration;
    // One reading per pixel column is the finest useful step: 60 seconds across 600 pixels gives
    // 0.1 s, but a base of 0.5 s wins.
    const double lo = std::max(base, window / (static_cast<double>(_s.PlotWidth) * _scale));
    double hi = window / _scale;
    // The window must span at least one interval. A scrolling page is widened to reach it; without
    // scrolling the interval is cut to the duration instead.
    if (_scrolling && hi < lo) {
        hi = lo;
        _s.Page = static_cast<float>(lo * _scale);
    }
    _updateInterval = std::min(std::max(base, lo), hi);
    // Memory is counted at one reading per scan interval, not per update interval.
    const double need = std::ceil(static_cast<double>(_s.Duration) * static_cast<double>(_bytesPerReading) /
                                  (static_cast<double>(_s.ScanInterval) * _scale));
    _percent = PercentOf_(need);
}

std::optional<CChartDialog::Failure> CChartDialog::Read_(const Controls& c)
{
    // The upper limit lies just below the largest float, so the later narrowing stays finite.
    const auto positive = [](const std::string& text) {
        const auto value = FloatParse(text);
        return value && *value > 0.0 && *value <= 3.4e38;
    };
    // All checks come before the first assignment, so a refusal leaves the earlier texts and
    // settings in place and names the first control that failed.
    if (!positive(c.duration)) return Failure{Duration, RealRefusal};
    if (!positive(c.page)) return Failure{Page, RealRefusal};
    if (!positive(c.tick)) return Failure{TickMarks, RealRefusal};
    if (!IntegerParse(c.decimals, 0, kDecimalsMost)) return Failure{DecimalPlaces, IntegerRangeText(0, kDecimalsMost)};
    const auto spp = IntegerParse(c.scansPerPixel, 1, kScansPerPixelMost);
    if (!spp) return Failure{ScansPerPixel, IntegerRangeText(1, kScansPerPixelMost)};
    if (TimeUnitFromText(c.unit) < 0) return Failure{Units, "Please choose a unit."};

    _durationText = c.duration;
    _pageText = c.page;
    _tickText = c.tick;
    _decimalsText = c.decimals;
    _scrolling = c.scrolling;
    _unitText = c.unit;
    _scansPerPixel = *spp;
    Exchange_();
    return std::nullopt;
}

void CChartDialog::Exchange_()
{
    // The texts are checked when read and written by this class only.
    _s.Duration = static_cast<float>(FloatParse(_durationText).value_or(_s.Duration));
    _s.Page = static_cast<float>(FloatParse(_pageText).value_or(_s.Page));
    _s.TickSpacing = static_cast<float>(FloatParse(_tickText).value_or(_s.TickSpacing));
    _s.Decimals = IntegerParse(_decimalsText, 0, std::numeric_limits<std::int32_t>::max()).value_or(_s.Decimals);
    // Only the low byte carries the flag; the upper bytes of the stored word are kept, so 0x1200
    // becomes 0x1201.
    _s.ScrollEnabled = (_s.ScrollEnabled & ~0xFF) | (_scrolling ? 1 : 0);
    // In seconds here; Ok overwrites it with the value in the chart's unit.
    _s.UpdateInterval = static_cast<float>(_updateInterval);
    _s.TimeUnit = TimeUnitFromText(_unitText);
}

CChartDialog::Controls CChartDialog::ControlsGet() const
{
    return {_durationText, _pageText, _tickText, _decimalsText, _scrolling, _unitText, std::to_string(_scansPerPixel)};
}

CChartDialog::Display CChartDialog::DisplayGet() const
{
    Display d;
    d.updateInterval = FloatText(_updateInterval);
    // Exact comparison works because Recompute_ selects among the candidate intervals without
    // further arithmetic. Both flags are false when the pixel width or the window decides.
    d.memoryUsedEnabled = _updateInterval == _memoryInterval;
    d.hardwareLimitEnabled = _updateInterval == _hardwareInterval;
    d.progress = std::clamp(_percent, 0, 100);
    // At 140 % the bar stops at 100 and the text reads ">100 %", except after OptimizeClicked,
    // which lets the true number through.
    d.percentText = _percent > 100 && !_percentUncapped ? ">100 %" : std::to_string(_percent) + " %";
    d.pagesText = std::to_string(PagesOf_());
    d.unitLabel = _unitText;
    d.pageControlsEnabled = _scrolling;
    return d;
}

void CChartDialog::DurationApply_()
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    const double duration = std::clamp(static_cast<double>(_s.Duration), _hardwareInterval * _scale,
                                       std::max(_hardwareInterval * _scale, _scale * LongestSeconds));
    _s.Duration = static_cast<float>(duration);
    // Depends on the duration, so it is renewed before the page is compared with it.
    _memoryInterval = MemoryIntervalOf_();
    if (_s.Page < _memoryInterval * _scale) {
        _s.Page = static_cast<float>(_memoryInterval * _scale);
        // Handle_ calls Exchange_ next, which parses this text back into the page; the old text
        // would undo the raise.
        _pageText = FloatText(_s.Page);
    }
    Recompute_();
}

void CChartDialog::PageApply_()
{
    const double base = std::max(_hardwareInterval, _memoryInterval);
    if (_s.Duration < base * _scale) _s.Duration = static_cast<float>(base * _scale);
    _s.Page = static_cast<float>(
        std::clamp(static_cast<double>(_s.Page), base * _scale, std::max<double>(base * _scale, _s.Duration)));
    Recompute_();
}

void CChartDialog::ScrollingApply_()
{
    if (_scrolling)
        PageApply_();
    else
        DurationApply_();
}

// Shared course of the edit handlers; a refusal returns before any apply step has run.
std::optional<CChartDialog::Failure> CChartDialog::Handle_(const Controls& controls, void (CChartDialog::*apply)())
{
    if (auto refused = Read_(controls)) return refused;
    _percentUncapped = false;
    (this->*apply)();
    // Read_ has already exchanged once, but with the previous update interval; this second pass
    // stores the one the apply step computed.
    Exchange_();
    return std::nullopt;
}

void CChartDialog::UnitApply_()
{
    // The numbers are kept and only their meaning changes: 2 hours become 2 days. The scale
    // therefore has to be renewed before the memory interval, which divides by it.
    _scale = TimeUnitScale(_s.TimeUnit);
    _memoryInterval = MemoryIntervalOf_();
    if (_s.Page < _memoryInterval * _scale) {
        _s.Page = static_cast<float>(_memoryInterval * _scale);
        _pageText = FloatText(_s.Page);
    }
    ScrollingApply_();
}

std::optional<CChartDialog::Failure> CChartDialog::DurationChanged(const Controls& controls)
{
    return Handle_(controls, &CChartDialog::DurationApply_);
}

std::optional<CChartDialog::Failure> CChartDialog::PageChanged(const Controls& controls)
{
    // An emptied edit is no error while the user is still typing; nothing is read or changed.
    if (controls.page.empty()) return std::nullopt;
    return Handle_(controls, &CChartDialog::PageApply_);
}

std::optional<CChartDialog::Failure> CChartDialog::ScansPerPixelChanged(const Controls& controls)
{
    // Nothing is recomputed, since the count takes effect only in Optimize_ and in Ok.
    return Read_(controls);
}

std::optional<CChartDialog::Failure> CChartDialog::ScrollingClicked(const Controls& controls)
{
    return Handle_(controls, &CChartDialog::ScrollingApply_);
}

std::optional<CChartDialog::Failure> CChartDialog::UnitChosen(const Controls& controls)
{
    return Handle_(controls, &CChartDialog::UnitApply_);
}

// Fits the page to the plot at the full scan rate. A scan of 0.5 s, 600 pixels, unit seconds and
// one scan per pixel give decimals 2, step 0.05, page 300, tick spacing 30 and one decimal shown.
void CChartDialog::Optimize_()
{
    double scale = TimeUnitScale(_s.TimeUnit);
    const double scan = _s.ScanInterval;
    _updateInterval = scan;

    std::int32_t decimals = std::max(0, SaturatedInt32(std::ceil(-std::log10(scan * scale)) + 1.0));
    // The axis shows at most kDecimalsMost decimals after the decrement below.
    decimals = std::min(decimals, kDecimalsMost + 1);
    // Each pixel now stands for several scans. The widened scale stays in _scale, so Ok multiplies
    // the scan interval by the same count.
    scale *= _scansPerPixel;
    _scale = scale;

    const double step = 5.0 * std::pow(10.0, -decimals);
    double page = FloorToMultiple(static_cast<double>(_s.PlotWidth) * scan * scale, step);
    double duration = _s.Duration;
    // Without scrolling the page is the whole chart, so the duration follows it even downwards.
    if (page > duration || !_scrolling) duration = page;

    // If the readings exceed the budget, the duration shrinks to the number of readings that fit,
    // budget / bytes per reading.
    const double need = std::ceil(duration * static_cast<double>(_bytesPerReading) / (scan * scale));
    if (static_cast<double>(_budget) < need)
        duration = scan * scale * static_cast<double>(_budget) / static_cast<double>(_bytesPerReading);

    _s.Page = static_cast<float>(page);
    _s.Duration = static_cast<float>(duration);
    // A page too short for ten round ticks still gets a spacing above 0.
    _s.TickSpacing = static_cast<float>(std::max(FloorToMultiple(page / 10.0, 10.0 * step), step));
    _s.Decimals = std::max(0, decimals - 1);

    // OptimizeClicked exchanges afterwards and would parse stale texts over the new values.
    _durationText = FloatText(_s.Duration);
    _pageText = FloatText(_s.Page);
    _tickText = FloatText(_s.TickSpacing);
    _decimalsText = std::to_string(_s.Decimals);
    _percent = PercentOf_(std::min(static_cast<double>(_budget), need));
}

void CChartDialog::OptimizeClicked()
{
    Optimize_();
    _percentUncapped = true;
    Exchange_();
}

void CChartDialog::OptimizeAutomatic(bool run)
{
    if (!run) return;
    Optimize_();
    // Stored in the chart's unit directly, as Ok does, because no Ok follows from here; no
    // Exchange_ may run after it, or seconds would replace it.
    _s.UpdateInterval = static_cast<float>(static_cast<double>(_s.ScanInterval) * _scale);
}

std::optional<CChartDialog::Failure> CChartDialog::Ok(const Controls& controls)
{
    if (auto refused = Read_(controls)) return refused;
    // Must follow Read_, whose exchange has just put seconds into this field.
    _s.UpdateInterval = static_cast<float>(_updateInterval * _scale);
    _s.ScansPerPixel = _scansPerPixel;
    // Neither duration nor page may be shorter than a single update.
    _s.Duration = std::max(_s.Duration, _s.UpdateInterval);
    _s.Page = std::max(_s.Page, _s.UpdateInterval);

    const double perReading = static_cast<double>(_s.ScanInterval) * _scale;
    double need = std::ceil(static_cast<double>(_s.Duration) * static_cast<double>(_bytesPerReading) / perReading);
    if (_scrolling) _s.Page = std::min(_s.Page, _s.Duration);
    // The history fits the budget whether it scrolls or not.
    if (static_cast<double>(_budget) < need) {
        _s.Duration =
            static_cast<float>(perReading * static_cast<double>(_budget) / static_cast<double>(_bytesPerReading));
        need = static_cast<double>(_budget);
    }
    const auto share = static_cast<std::int32_t>(std::clamp<std::int64_t>(SaturatedInt64(need), 0, _budget));
    // The old share goes back before the new one is taken: free 600, old share 100 and new share
    // 250 leave 450.
    _memory.ChartMemoryFree += std::clamp<std::int64_t>(_s.MemoryShare, 0, CChartMemory::ShareMost);
    _s.MemoryShare = share;
    _memory.ChartMemoryFree -= share;
    return std::nullopt;
}

} // namespace Orvik::Quorvane::Input
