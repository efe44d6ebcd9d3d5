#include "Admin/ConfigInputDialog.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "Admin/ConfigTree.h"
#include "Admin/Equation.h"
#include "Admin/Names.h"
#include "HAL/Implementation/FieldText.h"
#include "config/References.h"
#include "io/Unit.h"

namespace Orvik::Quorvane {

namespace {

using Admin::HardwareFind;
using Admin::InputTable;

} // namespace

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
    _record.connection = 0;
    _record.id = 1;
    _record.reference = 0;
    _record.gain = 1.0;
    _record.userVisible = 1;
    _record.calibration = IO::CCalibration(IO::CCalibration::Segments{{0.0, {0.0, 1.0}}});
}

CConfigInputDialog::CConfigInputDialog(Config::CManager& configuration, std::uint16_t id)
    : _configuration(configuration)
{
    const auto [index, hardware] = Admin::PointFind(configuration, configuration.inputs, id);
    _record = configuration.inputs[index];
    _index = index;
    _originalId = _record.id;
    _originalConnection = _record.connection;
    _originalCode = _record.implementation;
    const auto& table = InputTable(hardware->block, _record.implementation);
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
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return entries;
}

CConfigInputDialog::Fields CConfigInputDialog::FieldsGet() const
{
    Fields fields;
    fields.type = _record.implementation;
    fields.id = std::to_string(_record.id);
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
        if (_index && named == _originalId) named = id;
        if (named != 0 && ids.count(named) != 0) references[inputs[i].id] = named;
    }
    if (reference != 0 && ids.count(reference) != 0) references[id] = reference;
    const std::string ring = Config::ReferenceCycleFind(references);
    if (!ring.empty()) return FieldFailure{Reference, ring};
    return std::nullopt;
}

std::optional<FieldFailure> CConfigInputDialog::FieldsCheck(const Fields& fields)
{
    if (fields.type >= 0 && fields.type < InputTypeCount)
        _record.implementation = static_cast<std::int16_t>(fields.type);
    _record.calibration.logarithmic = fields.logarithmic;

    PointWiring wiring;
    if (auto failure = PointWiringRead(_configuration, _configuration.inputs, _index, fields.id, fields.connection,
                                       fields.channel, fields.subChannel, 1, PromptInputId, PromptTaken, wiring))
        return failure;
    // A converter scans only the sub-channels behind its multiplexer: an input
    // on another would never have a reading.
    const Config::Node::CHardware* hardware = HardwareFind(_configuration, wiring.connection);
    const auto kind = static_cast<HAL::IID::Type>(hardware->kind);
    if (const std::uint16_t scanned = HAL::IID::SubchannelsScanned(kind); scanned != 0 && wiring.subChannel >= scanned)
        return FieldFailure{SubChannel, "The " + HardwareTypeName(kind) + " scans sub-channels 0 to " +
                                            std::to_string(scanned - 1) + " only."};
    const std::optional<std::uint16_t> reference = Unsigned16Read(fields.reference);
    if (!reference) return FieldFailure{Reference, PromptUnsigned16};
    if (auto ring = _ReferencesCheck(wiring.id, *reference)) return ring;
    double gain = 0.0;
    // The engine refuses a gain that is zero or not finite.
    if (!HAL::Implementation::FieldParse(fields.gain, gain) || gain == 0.0) return FieldFailure{Gain, PromptNumber};
    const auto& segments = _record.calibration.segments;
    if (segments.empty() || segments.front().second.empty()) return FieldFailure{Equation, ""};

    _record.id = wiring.id;
    _record.connection = wiring.connection;
    _record.reference = *reference;
    _record.gain = gain;
    _channel = wiring.channel;
    _subChannel = wiring.subChannel;
    return std::nullopt;
}

void CConfigInputDialog::Apply()
{
    Config::Node::CInput record = _record;
    record.parameter = ParameterUnitsChecked(record.implementation, record.parameter);
    Config::Node::CHardware* hardware = HardwareFind(_configuration, record.connection);
    if (hardware == nullptr) throw std::invalid_argument("ID");
    HAL::Config::CManager::Table* former = nullptr;
    if (_index)
        if (Config::Node::CHardware* formerHardware = HardwareFind(_configuration, _originalConnection))
            former = &InputTable(formerHardware->block, _originalCode);
    Admin::EntryFile(InputTable(hardware->block, record.implementation), record.id, former, _originalId, _channel,
                     _subChannel);

    if (_index) {
        if (record.id != _originalId)
            for (auto& other : _configuration.inputs)
                if (other.reference == _originalId) other.reference = record.id;
        _configuration.inputs[*_index] = record;
    } else {
        _configuration.inputs.push_back(record);
    }
    _record = record;
}

} // namespace Orvik::Quorvane
