// One alarm of one input: a threshold in a unit of its own, the fire rule and
// the action (beep, sound file, program), and the set of all alarms keyed by
// (type, input id): every high alarm by ascending id, then every low alarm.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Plintho/Process/ProgramStarter.h"
#include "Plintho/System/Time/CTime.h"
#include "io/Unit.h"

namespace Orvik::Quorvane {

namespace AlarmType {
inline constexpr std::int32_t High = 0;
inline constexpr std::int32_t Low = 1;
} // namespace AlarmType

namespace AlarmAction {
inline constexpr std::int32_t Beep = 0;
inline constexpr std::int32_t Sound = 1;
inline constexpr std::int32_t Command = 2;
} // namespace AlarmAction

struct AlarmKey {
    std::int32_t type = AlarmType::High;
    std::uint16_t id = 0;
    auto operator<=>(const AlarmKey&) const = default;
};

/// A value of an input as the alarms see it: in the input's default units,
/// and how to read the input in another unit (throws when it has none).
struct AlarmReading {
    double value = 0.0;
    Unit::Type units = Unit::Celsius;
    Plintho::System::Time::CTime time;
    std::string alias;
    std::function<double(Unit::Type)> in;
    /// The input's temperatures are differences (UnitsAreDifferences).
    bool difference = false;
};

/// What firing alarms do outside themselves. Called on the input thread:
/// nothing here may wait for the user-interface thread.
class IAlarmActions {
public:
    virtual ~IAlarmActions() = default;
    /// Queues the simple beep (empty path) or a sound file; never waits.
    virtual void Sound(const AlarmKey& key, const std::string& path) = 0;
    /// Starts the program with the argument vector without waiting for it.
    virtual Plintho::Process::StartResult Start(const std::string& path, const std::vector<std::string>& words) = 0;
    /// A message box shown later, never awaited.
    virtual void Notice(const std::string& text) = 0;
    /// A line for the device-status log, written later, never awaited.
    virtual void Log(const std::string& text) = 0;
};

struct Alarm {
    std::int32_t type = AlarmType::High;
    double threshold = 0.0;
    Unit::Type thresholdUnit = Unit::Celsius;
    std::string actionPath;
    std::string arguments;
    bool fireOnce = false;
    bool on = false;
    bool fired = false;
    std::int32_t action = AlarmAction::Command;
    /// The user was told what keeps the action from running (TellOnce); not
    /// stored, so only reading the alarm from the file again clears it.
    bool told = false;

    /// The value in the threshold unit: temperatures convert through kelvin,
    /// differences by the size of the degree; other differing units are
    /// read from the input; nullopt (with a debug line) when the input
    /// cannot give that unit.
    std::optional<double> ValueInThresholdUnit(const AlarmReading& reading) const;
    /// The value in the threshold unit when the reading makes the alarm
    /// fire, else nullopt.
    std::optional<double> FiringValue(const AlarmReading& reading) const;
    /// Whether the reading makes the alarm fire.
    bool Check(const AlarmReading& reading) const;
    /// Checks the reading and runs the action. An action not understood (a
    /// hand-edited file) and a program that cannot be started are told once
    /// (TellOnce); a program is tried again on every value that fires the
    /// alarm, so one put in place meanwhile starts then.
    void Fire(const AlarmKey& key, const AlarmReading& reading, IAlarmActions& actions);
    /// Tells the user what keeps the action from running: `box` in a box and
    /// `what` on the device-status log, after the alarm's name. Once, however
    /// the alarm fires, until it is read from the file again: a box on every
    /// value would come back as soon as it is answered and keep the user from
    /// the menus, even from the editor.
    void TellOnce(const AlarmKey& key, const AlarmReading& reading, IAlarmActions& actions, const std::string& box,
                  const std::string& what);
    /// The words of the arguments (SplitCommandLine) with their %-codes
    /// replaced: %% a percent sign, %a the alias, %r the threshold and its
    /// unit's name, %t the time, %v the value (in the threshold unit) and the
    /// unit's name, %y the alarm's type. Each value is one argument whatever
    /// characters it holds; the quotes of the arguments keep their meaning.
    std::vector<std::string> SubstituteArguments(double value, const AlarmReading& reading) const;

    bool operator==(const Alarm&) const = default;
};

using AlarmSet = std::map<AlarmKey, Alarm>;

/// The alarm a reset gives an input: high at 100, low at 0, in the input's
/// default units, off, "Execute Command" without a program.
Alarm AlarmDefault(std::int32_t type, Unit::Type units);

/// "Hi", "Low", or "Unknown" for any other type.
std::string AlarmTypeName(std::int32_t type);

/// A number as the alarms write it into a program's arguments: general
/// format, 6 significant digits, C locale.
std::string AlarmNumber(double value);

/// A threshold as the alarm file and the editor pages show it: the shortest
/// C-locale text that reads back as the same number.
std::string AlarmThresholdText(double threshold);

/// The time as "%H:%M:%S %d %B, %Y" with English month names.
std::string AlarmTimeText(const Plintho::System::Time::CTime& time);

} // namespace Orvik::Quorvane
