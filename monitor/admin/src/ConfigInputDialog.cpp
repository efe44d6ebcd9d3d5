/*
 * Backs the form that adds or edits an input: it fills a working record from defaults or from the
 * configuration, checks what is entered, and writes the result back on Apply. Equation edits, the
 * type and the logarithmic flag reach the working record at once, while the other fields are
 * stored only when all of them pass. The configuration itself stays untouched until Apply, which
 * expects accepted fields. Apply files the channel entry in the device's table, makes references
 * follow a changed id, and then stores the record.
 */
#include "Admin/ConfigInputDialog.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <tuple>

#include "Admin/ConfigTree.h"
#include "Admin/Equation.h"
#include "Admin/Names.h"
#include "HAL/Implementation/FieldText.h"
#include "config/InputTypes.h"
#include "config/References.h"
#include "device/SimulatedStarts.h"
#include "io/Unit.h"

namespace Orvik::Quorvane {

namespace {

using Admin::HardwareFind;
using Admin::InputTable;
using Config::ReferenceRole;

/// The place of the input of the id other than `except`.
std::optional<std::size_t> InputIndexFind(const std::vector<Config::Node::CInput>& inputs, std::uint16_t id,
                                          std::optional<std::size_t> except)
{
    // An empty `except` equals no index, so a new form searches all inputs, while an edit form
    // skips the record being edited.
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (i != except && inputs[i].id == id) return i;
    return std::nullopt;
}

/// "id  name (type)" of the input at `index`.
std::string InputShown(const std::vector<Config::Node::CInput>& inputs, std::size_t index, const char* between)
{
    return std::to_string(inputs[index].id) + between + Config::InputNameGet(inputs, index) + " (" +
           InputImplementationName(inputs[index].implementation) + ")";
}

/// The first channel and sub-channel of the device that no input's entry
/// takes, in the order its multiplexer scans them; 0, 0 when all are taken.
std::pair<std::uint16_t, std::uint16_t> FreeChannelGet(const Config::Node::CHardware& hardware)
{
    // SpecificationsGet throws for an unknown type code, so such a device gets the default place
    // instead.
    if (hardware.kind >= HardwareTypeCount) return {0, 0};
    const auto kind = static_cast<HAL::IID::Type>(hardware.kind);
    // At least one channel and one sub-channel are tried, even where the device type reports 0.
    const std::uint32_t channels = std::max<std::uint32_t>(1, SpecificationsGet(kind).analogInputs);
    const std::uint16_t subchannels = std::max<std::uint16_t>(1, HAL::IID::SubchannelsScanned(kind));
    std::set<std::pair<std::uint16_t, std::uint16_t>> taken;
    // Entries of both tables count as taken, so an analog input is not proposed a place that a
    // signal input holds.
    for (const auto& table : {hardware.block.analogInputs, hardware.block.digitalInputs})
        for (const auto& entry : table)
            taken.emplace(entry.second.channel, entry.second.subchannel);
    // Sub-channels run fastest: with two of them and only 0, 0 taken, the answer is 0, 1 and not
    // 1, 0.
    for (std::uint16_t channel = 0; channel < channels; ++channel)
        for (std::uint16_t subchannel = 0; subchannel < subchannels; ++subchannel)
            if (taken.count({channel, subchannel}) == 0) return {channel, subchannel};
    return {0, 0};
}

// Strips blanks and tabs from both ends; text made of nothing else becomes empty, which
// FieldsCheck treats as no name.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

// Keeps the parameter if the type supports it as a unit, else gives the type's fallback: code 26
// turns anything but ohms into ohms. Codes outside the table keep their parameter unchanged, as it
// is not checked as a unit there.
std::uint32_t ParameterUnitsChecked(int code, std::uint32_t parameter)
{
    struct Units {
        int code;
        std::set<std::uint32_t> supported;
        std::uint32_t fallback;
    };
    static const Units table[] = {
        {6, {Unit::Millivolts, Unit::Percent, Unit::Volts}, Unit::Percent},
        {24, {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Rankine}, Unit::Celsius},
        {26, {Unit::Ohms}, Unit::Ohms},
    };
    for (const Units& units : table)
        if (units.code == code) return units.supported.count(parameter) != 0 ? parameter : units.fallback;
    return parameter;
}

CConfigInputDialog::CConfigInputDialog(Config::CManager& configuration) : _configuration(configuration)
{
    _record.implementation = 0;
    _record.id = FreeIdGet(configuration.inputs, 1, [](const auto& input) { return input.id; });
    // On device 0, or else the first device, at its first free channel.
    if (HardwareFind(configuration, 0) == nullptr && !configuration.hardware.empty())
        _record.connection = configuration.hardware.front().block.id;
    // Without any device the channel and sub-channel keep their initial 0.
    if (const Config::Node::CHardware* hardware = HardwareFind(configuration, _record.connection))
        std::tie(_channel, _subChannel) = FreeChannelGet(*hardware);
    _record.reference = 0;
    _record.gain = 1.0;
    _record.userVisible = 1;
    // One segment with the constant 0 and the factor 1, so the equation starts as C(x) = x and
    // passes the equation check without an edit.
    _record.calibration = IO::CCalibration(IO::CCalibration::Segments{{0.0, {0.0, 1.0}}});
}

CConfigInputDialog::CConfigInputDialog(Config::CManager& configuration, std::uint16_t id)
    : _configuration(configuration)
{
    // Throws when the input or its device is missing, so an edit form never exists without both.
    const auto [index, hardware] = Admin::PointFind(configuration, configuration.inputs, id);
    _record = configuration.inputs[index];
    _index = index;
    // The id, device and type as they were before editing. Apply needs them to find the old
    // channel entry and the references to the old id after the working record has changed.
    _originalId = _record.id;
    _originalConnection = _record.connection;
    _originalCode = _record.implementation;
    const auto& table = InputTable(hardware->block, _record.implementation);
    // An input without an entry in the table opens with channel and sub-channel 0.
    if (const auto entry = table.find(id); entry != table.end()) {
        _channel = entry->second.channel;
        _subChannel = entry->second.subchannel;
    }
}

std::vector<TypeEntry> CConfigInputDialog::TypeEntriesGet()
{
    std::vector<TypeEntry> entries;
    for (int code = 0; code < InputTypeCount; ++code)
        entries.emplace_back(code, InputImplementationName(code));
    // Sorted by name for display, so a position in the list is not the type code; take the code
    // from the entry's first member.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return entries;
}

// Lists the inputs that can serve as reference for the type, ordered by id. The edited input is
// left out, and the list is empty when none serves; _ReferenceRoleCheck uses that to choose its
// prompt.
std::vector<TypeEntry> CConfigInputDialog::ReferenceCandidatesGet(int type) const
{
    std::vector<TypeEntry> entries;
    const ReferenceRole role = Config::ReferenceRoleGet(type);
    const auto& inputs = _configuration.inputs;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (i != _index && Config::ReferenceServes(role, inputs[i].implementation))
            entries.emplace_back(inputs[i].id, InputShown(inputs, i, "  "));
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string CConfigInputDialog::ReferenceHintGet(int type, const std::string& reference) const
{
    std::string hint;
    switch (Config::ReferenceRoleGet(type)) {
    case ReferenceRole::None:
        return hint;
    case ReferenceRole::ColdJunction:
        hint = "A thermocouple reads its cold junction's temperature from its reference input.";
        break;
    case ReferenceRole::Probe:
        hint = "Its reference probe, used once Tools > Config Differential TC's chooses \"Use probe\"; until then "
               "it measures against a fixed 0 °C.";
        break;
    case ReferenceRole::Current:
        hint = "Optional: the Resistor input whose current excites it; without one its equation takes its volts.";
        break;
    }
    // A reference that is unreadable, 0, or names no other input adds no second line to the hint.
    const std::optional<std::uint16_t> id = Unsigned16Read(reference);
    const std::optional<std::size_t> index =
        id && *id != 0 ? InputIndexFind(_configuration.inputs, *id, _index) : std::nullopt;
    return index ? hint + "\nInput " + InputShown(_configuration.inputs, *index, ": ") + "." : hint;
}

// Works out the name on a copy of the inputs in which a fresh input, carrying only the entered id,
// stands in the place this record will have: its own index when edited, the end when new. An
// unreadable id, or 0, falls back to the working record's id.
std::string CConfigInputDialog::NameShownGet(const std::string& id) const
{
    std::vector<Config::Node::CInput> inputs = _configuration.inputs;
    Config::Node::CInput input;
    input.id = Unsigned16Read(id, 1).value_or(_record.id);
    if (_index)
        inputs[*_index] = input;
    else
        inputs.push_back(input);
    return Config::InputNameGet(inputs, _index.value_or(inputs.size() - 1));
}

// Channel and sub-channel come from the dialog's own members because the input record does not
// hold them; they live in the device's table.
CConfigInputDialog::Fields CConfigInputDialog::FieldsGet() const
{
    Fields fields;
    fields.type = _record.implementation;
    fields.id = std::to_string(_record.id);
    fields.name = _record.name;
    fields.connection = std::to_string(_record.connection);
    fields.channel = std::to_string(_channel);
    fields.subChannel = std::to_string(_subChannel);
    fields.reference = std::to_string(_record.reference);
    fields.gain = HAL::Implementation::FieldShown(_record.gain);
    fields.logarithmic = _record.calibration.logarithmic;
    return fields;
}

std::string CConfigInputDialog::EquationGet() const
{
    return EquationText(_record.calibration);
}

// Replaces all segments with a single one, although only the first was shown for editing; without
// an edit the other segments survive. Text that gives no number clears them, and FieldsCheck then
// refuses the equation.
void CConfigInputDialog::EquationEdit(std::string_view text)
{
    try {
        _record.calibration.segments = {{0.0, EquationParse(text)}};
    } catch (const InvalidEquation&) {
        _record.calibration.segments.clear();
    }
}

std::string CConfigInputDialog::FormulaGet() const
{
    return FormulaText(_record.calibration);
}

// Builds the map of references as OK would leave it and refuses the reference if that closes a
// ring. Suppose input 5 is renumbered to 7 and refers to 3, while 3 refers to 5: the map then
// holds 3 to 7 and 7 to 3, a ring that the stored ids alone would not show.
std::optional<FieldFailure> CConfigInputDialog::_ReferencesCheck(std::uint16_t id, std::uint16_t reference) const
{
    // The references as they will be after OK, among the inputs there will be.
    const auto& inputs = _configuration.inputs;
    std::set<std::uint16_t> ids{id};
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (i != _index) ids.insert(inputs[i].id);
    Config::References references;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (i == _index) continue;
        std::uint16_t named = inputs[i].reference;
        // Apply redirects references from the old id to the new one, so they are counted that way
        // here.
        if (_index && named == _originalId) named = id;
        // A 0 means no reference, and an id that no input will have cannot be part of a ring, so
        // neither is entered.
        if (named != 0 && ids.count(named) != 0) references[inputs[i].id] = named;
    }
    if (reference != 0 && ids.count(reference) != 0) references[id] = reference;
    const std::string ring = Config::ReferenceCycleFind(references);
    if (!ring.empty()) return FieldFailure{Reference, ring};
    return std::nullopt;
}

// Tests the device against the type in the working record, so FieldsCheck must store the entered
// type before calling this. The refusal names the devices that would serve, or says that there are
// none.
std::optional<FieldFailure> CConfigInputDialog::_DeviceCheck(const Config::Node::CHardware& hardware) const
{
    const int code = _record.implementation;
    const bool polynomials = _configuration.thermocouplePolynomials;
    if (Config::DeviceServes(hardware.kind, code, polynomials)) return std::nullopt;
    // A set, so the prompt lists the ids in ascending order and without repeats.
    std::set<std::uint16_t> serving;
    for (const auto& other : _configuration.hardware)
        if (Config::DeviceServes(other.kind, code, polynomials)) serving.insert(other.block.id);
    std::string text = "Device " + std::to_string(hardware.block.id) + ", " + Config::HardwareTypeNamed(hardware.kind) +
                       ", cannot deliver what an input of this type reads; " +
                       Config::DevicesServingText(code, polynomials) + " can";
    if (serving.empty())
        return FieldFailure{Connection, text + ", and this configuration has none: add one with Edit > New Hardware, "
                                               "or choose another Type."};
    std::vector<std::string> ids;
    for (const std::uint16_t id : serving)
        ids.push_back(std::to_string(id));
    return FieldFailure{Connection, text + ": set Connection to " + Config::AlternativesText(ids) + "."};
}

// Checks that the reference suits the type. Types without a reference role accept any number, even
// one that names no input; 0 is refused only where a cold junction is needed.
std::optional<FieldFailure> CConfigInputDialog::_ReferenceRoleCheck(std::uint16_t reference) const
{
    const ReferenceRole role = Config::ReferenceRoleGet(_record.implementation);
    if (role == ReferenceRole::None) return std::nullopt;
    if (reference == 0) {
        if (role != ReferenceRole::ColdJunction) return std::nullopt;
        // Without it the thermocouple has no reading at all.
        return FieldFailure{Reference, ReferenceCandidatesGet(_record.implementation).empty()
                                           ? "A thermocouple needs its reference input, the one that reads its cold "
                                             "junction: make that input first (a Solid State or Thermistor at the "
                                             "terminals), then this one."
                                           : "A thermocouple needs its reference input, the one that reads its cold "
                                             "junction: choose it under Reference."};
    }
    // The edited input is skipped, so its own former id does not count: renumbering 5 to 7 with
    // reference 5 is refused as naming no input.
    const std::optional<std::size_t> index = InputIndexFind(_configuration.inputs, reference, _index);
    if (!index) return FieldFailure{Reference, PromptNoInput};
    const Config::Node::CInput* named = &_configuration.inputs[*index];
    if (!Config::ReferenceServes(role, named->implementation))
        return FieldFailure{
            Reference,
            "Input " + std::to_string(reference) + " is a " + InputImplementationName(named->implementation) +
                (role == ReferenceRole::Current ? ", which gives no current." : ", which reads no temperature.")};
    return std::nullopt;
}

std::optional<FieldFailure> CConfigInputDialog::FieldsCheck(const Fields& fields)
{
    // Stored even if a later field is refused, because the device and reference checks below read
    // the type from the working record. A code out of range leaves the former type in place.
    if (fields.type >= 0 && fields.type < InputTypeCount)
        _record.implementation = static_cast<std::int16_t>(fields.type);
    _record.calibration.logarithmic = fields.logarithmic;

    // Filled only when all the wiring fields pass, and the checks below rely on it.
    PointWiring wiring;
    if (auto failure = PointWiringRead(_configuration, _configuration.inputs, _index, fields.id, fields.connection,
                                       fields.channel, fields.subChannel, 1, PromptInputId, PromptTaken, wiring))
        return failure;
    // A converter scans only the sub-channels behind its multiplexer: an input
    // on another would never have a reading.
    const Config::Node::CHardware* hardware = HardwareFind(_configuration, wiring.connection);
    // The pointer cannot be null here: PointWiringRead has already refused a connection that no
    // device has.
    const auto kind = static_cast<HAL::IID::Type>(hardware->kind);
    if (auto unserved = _DeviceCheck(*hardware)) return unserved;
    // A count of 0 sets no limit. With 4 scanned, sub-channels 0 to 3 pass and 4 is refused.
    if (const std::uint16_t scanned = HAL::IID::SubchannelsScanned(kind); scanned != 0 && wiring.subChannel >= scanned)
        return FieldFailure{SubChannel, "The " + HardwareTypeName(kind) + " scans sub-channels 0 to " +
                                            std::to_string(scanned - 1) + " only."};
    // Trimmed before the comparison, so outer blanks cannot make a taken name look new. Empty
    // names may repeat.
    const std::string name = Trimmed(fields.name);
    for (std::size_t i = 0; i < _configuration.inputs.size(); ++i)
        if (i != _index && !name.empty() && Config::NamesEqual(_configuration.inputs[i].name, name))
            return FieldFailure{Name, PromptNameTaken};
    const std::optional<std::uint16_t> reference = Unsigned16Read(fields.reference);
    if (!reference) return FieldFailure{Reference, PromptUnsigned16};
    if (auto ring = _ReferencesCheck(wiring.id, *reference)) return ring;
    if (auto wanting = _ReferenceRoleCheck(*reference)) return wanting;
    double gain = 0.0;
    // The engine refuses a gain that is zero or not finite.
    if (!HAL::Implementation::FieldParse(fields.gain, gain) || gain == 0.0) return FieldFailure{Gain, PromptNumber};
    // Taken from the working record, not from `fields`, since EquationEdit has already stored the
    // equation there.
    const auto& segments = _record.calibration.segments;
    if (segments.empty() || segments.front().second.empty()) return FieldFailure{Equation, ""};

    // Nothing can be refused from here on, so these values change together or not at all.
    _record.id = wiring.id;
    _record.name = name;
    _record.connection = wiring.connection;
    _record.reference = *reference;
    _record.gain = gain;
    _channel = wiring.channel;
    _subChannel = wiring.subChannel;
    return std::nullopt;
}

// Meant to run once per dialog: the original id, device and type are not renewed here, and a new
// form would append a second record.
void CConfigInputDialog::Apply()
{
    Config::Node::CInput record = _record;
    // The type may have changed since the parameter was set, so its unit is fitted to the final
    // type.
    record.parameter = ParameterUnitsChecked(record.implementation, record.parameter);
    Config::Node::CHardware* hardware = HardwareFind(_configuration, record.connection);
    // Thrown before anything in the configuration has changed.
    if (hardware == nullptr) throw std::invalid_argument("ID");
    // Stays null for a new input or when the former device is gone, so there is no old entry to
    // move. Otherwise the table is chosen by the original type: a signal input turned into another
    // type moves from the digital to the analog inputs.
    HAL::Config::CManager::Table* former = nullptr;
    if (_index)
        if (Config::Node::CHardware* formerHardware = HardwareFind(_configuration, _originalConnection))
            former = &InputTable(formerHardware->block, _originalCode);
    Admin::EntryFile(InputTable(hardware->block, record.implementation), record.id, former, _originalId, _channel,
                     _subChannel);

    if (_index) {
        // Other inputs that named the old id follow the new one: after 5 becomes 7, a reference to
        // 5 reads 7. This input's own reference comes from the record stored just below.
        if (record.id != _originalId)
            for (auto& other : _configuration.inputs)
                if (other.reference == _originalId) other.reference = record.id;
        _configuration.inputs[*_index] = record;
    } else {
        _configuration.inputs.push_back(record);
    }
    _record = record;
    // Comes last, so that it works on a configuration that already holds the record and its
    // channel entry.
    Device::SimulatedStartsSet(_configuration);
}

} // namespace Orvik::Quorvane
