// The id and alias of an input, as the alarms name it.
#pragma once

#include <cstdint>
#include <string>

#include "io/AIO.h"

namespace Orvik::Quorvane {

inline std::uint16_t AlarmInputId(const IO::AIO& input)
{
    return static_cast<const tessel::Property::id<IO::AIO, unsigned short>&>(input).get();
}

inline std::string AlarmInputAlias(const IO::AIO& input)
{
    return static_cast<const tessel::Property::alias<IO::AIO>&>(input).get();
}

} // namespace Orvik::Quorvane
