// The logic of the "Configuration::Output Settings" dialog (template 147): an
// output record and the channel of its entry in its device's digital-outputs
// table. OK appends a new record or replaces the edited one, moving its
// entry with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Admin/DialogFields.h"
#include "config/Manager.h"

namespace Orvik::Quorvane {

class CConfigOutputDialog {
public:
    static constexpr char Caption[] = "Configuration::Output Settings";
    static constexpr char PromptTaken[] = "Another output has this id.";

    enum Control : int {
        Connection = PointWiring::ConnectionControl,
        Channel = PointWiring::ChannelControl,
        SubChannel = PointWiring::SubChannelControl,
        Type = 1021,
        Id = PointWiring::IdControl
    };

    struct Fields {
        int type = 0;
        std::string id;
        std::string connection;
        std::string channel;
        std::string subChannel;
    };

    /// The new form: every field 0, type percent.
    explicit CConfigOutputDialog(Config::CManager& configuration);
    /// The edit form of the output `id`: invalid_argument "ID" when no output
    /// or no device of its connection has it.
    CConfigOutputDialog(Config::CManager& configuration, std::uint16_t id);

    /// "Negative Logic" (1), then "Percent" (0).
    static std::vector<TypeEntry> TypeEntriesGet();

    bool IsNew() const { return !_index.has_value(); }
    Fields FieldsGet() const;
    /// Takes the type at once and the other fields when all are accepted;
    /// the first refused field, if any.
    std::optional<FieldFailure> FieldsCheck(const Fields& fields);
    const Config::Node::COutput& RecordGet() const { return _record; }
    /// OK (the fields were accepted): the record and its entry into the
    /// configuration.
    void Apply();

private:
    Config::CManager& _configuration;
    Config::Node::COutput _record;
    std::optional<std::size_t> _index;
    std::uint16_t _originalId = 0;
    std::uint16_t _originalConnection = 0;
    std::uint16_t _channel = 0;
    std::uint16_t _subChannel = 0;
};

} // namespace Orvik::Quorvane
