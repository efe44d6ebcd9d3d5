/*
 * Holds the working copy of the alarms that the editor changes, and steps through the probes one
 * at a time. Load turns the current probe's alarm into the texts and choices of a page, Store
 * checks a page and writes it back, and Step stores the page before moving to another probe. The
 * changes stay in this copy until the caller takes the set from the model.
 */
#include "Alarms/AlarmEditModel.h"

#include <algorithm>

#include "AlarmText.h"
#include "Alarms/AlarmInput.h"
#include "Shell/Units.h"
#include "io/AIO.h"
#include "text/TypedNumber.h"

namespace Orvik::Quorvane {

CAlarmEditModel::CAlarmEditModel(AlarmSet alarms, std::vector<xstl::handle<IO::AIO>> probes)
    : _alarms(std::move(alarms)), _probes(std::move(probes))
{
}

std::uint16_t CAlarmEditModel::ProbeIdGet() const
{
    return _probes.empty() ? 0 : AlarmInputId(*_probes[_index]);
}

// Creates a default alarm when the probe has none of this type, so merely loading a page can add
// an entry to the set. Needs at least one probe: callers test _probes first.
Alarm& CAlarmEditModel::_Entry(std::int32_t type)
{
    const AlarmKey key{type, ProbeIdGet()};
    auto found = _alarms.find(key);
    if (found == _alarms.end()) found = _alarms.emplace(key, AlarmDefault(type, _probes[_index]->DefUnitsGet())).first;
    return found->second;
}

// Inverse of CommandSplit: the path a b with the argument -x becomes "a b" -x, which splits into
// the same two parts. Without arguments a blank is left at the end, which CommandSplit trims away.
std::string CAlarmEditModel::CommandText(const std::string& path, const std::string& arguments)
{
    // An empty path before arguments is shown as "", so that they stay arguments.
    const bool quoted =
        std::any_of(path.begin(), path.end(), AlarmText::IsBlank) || (path.empty() && !arguments.empty());
    return (quoted ? "\"" + path + "\"" : path) + " " + arguments;
}

std::pair<std::string, std::string> CAlarmEditModel::CommandSplit(const std::string& text)
{
    const std::string command = AlarmText::Trim(text);
    if (command.empty()) return {};
    if (command.front() == '"') {
        const std::size_t close = command.find('"', 1);
        // A quote that is not closed makes the whole remainder the path, without arguments.
        if (close == std::string::npos) return {command.substr(1), std::string()};
        return {command.substr(1, close - 1), AlarmText::Trim(command.substr(close + 1))};
    }
    const auto blank = std::find_if(command.begin(), command.end(), AlarmText::IsBlank);
    if (blank == command.end()) return {command, std::string()};
    return {std::string(command.begin(), blank), AlarmText::Trim(std::string(blank, command.end()))};
}

CAlarmEditModel::Page CAlarmEditModel::Load(std::int32_t type)
{
    Page page;
    if (_probes.empty()) return page;
    const Alarm& alarm = _Entry(type);
    const IO::AIO& probe = *_probes[_index];
    for (Unit::Type units : probe.UnitsSupported())
        page.unitNames.push_back(UnitName(units, true));
    std::sort(page.unitNames.begin(), page.unitNames.end());
    // Left empty when the probe does not support the alarm's unit; Store takes an empty name as
    // "keep the unit".
    if (probe.UnitSupported(alarm.thresholdUnit)) page.unitName = UnitName(alarm.thresholdUnit, true);
    page.command = CommandText(alarm.actionPath, alarm.arguments);
    page.threshold = AlarmThresholdText(alarm.threshold);
    page.enabled = alarm.on;
    page.probeName = AlarmInputAlias(probe);
    page.fireMode = alarm.fireOnce ? 0 : 1;
    page.action = alarm.action;
    return page;
}

std::optional<std::string> CAlarmEditModel::Store(std::int32_t type, const Page& page)
{
    if (_probes.empty()) return std::nullopt;
    // The checks come before _Entry, so a refused page neither changes an alarm nor creates one.
    // The returned text is the message for the user; nullopt means stored.
    const std::optional<double> threshold = Text::TypedNumberRead<double>(page.threshold);
    if (!threshold) return std::string("Please enter a number.");
    if (page.command.find(';') != std::string::npos)
        return std::string("Semicolons may not be used in an alarm command.");
    // What the alarm file cannot hold: it ends a record at a line end and a
    // path at a double quote.
    if (page.command.find_first_of("\r\n") != std::string::npos)
        return std::string("Line breaks may not be used in an alarm command.");
    const auto [path, arguments] = CommandSplit(page.command);
    // Can only be met by an unquoted path such as a"b, since CommandSplit ends a quoted one at its
    // closing quote.
    if (path.find('"') != std::string::npos)
        return std::string("Double quotes may not be used in the path of an alarm command.");
    Alarm& alarm = _Entry(type);
    alarm.actionPath = path;
    alarm.arguments = arguments;
    alarm.threshold = *threshold;
    if (!page.unitName.empty()) alarm.thresholdUnit = UnitFromName(page.unitName);
    alarm.on = page.enabled;
    alarm.fireOnce = page.fireMode == 0;
    if (page.action >= 0) alarm.action = page.action; // none chosen: kept
    return std::nullopt;
}

std::optional<std::string> CAlarmEditModel::Step(std::int32_t type, const Page& page, int delta)
{
    if (_probes.empty()) return std::nullopt;
    if (std::optional<std::string> refused = Store(type, page)) return refused;
    const long n = static_cast<long>(_probes.size());
    const long i = static_cast<long>(_index);
    // Wraps at both ends. C++ % keeps the sign of a negative delta, so n is added first: with 3
    // probes, index 0 and delta -4, (-1 + 3 + 0) % 3 gives 2.
    const long next = delta > 0 ? (i + delta) % n : ((delta % n) + n + i) % n;
    _index = static_cast<std::size_t>(next);
    return std::nullopt;
}

} // namespace Orvik::Quorvane
