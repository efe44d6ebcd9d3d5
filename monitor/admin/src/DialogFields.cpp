/*
 * Reads form text as a whole number from low to 65535; unreadable or out-of-range text gives no
 * value.
 */
#include "Admin/DialogFields.h"

#include "HAL/Implementation/FieldText.h"

namespace Orvik::Quorvane {

std::optional<std::uint16_t> Unsigned16Read(std::string_view text, std::uint16_t low)
{
    std::int64_t value = 0;
    if (!HAL::Implementation::FieldParse(text, value) || value < low || value > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

} // namespace Orvik::Quorvane
