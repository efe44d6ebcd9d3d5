/*
 * Validates the typed offset and stores it, returning the range message and keeping the old value
 * if it is refused.
 */
#include "Input/OffsetDialog.h"

#include "Input/DialogText.h"

namespace Orvik::Quorvane::Input {

std::optional<std::string> COffsetDialog::Ok(const std::string& text)
{
    const auto value = IntegerParse(text, Least, Most);
    if (!value) return IntegerRangeText(Least, Most);
    _coefficient = *value;
    return std::nullopt;
}

} // namespace Orvik::Quorvane::Input
