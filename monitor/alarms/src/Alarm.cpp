/*
 * Decides whether a reading sets off an alarm and carries out the alarm's action. Fire gets the
 * value from FiringValue, which has ValueInThresholdUnit bring the reading into the threshold's
 * unit, and then hands a sound or a program start to the IAlarmActions it was given. For a
 * program, SubstituteArguments first puts the reading's values into the argument text. The fired
 * and told flags stay in the alarm from one reading to the next, so Fire changes the alarm while
 * Check leaves it as it was.
 */
#include "Alarms/Alarm.h"

#include <charconv>
#include <cstdio>
#include <exception>

#include "Alarms/CommandLine.h"
#include "Plintho/Debug.h"
#include "Shell/Units.h"

namespace Orvik::Quorvane {

namespace {

/// "Hi alarm of probe 3 (Oven 1)".
std::string AlarmName(std::int32_t type, const AlarmKey& key, const AlarmReading& reading)
{
    return AlarmTypeName(type) + " alarm of probe " + std::to_string(key.id) + " (" + reading.alias + ")";
}

std::string TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

} // namespace

// The thresholds 100 and 0 are taken in the given units without conversion: an input in °F gets
// its high alarm at 100 °F, one in °C at 100 °C.
Alarm AlarmDefault(std::int32_t type, Unit::Type units)
{
    Alarm alarm;
    alarm.type = type;
    alarm.threshold = type == AlarmType::High ? 100.0 : 0.0;
    alarm.thresholdUnit = units;
    return alarm;
}

// "Hi" and "Low" are also the type words of the settings file, and its reader takes no others:
// changing them here would make existing files unreadable.
std::string AlarmTypeName(std::int32_t type)
{
    switch (type) {
    case AlarmType::High:
        return "Hi";
    case AlarmType::Low:
        return "Low";
    default:
        return "Unknown";
    }
}

// Six significant digits, for people and command lines: 1234567 gives 1.23457e+06. The threshold
// in the settings file goes through AlarmThresholdText instead, which loses nothing.
std::string AlarmNumber(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

std::string AlarmThresholdText(double threshold)
{
    char text[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // in plain or exponent form: 0.1 gives "0.1", 100000 gives "1e+05".
    const auto result = std::to_chars(text, text + sizeof text, threshold);
    return std::string(text, result.ptr);
}

std::string AlarmTimeText(const Plintho::System::Time::CTime& time)
{
    static const char* const Months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    // A month outside 1 to 12 leaves the name empty instead of reading past the table. Hour 9,
    // minute 5, second 7 on day 3 of month 3, 2024 gives "09:05:07 03 March, 2024".
    const std::string month = time.month >= 1 && time.month <= 12 ? Months[time.month - 1] : "";
    return TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second) + " " +
           TwoDigits(time.day) + " " + month + ", " + std::to_string(time.year);
}

std::optional<double> Alarm::ValueInThresholdUnit(const AlarmReading& reading) const
{
    if (const std::optional<double> value =
            UnitConvert(reading.units, thresholdUnit, reading.value, reading.difference))
        return value;
    // Reached when UnitConvert has no result: the input itself is asked for its value in the
    // threshold's unit, if the reading brings a function for that. Without a value the alarm does
    // not fire and its flags stay unchanged, so the next reading is tried afresh.
    try {
        if (reading.in) return reading.in(thresholdUnit);
    } catch (const std::exception& e) {
        Plintho::Debug::Output("Alarm: " + reading.alias + " cannot be read in " + UnitName(thresholdUnit, true) +
                               " (" + e.what() + "); alarm skipped\n");
        return std::nullopt;
    }
    Plintho::Debug::Output("Alarm: " + reading.alias + " cannot be read in " + UnitName(thresholdUnit, true) +
                           "; alarm skipped\n");
    return std::nullopt;
}

std::optional<double> Alarm::FiringValue(const AlarmReading& reading) const
{
    // Tested before the conversion, so an alarm that is off or spent neither reads the input again
    // nor writes a debug line.
    if (!on || (fireOnce && fired)) return std::nullopt;
    const std::optional<double> value = ValueInThresholdUnit(reading);
    if (!value) return std::nullopt;
    // Reaching the threshold is enough: a high alarm at 100 fires at exactly 100. A value that is
    // not a number fails both comparisons and fires nothing.
    if (type == AlarmType::High && *value >= threshold) return value;
    if (type == AlarmType::Low && *value <= threshold) return value;
    return std::nullopt;
}

bool Alarm::Check(const AlarmReading& reading) const
{
    return FiringValue(reading).has_value();
}

void Alarm::Fire(const AlarmKey& key, const AlarmReading& reading, IAlarmActions& actions)
{
    // The input is read once: the action's %v is the value that fired it.
    const std::optional<double> value = FiringValue(reading);
    if (!value) return;
    switch (action) {
    case AlarmAction::Beep:
        fired = true;
        // An empty path asks for the beep. The alarm counts as fired even if the sound queue drops
        // the request because this alarm has a sound waiting.
        actions.Sound(key, std::string());
        return;
    case AlarmAction::Sound:
        fired = true;
        actions.Sound(key, actionPath);
        return;
    case AlarmAction::Command: {
        if (actionPath.empty()) return;
        std::vector<std::string> words{actionPath};
        for (std::string& word : SubstituteArguments(*value, reading))
            words.push_back(std::move(word));
        const Plintho::Process::StartResult started = actions.Start(actionPath, words);
        // Only a successful start sets fired. A fire-once alarm whose program did not start
        // therefore tries again at the next reading that meets its threshold; TellOnce keeps the
        // repeats from the user, while the debug line is written at each failure.
        if (started.Started()) {
            fired = true;
            return;
        }
        std::string line = "Alarm: \n\t" + actionPath + "\n\t" + std::to_string(words.size()) + "\n\t";
        for (const std::string& word : words)
            line += "'" + word + "' ";
        line += "\n\t" + started.ReasonGet() + "\n";
        Plintho::Debug::Output(line);
        // A starter that cannot run is named, not the program, which may
        // well be there.
        const std::string what = started.starter.empty()
                                     ? "could not start its program " + actionPath + ": " + started.ReasonGet()
                                     : "could not start its program: " + started.ReasonGet();
        TellOnce(key, reading, actions, "The " + AlarmName(type, key, reading) + " " + what + ".", what);
        return;
    }
    default:
        TellOnce(key, reading, actions, "Alarm action not understood.",
                 "has action " + std::to_string(action) + ", which is not understood");
    }
}

void Alarm::TellOnce(const AlarmKey& key, const AlarmReading& reading, IAlarmActions& actions, const std::string& box,
                     const std::string& what)
{
    // One flag serves both a failed start and an unknown action, so whichever comes first silences
    // the other as well.
    if (told) return;
    told = true;
    actions.Notice(box);
    actions.Log("Alarms: the " + AlarmName(type, key, reading) + " " + what +
                "; this is told once, until the alarm file is loaded again.");
}

std::vector<std::string> Alarm::SubstituteArguments(double value, const AlarmReading& reading) const
{
    // With alias "Oven 1" and value 104.5, the text -p %a %v gives the words -p, Oven 1, 104.5 and
    // the unit's name: the blank in the alias does not split it, and the unit is a word of its
    // own. An unknown code such as %x stays in the text.
    return SplitCommandLine(arguments, [&](char code) -> std::optional<std::vector<std::string>> {
        switch (code) {
        case '%':
            return std::vector<std::string>{"%"};
        case 'a':
            return std::vector<std::string>{reading.alias};
        case 'r':
            return std::vector<std::string>{AlarmNumber(threshold), UnitName(thresholdUnit, true)};
        case 't':
            return std::vector<std::string>{AlarmTimeText(reading.time)};
        case 'v':
            return std::vector<std::string>{AlarmNumber(value), UnitName(thresholdUnit, true)};
        case 'y':
            return std::vector<std::string>{AlarmTypeName(type)};
        default:
            return std::nullopt;
        }
    });
}

} // namespace Orvik::Quorvane
