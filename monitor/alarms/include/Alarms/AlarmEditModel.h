// What the two pages of the alarm editor do, without their widgets: both
// pages show the same probe, the high page its high alarm and the low page
// its low alarm, on a copy of the alarm set that OK hands back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Alarms/Alarm.h"
#include "xstl/handle.h"

namespace Orvik::IO {
class AIO;
}

namespace Orvik::Quorvane {

class CAlarmEditModel {
public:
    /// The fields of one page, as its controls show them.
    struct Page {
        /// Path (quoted when it holds white space, or is empty before
        /// arguments), a blank, the arguments.
        std::string command;
        std::string threshold;
        /// Full names of the probe's units, sorted; the unit shown is
        /// `unitName`, empty when the probe lacks the threshold unit (then a
        /// store keeps that unit).
        std::vector<std::string> unitNames;
        std::string unitName;
        bool enabled = false;
        std::string probeName;
        /// 0 "Fire first time only", 1 "Fire always".
        int fireMode = 1;
        /// 0 "System Beep", 1 "Play Sound", 2 "Execute Command"; -1 none
        /// (a store keeps the action).
        int action = AlarmAction::Command;
    };

    /// `probes`: the user-visible inputs, ascending id. Starts at the first.
    CAlarmEditModel(AlarmSet alarms, std::vector<xstl::handle<IO::AIO>> probes);

    /// Without probes the pages have nothing to show and are disabled.
    bool HasProbes() const { return !_probes.empty(); }
    std::size_t ProbeIndexGet() const { return _index; }
    std::uint16_t ProbeIdGet() const;

    /// The page of `type` (AlarmType) for the shown probe; an alarm the copy
    /// lacks is made there with the defaults of a reset.
    Page Load(std::int32_t type);
    /// Stores the page into the shown probe's alarm of `type`; the message
    /// to show when a field is refused (nothing is stored then), such as a
    /// command the alarm file cannot hold.
    std::optional<std::string> Store(std::int32_t type, const Page& page);
    /// Stores the page, then shows the probe `delta` steps on, wrapping at
    /// both ends. A refused store stays on the probe.
    std::optional<std::string> Step(std::int32_t type, const Page& page, int delta);

    const AlarmSet& AlarmsGet() const { return _alarms; }

    /// The command text of a path and its arguments, and back.
    static std::string CommandText(const std::string& path, const std::string& arguments);
    static std::pair<std::string, std::string> CommandSplit(const std::string& text);

private:
    Alarm& _Entry(std::int32_t type);

    AlarmSet _alarms;
    std::vector<xstl::handle<IO::AIO>> _probes;
    std::size_t _index = 0;
};

} // namespace Orvik::Quorvane
