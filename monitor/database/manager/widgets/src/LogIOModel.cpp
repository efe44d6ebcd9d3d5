/*
 * Holds the state and rules behind the log settings dialog, writing into the caller's info.
 * Settings without channels describe a new log and list the visible inputs unchecked; settings
 * with channels are read-only and list just the matching inputs. Channel and unit changes reach
 * info at once, while the typed interval and the statistics are written only when Ok has passed
 * all its checks. A caller must therefore discard info after a cancelled dialog.
 */
#include "LogManager/LogIOModel.h"

#include <cmath>
#include <limits>

#include "LogManager/LogText.h"
#include "Plintho/Debug.h"
#include "Shell/Units.h"
#include "text/TypedNumber.h"

namespace Orvik::Quorvane::Database {

namespace {

// A proposed interval matches a device's scan interval this closely.
constexpr double MatchTolerance = 0.002;
// These bounds apply to the number as typed, before its unit is considered, so 0.001 is the lowest
// entry in days as well as in milliseconds.
constexpr double IntervalMinimum = 0.001;
constexpr double IntervalMaximum = 1e11;

// The longest interval a log keeps: a longer one would be cut to it.
CQuorvaneDb::CRelativeTime Longest()
{
    CQuorvaneDb::CRelativeTime longest;
    longest.FromDecimalDays(std::numeric_limits<double>::infinity());
    return longest;
}

} // namespace

// Info and source are used by reference and must outlive the model. The unit numbers are those of
// the switch in Ok: 0 days, 1 hours, 2 minutes, 3 seconds, 4 milliseconds.
CLogIOModel::CLogIOModel(CQuorvaneDb::Info& info, const std::map<std::uint16_t, std::string>& storedAliases,
                         ILogIOSource& source)
    : _info(info), _source(source)
{
    const auto [value, unit] = info.interval.LogicalDecimal();
    _intervalText = DefaultNotation(value);
    _intervalUnit = unit;
    for (std::size_t i = 0; i < _statistics.size(); ++i)
        _statistics[i] = (info.statisticsMask & (1u << i)) != 0;
    _ChannelsFill(storedAliases);

    // A proposed interval in seconds or milliseconds that is one device's scan
    // interval opens as "Direct".
    std::optional<double> matched;
    // With 500 in unit 4, seconds is 0.5; a device scanning at 0.501 differs by 0.001, below the
    // tolerance, so the dialog opens as Direct and shows 0.501 in seconds. If several devices
    // match, the last one counts.
    if (_intervalUnit == 3 || _intervalUnit == 4) {
        const double seconds = _intervalUnit == 4 ? value / 1000.0 : value;
        for (double scan : _PositiveScanIntervals())
            if (std::fabs(seconds - scan) < MatchTolerance) matched = scan;
    }
    if (matched) {
        _direct = true;
        _intervalText = FixedNotation(*matched);
        _intervalUnit = 3;
    }
    _info.mode = 0;
}

// Rows and inputs are always added in pairs, since UnitsOffered uses a row's index to find its
// input. For an existing log, a channel the engine does not report gets no row, and an input
// without a stored alias gets an empty one.
void CLogIOModel::_ChannelsFill(const std::map<std::uint16_t, std::string>& storedAliases)
{
    const std::vector<LogIOInput> inputs = _source.InputsGet();
    if (_info.channels.empty()) {
        for (const LogIOInput& input : inputs) {
            if (!input.visible) continue;
            _inputs.push_back(input);
            _rows.push_back(Row{input.id, input.alias, input.defaultUnit, false});
        }
        _allChecked = false;
        return;
    }
    _readOnly = true;
    for (const LogIOInput& input : inputs) {
        const auto channel = _info.channels.find(input.id);
        if (channel == _info.channels.end()) continue;
        const auto unit = static_cast<Unit::Type>(channel->second);
        const auto stored = storedAliases.find(input.id);
        const std::string alias = stored == storedAliases.end() ? std::string() : stored->second;
        Plintho::Debug::Output("Adding channel " + std::to_string(input.id) + " w/ units " + UnitName(unit, true) +
                               "\n");
        Plintho::Debug::Output("  Alias: " + alias + "\n");
        _inputs.push_back(input);
        _rows.push_back(Row{input.id, alias, unit, true});
    }
    _allChecked = true;
}

std::vector<double> CLogIOModel::_PositiveScanIntervals()
{
    std::vector<double> positive;
    for (double scan : _source.ScanIntervalsGet())
        if (scan > 0.0) positive.push_back(scan);
    return positive;
}

// The interval's text and unit stay as they are, so after a change from Direct the device's
// interval remains as the starting value.
void CLogIOModel::TimedChoose()
{
    if (_readOnly) return;
    _info.mode = 0;
    _direct = false;
}

// Takes the first positive scan interval, or 1 second if there is none. It is split into whole
// seconds and milliseconds: 2.5 gives 2 and 500.
void CLogIOModel::DirectChoose()
{
    if (_readOnly) return;
    _info.mode = 0;
    const std::vector<double> scans = _PositiveScanIntervals();
    const double seconds = scans.empty() ? 1.0 : scans.front();
    const double whole = std::floor(seconds);
    _info.interval = CQuorvaneDb::CRelativeTime(0, 0, 0, static_cast<std::uint32_t>(whole),
                                                static_cast<std::uint32_t>((seconds - whole) * 1000.0));
    _intervalText = FixedNotation(seconds);
    _intervalUnit = 3;
    _direct = true;
}

// A row's check and its entry in info.channels must change together, because Ok and the creation
// of the log look only at the channels.
void CLogIOModel::ChannelToggle(std::size_t index)
{
    if (_readOnly || index >= _rows.size()) return;
    Row& row = _rows[index];
    if (row.checked) {
        if (_info.channels.erase(row.id) != 0) row.checked = false;
        return;
    }
    row.checked = true;
    _info.channels[row.id] = row.unit;
}

// Toggles just the rows that still differ from the goal. With _allChecked false and one of three
// rows checked, the other two become checked; the next click clears all three.
void CLogIOModel::SelectAllClick()
{
    const bool wanted = _allChecked;
    for (std::size_t i = 0; i < _rows.size(); ++i)
        if (_rows[i].checked == wanted) ChannelToggle(i);
    _allChecked = !_allChecked;
}

std::vector<std::string> CLogIOModel::UnitsOffered(std::size_t row)
{
    std::vector<std::string> names;
    if (row >= _inputs.size()) return names;
    for (Unit::Type unit : UnitsCompatible(UnitsAll(), _inputs[row].supported))
        names.push_back(UnitName(unit, true));
    return names;
}

// Only a checked row has a channel to change, so an edit on an unchecked row returns false. The
// name is converted before either copy of the unit is written, which keeps the two equal.
bool CLogIOModel::UnitEdit(std::size_t index, const std::string& name)
{
    if (_readOnly || index >= _rows.size()) return false;
    Row& row = _rows[index];
    const auto channel = _info.channels.find(row.id);
    if (channel == _info.channels.end()) return false;
    const Unit::Type unit = UnitFromName(name);
    Plintho::Debug::Output("\n++++++++ Updating units \n");
    channel->second = unit;
    row.unit = unit;
    return true;
}

// Returns the text to show on refusal, or nothing on success. Info's interval and mask are written
// after the last check, so a refused attempt leaves both untouched.
std::optional<std::string> CLogIOModel::Ok(const Controls& controls)
{
    if (_readOnly) return std::nullopt;
    const std::optional<double> value = Text::TypedNumberRead<double>(controls.interval);
    if (!value) return NotANumberText;
    if (*value < IntervalMinimum || *value > IntervalMaximum) return RangeText;
    CQuorvaneDb::CRelativeTime interval;
    switch (controls.unit) {
    case 0:
        interval.FromDecimalDays(*value);
        break;
    case 1:
        interval.FromDecimalHours(*value);
        break;
    case 2:
        interval.FromDecimalMinutes(*value);
        break;
    case 4:
        interval.FromDecimalMilliseconds(*value);
        break;
    default:
        interval.FromDecimalSeconds(*value);
        break;
    }
    // Only what reaches the longest interval is cut to it.
    const CQuorvaneDb::CRelativeTime longest = Longest();
    // The range check alone would let 1e11 days through; the conversion cuts such a value to the
    // longest interval, and this comparison catches it.
    if (interval == longest)
        return "Please enter an interval of at most " + DecimalText(static_cast<std::int64_t>(longest.DecimalDays())) +
               " days.";
    if (_info.channels.empty()) return NoChannelText;
    std::uint32_t mask = 0;
    // Statistic i sets bit i: the first and the fourth give 1 + 8 = 9. The constructor reads the
    // mask back in the same way.
    for (std::size_t i = 0; i < controls.statistics.size(); ++i)
        if (controls.statistics[i]) mask |= 1u << i;
    if (mask == 0) return NoStatisticText;
    _info.statisticsMask = mask;
    _info.interval = interval;
    _statistics = controls.statistics;
    return std::nullopt;
}

} // namespace Orvik::Quorvane::Database
