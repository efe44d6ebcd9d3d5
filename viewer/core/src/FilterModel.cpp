/*
 * Holds the choices a user makes before a log is charted and turns them into a plan for loading.
 * The constructor fills dates, axis lists and ticks from a scan; clicks and edits then change that
 * state. Prepare checks the choices and writes two matching halves: the request that Load works
 * from and the chart data still without values. Once the load is done, DataMake joins its result
 * to that second half. Both halves number their series alike, input by input and within an input
 * statistic by statistic.
 */
#include "Viewer/FilterModel.h"

#include <algorithm>

#include "LogDb/Connection.h"
#include "text/TypedNumber.h"

namespace Orvik::Quorvane::Viewer {

namespace {

using namespace std::chrono;

// Ties between units resolve in these orders.
constexpr std::array<std::int32_t, 4> TemperatureOrder = {Celsius, Kelvin, Fahrenheit, Rankine};
constexpr std::array<std::int32_t, 6> OtherOrder = {Percent, Boolean, Volts, MilliVolts, Ohms, MilliAmps};
// The order of the lists.
constexpr std::array<std::int32_t, 4> TemperatureList = {Celsius, Fahrenheit, Kelvin, Rankine};
constexpr std::array<std::int32_t, 5> OtherList = {Ohms, MilliVolts, Volts, MilliAmps, Percent};
constexpr std::array<std::int32_t, 5> OtherOnlyList = {Percent, Ohms, MilliVolts, Volts, MilliAmps};

year_month_day DateOf(const LogTime& time)
{
    return year_month_day{year(time.year), month(static_cast<unsigned>(time.month)),
                          day(static_cast<unsigned>(time.day))};
}

seconds TimeOfDay(const LogTime& time)
{
    return hours(time.hour) + minutes(time.minute) + seconds(time.second);
}

LogTime Combined(const year_month_day& date, seconds time)
{
    return Database::LogTimeFrom(local_days(date) + time);
}

// Only a strictly higher count replaces the best so far, so on a tie the earlier unit in the order
// wins: two Celsius and two Kelvin inputs give Celsius. With all counts zero the result is the
// first unit of the order, which the log may not hold, so callers look it up in their list and
// allow for -1.
template <std::size_t N> std::int32_t MostUsed(const std::array<std::int32_t, N>& order, const std::vector<int>& counts)
{
    std::int32_t best = order[0];
    for (std::int32_t unit : order)
        if (counts[static_cast<std::size_t>(unit)] > counts[static_cast<std::size_t>(best)]) best = unit;
    return best;
}

int IndexOf(const std::vector<std::string>& list, const std::string& text)
{
    const auto found = std::find(list.begin(), list.end(), text);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

// Drops a stored default whose number is no unit, so that value_or at the callers falls back to
// the preferred unit.
std::optional<std::int32_t> Valid(std::optional<std::int32_t> unit)
{
    return unit && UnitValid(*unit) ? unit : std::nullopt;
}

} // namespace

// The scan parameter is moved from in the initializer list, so everything after it reads _scan.
// _checked takes its size from _scan and therefore relies on _scan being declared before it in the
// class.
CDbFilterModel::CDbFilterModel(std::filesystem::path path, ScanResult scan, const FilterDefaults& defaults,
                               bool roundingBefore)
    : _path(std::move(path)), _scan(std::move(scan)), _checked(_scan.inputs.size(), true)
{
    for (std::size_t box = 0; box < StatisticBits.size(); ++box)
        statistics[box] = (_scan.infoType & StatisticBits[box]) != 0;
    const LogTime defaultTime{2000, 1, 1, 0, 0, 0};
    const LogTime first = _scan.first.value_or(defaultTime);
    const LogTime last = _scan.last.value_or(first);
    // The presets keep the log's own first and last day; StartGet and EndGet use them as limits
    // after the user has changed the dates.
    _startPreset = startDate = DateOf(first);
    _endPreset = endDate = DateOf(last);
    startTime = TimeOfDay(first);
    endTime = TimeOfDay(last);
    // A log with gaps starts without rounding, whatever the setting was before.
    rounding = _scan.gaps ? false : roundingBefore;

    // Axis lists from the units the log holds.
    std::vector<int> counts(UnitCount, 0);
    for (const InputRecord& input : _scan.inputs)
        if (UnitValid(input.unit)) ++counts[static_cast<std::size_t>(input.unit)];
    const bool temperatures = counts[Celsius] + counts[Fahrenheit] + counts[Kelvin] + counts[Rankine] > 0;
    const std::int32_t preferredTemperature = MostUsed(TemperatureOrder, counts);
    const std::int32_t preferredOther = MostUsed(OtherOrder, counts);

    xList.assign(XAxisNames.begin(), XAxisNames.end());
    xIndex = defaults.xAxis >= 0 && defaults.xAxis < static_cast<std::int32_t>(xList.size()) ? defaults.xAxis : 0;

    // One temperature input is enough to offer all four temperature units, because they convert
    // into each other. The other units are offered only where the log holds them.
    if (temperatures) {
        for (std::int32_t unit : TemperatureList)
            yList.push_back(UnitName(unit));
        for (std::int32_t unit : OtherList)
            if (counts[static_cast<std::size_t>(unit)] > 0) {
                yList.push_back(UnitName(unit));
                y2List.push_back(UnitName(unit));
            }
        y2List.push_back(UnitName(NoUnit));
        // With nothing but the "None" entry there is no choice to make, so it is selected at once.
        if (y2List.size() == 1) y2Index = 0;
        yIndex = IndexOf(yList, UnitName(Valid(defaults.yAxis).value_or(preferredTemperature)));
        if (yIndex < 0) yIndex = IndexOf(yList, UnitName(preferredTemperature));
        // The stored default is tried first, then the most used unit. If neither is in the list,
        // y2Index keeps the value it had.
        int second = IndexOf(y2List, UnitName(Valid(defaults.y2Axis).value_or(preferredOther)));
        if (second < 0) second = IndexOf(y2List, UnitName(preferredOther));
        if (second >= 0) y2Index = second;
    } else {
        for (std::int32_t unit : OtherOnlyList)
            if (counts[static_cast<std::size_t>(unit)] > 0) yList.push_back(UnitName(unit));
        // Stored axis defaults play no part here. If the preferred unit is not listed, yIndex
        // becomes -1 and Prepare asks for a Y-axis unit.
        yIndex = IndexOf(yList, UnitName(preferredOther));
    }
}

std::string CDbFilterModel::CaptionGet() const
{
    return std::string(Caption) + " - " + _path.filename().string();
}

void CDbFilterModel::RowClick(std::size_t row)
{
    if (row < _checked.size()) _checked[row] = !_checked[row];
}

// The new state comes from the _allChecked flag, not from the rows: if the flag is set and some
// rows were unticked by hand, the click unticks the rest.
void CDbFilterModel::HeaderClick()
{
    std::fill(_checked.begin(), _checked.end(), !_allChecked);
    _allChecked = !_allChecked;
}

std::string CDbFilterModel::TotalText() const
{
    return Database::DecimalText(_scan.total);
}

// Only the date is held to the log's first day; the time of day is taken as entered. EndGet does
// the same with the last day.
LogTime CDbFilterModel::StartGet() const
{
    return Combined(startDate > _startPreset ? startDate : _startPreset, startTime);
}

LogTime CDbFilterModel::EndGet() const
{
    return Combined(endDate < _endPreset ? endDate : _endPreset, endTime);
}

// Returns the message to show, or nothing when the plan is ready. The plan is written while the
// checks still run, so after a message its contents must not be used.
std::optional<std::string> CDbFilterModel::Prepare(FilterPlan& plan) const
{
    if (yIndex < 0 || yIndex >= static_cast<int>(yList.size())) return "Please select Y-axis units.";
    const std::int32_t y = UnitFromName(yList[static_cast<std::size_t>(yIndex)]);
    const bool y2Chosen = y2Index >= 0 && y2Index < static_cast<int>(y2List.size());
    const std::int32_t y2 = y2Chosen ? UnitFromName(y2List[static_cast<std::size_t>(y2Index)]) : NoUnit;

    const std::optional<std::int64_t> typed = Text::TypedNumberRead<std::int64_t>(nText);
    if (!typed) return "Please enter an integer.";
    const std::int64_t n = *typed;
    // An empty log still reaches the range check below.
    if (n <= 0 || n > std::max<std::int64_t>(_scan.total, 1)) return "Invalid Filter number. Please Re-enter";

    // A ticked box counts only while its statistic is enabled; the number of bits left is the
    // number of series each input yields.
    std::uint32_t mask = 0;
    for (std::size_t box = 0; box < StatisticBits.size(); ++box)
        if (statistics[box] && StatisticEnabled(box)) mask |= StatisticBits[box];
    const auto perInput = static_cast<int>(Database::StatisticBitsOf(mask).size());

    CViewerData& data = plan.data;
    data = CViewerData{};
    data.path = _path;
    data.inputs = _scan.inputs;
    data.selected.assign(_scan.inputs.size(), 0);
    int selectedCount = 0;
    // The second axis counts as matched from the start when no unit is chosen for it; otherwise
    // some ticked input has to match it below.
    bool yFits = false, y2Fits = !y2Chosen || y2 == NoUnit;
    for (std::size_t k = 0; k < _scan.inputs.size(); ++k) {
        const std::int32_t unit = _scan.inputs[k].unit;
        if (!_checked[k]) continue;
        // A ticked input of another unit is left out without a message. Temperatures are the
        // exception: a Kelvin input is taken for a Celsius Y axis and converted on loading.
        if (unit == y || (y2Chosen && unit == y2) || (IsTemperature(unit) && IsTemperature(y))) {
            data.selected[k] = 1;
            ++selectedCount;
            yFits = yFits || unit == y || (IsTemperature(unit) && IsTemperature(y));
            y2Fits = y2Fits || unit == y2;
        }
    }
    // Zero either because no input was taken or because no statistic is on; both get the same
    // message.
    data.seriesCount = selectedCount * perInput;
    if (data.seriesCount == 0) return "Please select some inputs";
    if (!yFits || !y2Fits) return "Input units and Axis Units do not match up";

    LoadRequest& request = plan.request;
    request = LoadRequest{};
    request.path = _path;
    request.mask = mask;
    request.infoType = _scan.infoType;
    request.n = n;
    request.start = StartGet();
    request.end = EndGet();
    for (std::size_t k = 0; k < _scan.inputs.size(); ++k) {
        if (!data.selected[k]) continue;
        InputRecord& input = data.inputs[k];
        int axis = -1;
        // The first axis is tried first, so an input that suits both axes is drawn on Y.
        if (UnitsCompatible(input.unit, y))
            axis = 0;
        else if (y2Chosen && UnitsCompatible(input.unit, y2))
            axis = 1;
        const std::int32_t axisUnit = axis == 0 ? y : axis == 1 ? y2 : input.unit;
        // Load converts from the unit in the place to axisUnit, so the place has to be taken
        // before input.unit is overwritten below. Afterwards the record names the unit its loaded
        // values are in.
        request.inputs.push_back({input.Place(), axisUnit});
        // One flag per series, not per input: two inputs with three statistics each give six
        // entries in each list.
        for (int j = 0; j < perInput; ++j) {
            data.yFlags.push_back(axis == 0);
            data.y2Flags.push_back(axis == 1);
        }
        input.unit = axisUnit;
    }
    data.mask = mask;
    data.statisticsMinusOne = perInput - 1;
    data.interval = _scan.interval;
    data.mode = _scan.mode;
    data.infoType = _scan.infoType;
    data.standInNote = _scan.standInNote;
    data.missingRowsNote = _scan.missingRowsNote;
    data.rounding = rounding && RoundingEnabled();
    data.xChoice = xIndex;
    data.yUnit = y;
    data.y2Unit = y2;
    return std::nullopt;
}

// Takes both arguments by value and moves the large arrays out of them. The status is not looked
// at here, and without points the first and last time stay as the plan had them.
CViewerData DataMake(FilterPlan plan, LoadResult result)
{
    CViewerData data = std::move(plan.data);
    data.pointCount = result.points;
    data.values = std::move(result.values);
    data.times = std::move(result.times);
    data.elapsed = std::move(result.elapsed);
    if (!data.times.empty()) {
        data.firstTime = data.times.front();
        data.lastTime = data.times.back();
    }
    return data;
}

} // namespace Orvik::Quorvane::Viewer
