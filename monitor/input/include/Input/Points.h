// The id and alias of an I/O point, read through their properties.
#pragma once

#include <string>

#include "io/AIO.h"

namespace Orvik::Quorvane::Input {

inline unsigned short IdOf(const IO::AIO& point)
{
    return static_cast<const tessel::Property::id<IO::AIO, unsigned short>&>(point).get();
}

inline std::string AliasOf(const IO::AIO& point)
{
    return static_cast<const tessel::Property::alias<IO::AIO>&>(point).get();
}

inline void AliasSet(IO::AIO& point, const std::string& alias)
{
    static_cast<tessel::Property::alias<IO::AIO>&>(point).set(alias);
}

} // namespace Orvik::Quorvane::Input
