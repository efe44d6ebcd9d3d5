// Compiled alone by the test typed_number_quiet, optimised and with warnings
// as errors: the optimiser's inlining of the reader is where GCC's warnings
// showed (-Wrestrict), which a debug build never sees.
#include "text/TypedNumber.h"

#include <cstdint>
#include <string>

std::optional<double> ReadDouble(const std::string& text)
{
    return Orvik::Text::TypedNumberRead<double>(text);
}

std::optional<std::int32_t> ReadInt32(const std::string& text)
{
    return Orvik::Text::TypedNumberRead<std::int32_t>(text);
}

std::optional<std::int64_t> ReadInt64(const std::string& text)
{
    return Orvik::Text::TypedNumberRead<std::int64_t>(text);
}
