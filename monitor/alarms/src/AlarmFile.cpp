/*
 * Turns an alarm set into the text of the settings file and reads such text back. AlarmFileText
 * writes a fixed header and then one line for each alarm. AlarmFileParse takes lines from
 * ReadContentLine, which removes comments and empty lines, and gives each to ParseRecord, which
 * works through the fields from left to right with a CRecordReader. A malformed line costs just
 * that record: its message is collected and reading goes on. Writer and reader must agree on the
 * field order and on the words used for types and switches.
 */
#include "Alarms/AlarmFile.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <sstream>

#include "AlarmText.h"
#include "Plintho/Debug.h"
#include "Shell/Units.h"

namespace Orvik::Quorvane {

namespace {

// Each line must start with ';', or ReadContentLine would hand it on as a record.
const char* const Header[] = {
    "; Quorvane Alarm Settings File",
    ";     First created ...",
    ";     Last modified ...",
    ";",
    "; Format:",
    ";\tID\t= Probe ID #",
    ";\tType\t= Alarm type, one of {Hi, Low}",
    ";\tOn\t= true if alarm is enabled, false otherwise",
    ";\tF_1x\t= true if alarm should fire once only, false to fire every time",
    ";\tThresh\t= alarm fires when channel value meets or exceeds this threshold",
    ";\tAction\t= double-quoted path to an .exe file which will execute when the alarm fires",
    ";\tArgs\t= everything beyond (right of) the action file name will be passed on the command line",
    ";\t\tNote that semicolons are the start-of-comment characters, so they may not be passed in command arguments",
    ";",
    ";ID \tType  \tActive\tF_1x\tThreshold\tAction\t\t\t\tArguments",
};

constexpr char LineEnd[] = "\r\n";
// What the unit helpers call a unit they cannot name: read back as None.
constexpr char InvalidUnitName[] = "<invalid>";

std::string Bool(bool value)
{
    return value ? "true" : "false";
}

/// Reads the fields of one record line in turn.
class CRecordReader {
public:
    // Keeps a reference to the line, which must outlive the reader. The methods move one shared
    // position forward, so they have to be called in the order of the fields.
    explicit CRecordReader(const std::string& line) : _line(line) {}

    std::optional<std::string> Word()
    {
        while (_at < _line.size() && AlarmText::IsBlank(_line[_at]))
            ++_at;
        if (_at >= _line.size()) return std::nullopt;
        const std::size_t start = _at;
        while (_at < _line.size() && !AlarmText::IsBlank(_line[_at]))
            ++_at;
        return _line.substr(start, _at - start);
    }
    template <class T> std::optional<T> Number()
    {
        const std::optional<std::string> word = Word();
        if (!word) return std::nullopt;
        T value{};
        const char* end = word->data() + word->size();
        const auto result = std::from_chars(word->data(), end, value);
        // The whole word must be a number that fits the type: "12x" is refused, and so is 70000
        // for a 16-bit id. from_chars also takes no leading plus sign and ignores the locale.
        if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
        return value;
    }
    std::optional<bool> Bool()
    {
        const std::optional<std::string> word = Word();
        // A missing word compares unequal to both texts and so ends as nullopt, like a misspelt
        // one.
        if (word == "true") return true;
        if (word == "false") return false;
        return std::nullopt;
    }
    /// The text between the next two double quotes; the rest of the line
    /// after it, less one tab, is what Rest gives.
    std::optional<std::string> Quoted()
    {
        // Text between the current position and the opening quote is skipped without a message.
        const std::size_t open = _line.find('"', _at);
        if (open == std::string::npos) return std::nullopt;
        const std::size_t close = _line.find('"', open + 1);
        if (close == std::string::npos) return std::nullopt;
        _at = close + 1;
        // Just the separator is dropped; further tabs belong to the arguments. When these are
        // empty, trimming the line has already removed the separator, and Rest gives an empty
        // string.
        if (_at < _line.size() && _line[_at] == '\t') ++_at;
        return _line.substr(open + 1, close - open - 1);
    }
    std::string Rest() const { return _at < _line.size() ? _line.substr(_at) : std::string(); }

private:
    const std::string& _line;
    std::size_t _at = 0;
};

std::string Quote(const std::string& text)
{
    return "\"" + text + "\"";
}

/// One record, or the message naming what could not be read.
std::optional<std::string> ParseRecord(const std::string& line, const std::string& path,
                                       std::pair<AlarmKey, Alarm>& record)
{
    // The result is the error message, so nullopt means success. The record is filled in at the
    // very end and stays untouched when a field is refused.
    CRecordReader reader(line);
    const auto id = reader.Number<std::uint16_t>();
    const std::string file = Quote(path);
    if (!id) return "Error: could not read alarm id in " + file;
    const std::string probe = std::to_string(*id);
    const auto where = [&](const std::string& what) {
        return "Error: could not read " + what + " for probe " + probe + " in " + file;
    };

    Alarm alarm;
    const std::optional<std::string> type = reader.Word();
    if (!type) return where("alarm type");
    if (*type == "Hi")
        alarm.type = AlarmType::High;
    else if (*type == "Low")
        alarm.type = AlarmType::Low;
    else
        return "Error: could not understand alarm type " + Quote(*type) + " for probe " + probe + " in " + file;
    const std::optional<bool> on = reader.Bool();
    if (!on) return where("alarm state");
    const std::optional<bool> fireOnce = reader.Bool();
    if (!fireOnce) return where("alarm \"fire once\" setting");
    const std::optional<double> threshold = reader.Number<double>();
    // from_chars also accepts words such as "inf" and "nan", which are no usable threshold and are
    // refused here.
    if (!threshold || !std::isfinite(*threshold)) return where("alarm threshold");
    const std::optional<std::string> unitName = reader.Word();
    if (!unitName) return where("alarm threshold units");
    const std::optional<unsigned> action = reader.Number<unsigned>();
    if (!action) return where("alarm action type");
    if (*unitName == InvalidUnitName) {
        alarm.thresholdUnit = Unit::None;
    } else {
        // An exception for the unit's name becomes this record's message; let through, it would
        // end the reading of the whole file.
        try {
            alarm.thresholdUnit = UnitFromName(*unitName);
        } catch (const std::exception&) {
            return where("alarm threshold units");
        }
    }
    const std::optional<std::string> actionPath = reader.Quoted();
    if (!actionPath) return where("path for alarm action");
    alarm.on = *on;
    alarm.fireOnce = *fireOnce;
    alarm.threshold = *threshold;
    // Numbers above the signed range wrap: 4294967295 is held as -1, and AlarmFileText writes it
    // as 4294967295 again.
    alarm.action = static_cast<std::int32_t>(*action);
    alarm.actionPath = *actionPath;
    alarm.arguments = reader.Rest();
    record = {AlarmKey{alarm.type, *id}, alarm};
    return std::nullopt;
}

} // namespace

// The cut at ';' takes no account of quotes, so a path or argument text holding one would lose its
// remainder; the editor's Store refuses semicolons for this reason. The CR of a CR LF ending goes
// with the trimmed white space. At the end of the stream the caller's text is left as it was.
bool ReadContentLine(std::istream& stream, std::string& text)
{
    std::string line;
    while (std::getline(stream, line)) {
        const std::size_t comment = line.find(';');
        if (comment != std::string::npos) line.erase(comment);
        line = AlarmText::Trim(line);
        if (line.empty()) continue;
        text = line;
        return true;
    }
    return false;
}

std::string AlarmFileText(const AlarmSet& alarms)
{
    std::string text;
    for (const char* line : Header)
        text += std::string(line) + LineEnd;
    for (const auto& [key, alarm] : alarms) {
        // Type and id come from the key, not from the alarm. A high alarm of probe 3, on, firing
        // each time at 37.5 °C, starts with 3, Hi, true, false and "37.5 °C", separated by tabs.
        // The path is quoted even when empty, because the reader needs both quotes to find it.
        text += std::to_string(key.id) + "\t" + AlarmTypeName(key.type) + "\t" + Bool(alarm.on) + "\t" +
                Bool(alarm.fireOnce) + "\t" + AlarmThresholdText(alarm.threshold) + " " +
                UnitName(alarm.thresholdUnit, false) + "\t" +
                // Read unsigned: a number beyond the i32 field keeps its bits.
                std::to_string(static_cast<std::uint32_t>(alarm.action)) + "\t" + Quote(alarm.actionPath) + "\t" +
                alarm.arguments + LineEnd;
    }
    return text;
}

AlarmFileContent AlarmFileParse(std::istream& stream, const std::string& path)
{
    AlarmFileContent content;
    std::string line;
    // Two records with the same key both go into the list; whoever applies them in order lets the
    // later one win.
    while (ReadContentLine(stream, line)) {
        std::pair<AlarmKey, Alarm> record;
        if (std::optional<std::string> error = ParseRecord(line, path, record))
            content.errors.push_back(std::move(*error));
        else
            content.alarms.push_back(std::move(record));
    }
    return content;
}

} // namespace Orvik::Quorvane
