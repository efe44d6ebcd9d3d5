// The logic of the "Configuration::Input Settings" dialog (template 148): an
// input record with its name and conversion equation, and the channel of its
// descriptor entry. A new form starts from a linear identity on a free id and
// a free channel of the first device; an edit form copies the record of an
// id. The device is checked for what the type reads, the reference for what
// the type does with it: a thermocouple has no reading without its cold
// junction, so its form is not accepted without one. OK writes the record and
// its entry into the configuration: a new record is appended, an edited one
// replaces itself, its entry moves with it and references to its old id
// follow the new one; the channels of a device that simulates get starts at
// which their inputs read plausible values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Admin/DialogFields.h"
#include "config/Manager.h"

namespace Orvik::Quorvane {

class CConfigInputDialog {
public:
    static constexpr char Caption[] = "Configuration::Input Settings";
    static constexpr char PromptTaken[] = "Another input has this id.";
    static constexpr char PromptNameTaken[] = "Another input has this name.";
    static constexpr char PromptNoInput[] = "No input has this id.";

    enum Control : int {
        Logarithmic = 1014,
        Reference = 1015,
        Gain = 1016,
        Equation = 1017,
        Connection = PointWiring::ConnectionControl,
        Channel = PointWiring::ChannelControl,
        SubChannel = PointWiring::SubChannelControl,
        Type = 1021,
        Id = PointWiring::IdControl,
        Formula = 1023,
        Name = 1024
    };

    struct Fields {
        int type = 0;
        std::string id;
        /// Empty: the input goes by NameShownGet's name.
        std::string name;
        std::string connection;
        std::string channel;
        std::string subChannel;
        std::string reference;
        std::string gain;
        bool logarithmic = false;
    };

    /// The new form.
    explicit CConfigInputDialog(Config::CManager& configuration);
    /// The edit form of the input `id`: invalid_argument "ID" when no input
    /// or no device of its connection has it. A missing descriptor entry
    /// reads as channel 0; OK creates it.
    CConfigInputDialog(Config::CManager& configuration, std::uint16_t id);

    /// Every input type, sorted by text.
    static std::vector<TypeEntry> TypeEntriesGet();
    /// The inputs that can be the reference of an input of the type, as
    /// (id, "id  name (type)") in id order; none for a type that uses no
    /// reference.
    std::vector<TypeEntry> ReferenceCandidatesGet(int type) const;
    /// What the Reference field means for the type, and which input the
    /// reference names; empty for a type that uses no reference.
    std::string ReferenceHintGet(int type, const std::string& reference) const;
    /// The name an input of the id goes by while its Name field is empty.
    std::string NameShownGet(const std::string& id) const;

    bool IsNew() const { return !_index.has_value(); }
    Fields FieldsGet() const;
    /// The equation box's text when the dialog opens.
    std::string EquationGet() const;
    /// The user changed the equation: one segment at 0.0 with its numbers,
    /// or none when it holds no number.
    void EquationEdit(std::string_view text);
    /// The formula box's text.
    std::string FormulaGet() const;

    /// Takes the type and the logarithmic flag at once and the other fields
    /// when all are accepted; the first refused field, if any.
    std::optional<FieldFailure> FieldsCheck(const Fields& fields);
    const Config::Node::CInput& RecordGet() const { return _record; }
    /// OK (the fields were accepted): the record and its descriptor entry
    /// into the configuration.
    void Apply();

private:
    /// Whether the device delivers what the record's type converts; if not,
    /// which device types can and which of the configuration's devices are
    /// such.
    std::optional<FieldFailure> _DeviceCheck(const Config::Node::CHardware& hardware) const;
    std::optional<FieldFailure> _ReferencesCheck(std::uint16_t id, std::uint16_t reference) const;
    /// The reference for what the record's type does with it: a thermocouple
    /// needs one; a reference names an input of a type that can serve.
    std::optional<FieldFailure> _ReferenceRoleCheck(std::uint16_t reference) const;

    Config::CManager& _configuration;
    Config::Node::CInput _record;
    /// The edited record's place; none for a new one.
    std::optional<std::size_t> _index;
    std::uint16_t _originalId = 0;
    std::uint16_t _originalConnection = 0;
    int _originalCode = 0;
    std::uint16_t _channel = 0;
    std::uint16_t _subChannel = 0;
};

/// The default units of an input code whose parameter holds its units (6
/// percent, 24 serial input, 26 serial input resistor) when the parameter is
/// no unit of that type; other codes keep their parameter.
std::uint32_t ParameterUnitsChecked(int code, std::uint32_t parameter);

} // namespace Orvik::Quorvane
