#include "Admin/ConfigOutputDialog.h"

#include <algorithm>
#include <stdexcept>

#include "Admin/ConfigTree.h"
#include "Admin/Names.h"

namespace Orvik::Quorvane {

using Admin::HardwareFind;

CConfigOutputDialog::CConfigOutputDialog(Config::CManager& configuration) : _configuration(configuration) {}

CConfigOutputDialog::CConfigOutputDialog(Config::CManager& configuration, std::uint16_t id)
    : _configuration(configuration)
{
    const auto found = std::find_if(configuration.outputs.begin(), configuration.outputs.end(),
                                    [id](const auto& output) { return output.id == id; });
    if (found == configuration.outputs.end()) throw std::invalid_argument("ID");
    const Config::Node::CHardware* hardware = HardwareFind(configuration, found->connection);
    if (hardware == nullptr) throw std::invalid_argument("ID");
    _record = *found;
    _index = static_cast<std::size_t>(found - configuration.outputs.begin());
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
    const std::optional<std::uint16_t> id = Unsigned16Read(fields.id);
    if (!id) return FieldFailure{Id, PromptUnsigned16};
    for (std::size_t i = 0; i < _configuration.outputs.size(); ++i)
        if (i != _index && _configuration.outputs[i].id == *id) return FieldFailure{Id, PromptTaken};
    const std::optional<std::uint16_t> connection = Unsigned16Read(fields.connection);
    if (!connection) return FieldFailure{Connection, PromptUnsigned16};
    if (HardwareFind(_configuration, *connection) == nullptr) return FieldFailure{Connection, PromptNoDevice};
    const std::optional<std::uint16_t> channel = Unsigned16Read(fields.channel);
    if (!channel) return FieldFailure{Channel, PromptUnsigned16};
    const std::optional<std::uint16_t> subChannel = Unsigned16Read(fields.subChannel);
    if (!subChannel) return FieldFailure{SubChannel, PromptUnsigned16};
    _record.id = *id;
    _record.connection = *connection;
    _channel = *channel;
    _subChannel = *subChannel;
    return std::nullopt;
}

void CConfigOutputDialog::Apply()
{
    Config::Node::CHardware* hardware = HardwareFind(_configuration, _record.connection);
    if (hardware == nullptr) throw std::invalid_argument("ID");
    HAL::Config::CManager::Table* former = nullptr;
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
