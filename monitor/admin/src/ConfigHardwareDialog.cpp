/*
 * Backs the form that adds a device: it proposes a free id, checks the entered id and type, and
 * appends the record to the configuration; Apply checks nothing itself, so FieldsCheck must have
 * accepted the fields first.
 */
#include "Admin/ConfigHardwareDialog.h"

#include "Admin/ConfigTree.h"
#include "Admin/Names.h"

namespace Orvik::Quorvane {

CConfigHardwareDialog::CConfigHardwareDialog(Config::CManager& configuration) : _configuration(configuration)
{
    _record.kind = 0;
    // With ids 0, 1 and 3 in use this proposes 2.
    _record.block.id = FreeIdGet(_configuration.hardware, 0, [](const auto& hardware) { return hardware.block.id; });
}

std::vector<TypeEntry> CConfigHardwareDialog::TypeEntriesGet()
{
    std::vector<TypeEntry> entries;
    for (int code = 0; code < HardwareTypeCount; ++code)
        entries.emplace_back(code, HardwareTypeName(code));
    return entries;
}

CConfigHardwareDialog::Fields CConfigHardwareDialog::FieldsGet() const
{
    return {std::to_string(_record.block.id), _record.kind};
}

std::optional<FieldFailure> CConfigHardwareDialog::FieldsCheck(const Fields& fields)
{
    const std::optional<std::uint16_t> id = Unsigned16Read(fields.id);
    if (!id) return FieldFailure{Id, PromptUnsigned16};
    // No record is exempt from this test, since the form only adds devices.
    if (Admin::HardwareFind(_configuration, *id) != nullptr) return FieldFailure{Id, PromptTaken};
    if (fields.type < 0 || fields.type >= HardwareTypeCount) return FieldFailure{Type, ""};
    // Reached only when both fields passed, so a refusal leaves the record as it was.
    _record.block.id = *id;
    _record.kind = static_cast<std::uint16_t>(fields.type);
    return std::nullopt;
}

void CConfigHardwareDialog::Apply()
{
    _configuration.hardware.push_back(_record);
}

} // namespace Orvik::Quorvane
