/*
 * Holds the values behind a form that makes or edits one output. FieldsGet gives them as text,
 * FieldsCheck reads the text back, and Apply writes the record and its digital output entry into
 * the configuration. Apply uses what the last FieldsCheck stored, so an accepted check has to come
 * before it.
 */
#include "Admin/ConfigOutputDialog.h"

#include <stdexcept>

#include "Admin/ConfigTree.h"
#include "Admin/Names.h"

namespace Orvik::Quorvane {

using Admin::HardwareFind;

CConfigOutputDialog::CConfigOutputDialog(Config::CManager& configuration) : _configuration(configuration) {}

CConfigOutputDialog::CConfigOutputDialog(Config::CManager& configuration, std::uint16_t id)
    : _configuration(configuration)
{
    const auto [index, hardware] = Admin::PointFind(configuration, configuration.outputs, id);
    _record = configuration.outputs[index];
    _index = index;
    // The id and connection from before the edit are kept because Apply must find the old entry
    // after _record has changed.
    _originalId = _record.id;
    _originalConnection = _record.connection;
    if (const auto entry = hardware->block.digitalOutputs.find(id); entry != hardware->block.digitalOutputs.end()) {
        _channel = entry->second.channel;
        _subChannel = entry->second.subchannel;
    }
}

std::vector<TypeEntry> CConfigOutputDialog::TypeEntriesGet()
{
    return {{1, OutputImplementationName(1)}, {0, OutputImplementationName(0)}};
}

CConfigOutputDialog::Fields CConfigOutputDialog::FieldsGet() const
{
    return {_record.implementation, std::to_string(_record.id), std::to_string(_record.connection),
            std::to_string(_channel), std::to_string(_subChannel)};
}

std::optional<FieldFailure> CConfigOutputDialog::FieldsCheck(const Fields& fields)
{
    if (fields.type == 0 || fields.type == 1) _record.implementation = static_cast<std::uint16_t>(fields.type);
    PointWiring wiring;
    // The low bound of 0 makes output id 0 valid. The members below are set only once the whole
    // wiring has been read.
    if (auto failure = PointWiringRead(_configuration, _configuration.outputs, _index, fields.id, fields.connection,
                                       fields.channel, fields.subChannel, 0, PromptUnsigned16, PromptTaken, wiring))
        return failure;
    _record.id = wiring.id;
    _record.connection = wiring.connection;
    _channel = wiring.channel;
    _subChannel = wiring.subChannel;
    return std::nullopt;
}

void CConfigOutputDialog::Apply()
{
    // The device is looked up before anything is written, so the throw leaves the configuration as
    // it was.
    Config::Node::CHardware* hardware = HardwareFind(_configuration, _record.connection);
    if (hardware == nullptr) throw std::invalid_argument("ID");
    HAL::Config::CManager::Table* former = nullptr;
    // Only an edit has a former table; for a new output former stays null and no old entry is
    // carried over.
    if (_index)
        if (Config::Node::CHardware* formerHardware = HardwareFind(_configuration, _originalConnection))
            former = &formerHardware->block.digitalOutputs;
    Admin::EntryFile(hardware->block.digitalOutputs, _record.id, former, _originalId, _channel, _subChannel);
    if (_index)
        _configuration.outputs[*_index] = _record;
    else
        _configuration.outputs.push_back(_record);
}

} // namespace Orvik::Quorvane
