// The logic of the "Configuration::Hardware Settings" dialog (template 146):
// a new device's type and id. The id is proposed free when the dialog opens;
// a taken or malformed id keeps OK disabled. OK appends the record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Admin/DialogFields.h"
#include "config/Manager.h"

namespace Orvik::Quorvane {

class CConfigHardwareDialog {
public:
    static constexpr char Caption[] = "Configuration::Hardware Settings";
    static constexpr char PromptTaken[] = "Another device has this id.";

    enum Control : int { Id = 1022, Type = 1024 };

    struct Fields {
        std::string id;
        int type = 0;
    };

    explicit CConfigHardwareDialog(Config::CManager& configuration);

    /// Every device type in code order.
    static std::vector<TypeEntry> TypeEntriesGet();

    /// Type 0 and the first id from 0 up that no device has.
    Fields FieldsGet() const;
    /// Takes the fields into the working record; the refused field, if any.
    std::optional<FieldFailure> FieldsCheck(const Fields& fields);
    const Config::Node::CHardware& RecordGet() const { return _record; }
    /// OK: appends the working record (the fields were accepted).
    void Apply();

private:
    Config::CManager& _configuration;
    Config::Node::CHardware _record;
};

} // namespace Orvik::Quorvane
