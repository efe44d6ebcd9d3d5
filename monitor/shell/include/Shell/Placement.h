// The window placement that begins every document file: eleven little-endian
// 32-bit integers, 44 bytes: length (44), flags (0), show command (1 normal,
// 2 minimised, 3 maximised), minimised and maximised position (-1 each), the
// normal rectangle (left, top, right, bottom) in the MDI area's coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>

class QRect;

namespace Orvik::Quorvane {

struct Placement {
    static constexpr std::int32_t Size = 44;
    enum Show : std::int32_t { Normal = 1, Minimised = 2, Maximised = 3 };

    std::int32_t length = Size;
    std::int32_t flags = 0;
    std::int32_t show = Normal;
    std::int32_t minX = -1, minY = -1;
    std::int32_t maxX = -1, maxY = -1;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;

    bool operator==(const Placement&) const = default;

    /// Writes the 44 bytes; returns the bytes written.
    unsigned Write(std::ostream& stream) const;
    /// Reads 44 bytes as they are.
    unsigned Read(std::istream& stream);

    /// Whether the restore rule applies the placement in an area of this
    /// size: the normal rectangle's bottom-right corner, or else its
    /// top-left corner, lies inside (right and bottom edges excluded).
    bool Applies(const QRect& area) const;
};

} // namespace Orvik::Quorvane
