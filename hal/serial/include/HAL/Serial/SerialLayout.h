// The 20-byte parameter block of the serial instruments, kept as a memento in
// the hardware block of the configuration document. Little-endian, no
// padding; the double sits at offset 12, so fields go through ByteBlock:
//
//   offset  type  field
//    0      u16   COM port, 0-based (replaced from the profile when applied)
//    2      u16   baud index 0-5: 9600, 4800, 2400, 1200, 600, 300 baud
//    4      u16   reserved
//    6      u16   data bits
//    8      u16   stop bits
//   10      u16   reserved, 0 by default
//   12      f64   last value received
#pragma once

#include <cstddef>
#include <cstdint>

#include "HAL/ByteBlock.h"

namespace Orvik::HAL::Implementation {

namespace Serial {

using Orvik::HAL::Field;

inline constexpr Field<std::uint16_t, 0> ComPort{};
inline constexpr Field<std::uint16_t, 2> BaudIndex{};
inline constexpr Field<std::uint16_t, 4> Reserved4{};
inline constexpr Field<std::uint16_t, 6> DataBits{};
inline constexpr Field<std::uint16_t, 8> StopBits{};
inline constexpr Field<std::uint16_t, 10> Reserved10{};
inline constexpr Field<double, 12> LastValue{};

inline constexpr std::size_t SettingsSize = 20;

// The line settings written when a stored block cannot be used.
inline constexpr std::uint16_t BaudIndexDefault = 1;
inline constexpr std::uint16_t DataBitsDefault = 8;
inline constexpr std::uint16_t StopBitsDefault = 1;

/// The highest baud index a settings file can give.
inline constexpr std::int32_t BaudIndexMaximum = 5;

} // namespace Serial

/// The serial instruments' parameter block (layout above).
using SerialSettings = Orvik::HAL::ByteBlock<Serial::SettingsSize>;

static_assert(sizeof(SerialSettings) == Serial::SettingsSize);
static_assert(Serial::LastValue.offset + sizeof(double) == Serial::SettingsSize);

} // namespace Orvik::HAL::Implementation
