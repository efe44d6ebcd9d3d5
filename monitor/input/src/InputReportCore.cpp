/*
 * Turns value and alias notifications from inputs into row texts and holds them until the window
 * collects them with Drain. Changes accumulate in maps by id, so several updates of one input
 * between drains leave just the latest. A single drain request is outstanding at a time. Fill
 * builds the rows and attaches the observers, and Close detaches them; the lock guards the pending
 * data and the closing flag.
 */
#include "Input/InputReportCore.h"

#include <algorithm>
#include <cmath>

#include "Input/Points.h"
#include "Plintho/Debug.h"
#include "input/DifferentialThermocouple.h"
#include "input/DifferentialThermocoupleI.h"
#include "input/SerialInput.h"
#include "input/SerialInputRes.h"
#include "input/SolidState.h"
#include "input/Thermistor.h"
#include "input/Thermocouple.h"
#include "input/ThermocoupleI.h"
#include "io/Aspects.h"
#include "text/NumberText.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane::Input {

namespace Impl = Orvik::Input::Implementation;

namespace {

/// A value without a mark is right-aligned in as many characters.
constexpr std::size_t ValueWidth = 8;

/// Characters of a UTF-8 text (continuation bytes not counted).
std::size_t Characters(const std::string& text)
{
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// Pads by characters, not bytes: "°C" is three bytes but two characters, so a width of 12 adds ten
// spaces. Longer text is kept whole and pushes the following columns right.
void Pad(std::string& out, const std::string& text, std::size_t width)
{
    out += text;
    for (std::size_t n = Characters(text); n < width; ++n)
        out += ' ';
}

} // namespace

// Chooses precision and marking rules from the input's concrete type, then lets the electrical
// units override the precision.
ValueStyle ValueStyleOf(const IO::AIO& input, Unit::Type units, const ReportPrecisions& precisions)
{
    ValueStyle style;
    if (dynamic_cast<const Impl::CSolidState*>(&input) != nullptr) {
        style.precision = 3;
    } else if (dynamic_cast<const Impl::CThermistor*>(&input) != nullptr ||
               dynamic_cast<const Impl::CSerialInput*>(&input) != nullptr ||
               dynamic_cast<const Impl::CSerialInputRes*>(&input) != nullptr) {
        style.precision = precisions.thermistor;
        style.reference = AliasOf(input) == "REF";
    } else if (dynamic_cast<const Impl::CThermocouple*>(&input) != nullptr ||
               dynamic_cast<const Impl::CDifferentialThermocouple*>(&input) != nullptr) {
        style.precision = precisions.thermocouple;
        style.thermocouple = true;
    }
    // Comes after the type tests so that it wins: a thermocouple shown in millivolts gets 7, not
    // the thermocouple precision.
    if (units == Unit::Milliamps || units == Unit::Millivolts) style.precision = 7;
    if (units == Unit::Volts) style.precision = 9;
    return style;
}

// Formats a reading, or "OPEN" without a unit when it is not finite or lies outside the unit's
// range. An unmarked "21.50" gets three leading spaces to fill eight places; a marked one becomes
// "* 21.50" with no padding.
std::string ValueText(double value, Unit::Type units, int precision, bool marked, const ReportRules& rules)
{
    const auto aligned = [](const std::string& text) {
        // The min keeps the unsigned subtraction from wrapping when the text is longer than
        // ValueWidth.
        return std::string(ValueWidth - std::min(ValueWidth, text.size()), ' ') + text;
    };
    if (!std::isfinite(value) || !rules.valueInRange(units, value)) return aligned("OPEN");
    const std::string number = Orvik::Text::FixedText(value, precision);
    return (marked ? "* " + number : aligned(number)) + ' ' + rules.unitName(units, false);
}

std::string ClipboardText(const std::vector<std::array<std::string, 4>>& rows)
{
    std::string text = "Input                   Value        Unit            TimeStamp\r\n";
    for (const auto& row : rows) {
        Pad(text, row[0], 20);
        Pad(text, row[1], 15);
        Pad(text, row[2], 12);
        text += row[3];
        text += "\r\n";
    }
    return text;
}

CInputReportCore::CInputReportCore(ReportRules rules, DrainRequest drain, ValuePost post)
    : _rules(std::move(rules)), _drainRequest(std::move(drain)), _valuePost(std::move(post)),
      _valueObserver(*this, &CInputReportCore::OnValueChange), _aliasObserver(*this, &CInputReportCore::OnAliasChange)
{
}

CInputReportCore::~CInputReportCore()
{
    Close();
}

// Null and invisible inputs get no row. Call it once, because the attach loop runs over all rows,
// including those of an earlier call.
void CInputReportCore::Fill(const std::vector<xstl::handle<IO::AInput>>& inputs)
{
    for (const auto& input : inputs) {
        if (!input || !input->IsUserVisible()) continue;
        const unsigned short id = IdOf(*input);
        _rowById[id] = static_cast<int>(_rows.size());
        _rows.push_back({id, input});
    }
    {
        std::lock_guard lock(_lock);
        _rowColours.assign(_rows.size(), White);
    }
    // Attached only after rows and colours are complete, since a notification can arrive at once
    // and looks its row up.
    for (const auto& row : _rows) {
        row.input->attach(IO::Aspect::Alias, &_aliasObserver);
        row.input->attach(IO::Aspect::Value, &_valueObserver);
    }
}

int CInputReportCore::RowOf(unsigned short id) const
{
    const auto found = _rowById.find(id);
    if (found == _rowById.end())
        throw xstl::unavailable("Index " + std::to_string(id) + " not found in CInputReport::ItemGet()");
    return found->second;
}

// Callers hold the lock. The flag stays set until Drain clears it, so fifty changes in a burst
// cause one request.
void CInputReportCore::DrainAsk_()
{
    if (_drainPending || !_drainRequest) return;
    _drainPending = true;
    _drainRequest();
}

void CInputReportCore::ColorsSet(const std::map<unsigned short, std::uint32_t>& colours)
{
    std::lock_guard lock(_lock);
    if (_closing) return;
    // Replaces a map that has not been drained yet instead of merging with it. The separate
    // waiting flag lets an empty map count as an update too.
    _coloursPending = colours;
    _coloursWaiting = true;
    DrainAsk_();
}

// Hands over what has gathered and stores the precisions that later value notifications will
// format with. Row colours are filled in only if a new map was waiting; rows it does not name keep
// their former colour.
ReportDrain CInputReportCore::Drain(const ReportPrecisions& precisions)
{
    ReportDrain drain;
    std::lock_guard lock(_lock);
    // Cleared under the same lock as the swaps, so a change that comes after them can ask for the
    // next drain.
    _drainPending = false;
    _precisions = precisions;
    if (_closing) return drain;
    drain.values.swap(_values);
    drain.aliases.swap(_aliases);
    if (_coloursWaiting) {
        _rowColours.resize(_rows.size(), 0);
        for (const auto& [id, colour] : _coloursPending) {
            const auto row = _rowById.find(id);
            if (row == _rowById.end()) {
                Plintho::Debug::Output("\nItem unavailable in CInputReport::ChangeColors().\n");
                continue;
            }
            _rowColours[static_cast<std::size_t>(row->second)] = colour;
        }
        _coloursPending.clear();
        _coloursWaiting = false;
        drain.rowColours = _rowColours;
    }
    return drain;
}

// Sets the closing flag before detaching, so notifications still under way drop their results.
// Further calls return at once.
void CInputReportCore::Close()
{
    {
        std::lock_guard lock(_lock);
        if (_closing) return;
        _closing = true;
        _values.clear();
        _aliases.clear();
    }
    // Outside the lock: a detach waits for a running notification, which
    // takes the lock only briefly and then sees closing.
    for (const auto& row : _rows) {
        try {
            row.input->detach(IO::Aspect::Alias, &_aliasObserver);
            row.input->detach(IO::Aspect::Value, &_valueObserver);
        } catch (const std::exception&) {
            // Never attached: nothing to undo.
        }
    }
    Plintho::Debug::Output("DONE Closing CInputReport.\n");
}

bool CInputReportCore::ClosingGet() const
{
    std::lock_guard lock(_lock);
    return _closing;
}

// Reads and formats the value without the lock, which is held briefly before and after for the
// shared data.
void CInputReportCore::OnValueChange(IO::AIO& input)
{
    // An exception leaving here would end this value's notification for
    // every observer after the report (buffer, alarms, logs).
    try {
        ReportPrecisions precisions;
        {
            std::lock_guard lock(_lock);
            if (_closing) return;
            precisions = _precisions;
        }
        const Unit::Type units = input.DefUnitsGet();
        const IO::Reading reading = input.Get(units);
        const ValueStyle style = ValueStyleOf(input, units, precisions);
        bool marked = false;
        if (style.thermocouple) {
            if (const auto* custom = dynamic_cast<const Impl::CThermocoupleI*>(&input)) {
                marked = _rules.polynomialExceeded(*custom, units, reading.first);
                // Remembered beyond this call: the input with alias "REF" is marked at its own
                // next notification, according to the thermocouple handled last.
                _referenceOutOfRange = _rules.thermocoupleReferenceOutOfRange(*custom);
            } else if (const auto* differential = dynamic_cast<const Impl::CDifferentialThermocoupleI*>(&input)) {
                _referenceOutOfRange = _rules.differentialReferenceOutOfRange(*differential);
            }
        }
        if (style.reference && _referenceOutOfRange) marked = true;
        RowTexts texts{ValueText(reading.first, units, style.precision, marked, _rules), _rules.unitName(units, true),
                       reading.second.str()};
        const unsigned short id = IdOf(input);
        xstl::handle<IO::AIO> handle;
        {
            std::lock_guard lock(_lock);
            // Tested again because Close may have run while the value was being read and
            // formatted.
            if (_closing) return;
            const auto row = _rowById.find(id);
            if (row == _rowById.end()) return;
            _values[id] = std::move(texts);
            DrainAsk_();
            handle = _rows[static_cast<std::size_t>(row->second)].input;
        }
        // Posted after the lock is released, using the row's own handle. Visibility is asked
        // again, as it may differ from when Fill ran.
        if (_valuePost && input.IsUserVisible()) _valuePost(handle);
    } catch (const std::exception& e) {
        Plintho::Debug::Output(std::string("CInputReport::OnValueChange: ") + e.what() + "\n");
    }
}

void CInputReportCore::OnAliasChange(IO::AIO& input)
{
    try {
        const std::string alias = AliasOf(input);
        std::lock_guard lock(_lock);
        if (_closing) return;
        _aliases[IdOf(input)] = alias;
        DrainAsk_();
    } catch (const std::exception& e) {
        Plintho::Debug::Output(std::string("CInputReport::OnAliasChange: ") + e.what() + "\n");
    }
}

} // namespace Orvik::Quorvane::Input
