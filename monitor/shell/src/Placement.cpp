/*
 * Saves a window placement to a binary stream as a fixed run of integers, reads it back, and tells
 * whether it still falls within a given area.
 */
#include "Shell/Placement.h"

#include <QRect>

#include "stream/Binary.h"

namespace Orvik::Quorvane {

namespace {

bool Inside(const QRect& area, std::int32_t x, std::int32_t y)
{
    // Adds the width because QRect::right() is left + width - 1: with left 0 and width 100, x 99
    // is inside and 100 is not.
    return x >= area.left() && y >= area.top() && x < area.left() + area.width() && y < area.top() + area.height();
}

} // namespace

unsigned Placement::Write(std::ostream& stream) const
{
    unsigned bytes = 0;
    for (std::int32_t value : {length, flags, show, minX, minY, maxX, maxY, left, top, right, bottom})
        bytes += Stream::WriteBinary(stream, value);
    return bytes;
}

// The fields must stay in the order Write uses; the stream carries no names to match them by.
unsigned Placement::Read(std::istream& stream)
{
    unsigned bytes = 0;
    for (std::int32_t* value : {&length, &flags, &show, &minX, &minY, &maxX, &maxY, &left, &top, &right, &bottom})
        bytes += Stream::ReadBinary(stream, *value);
    return bytes;
}

// One of these two opposite corners inside the area is enough.
bool Placement::Applies(const QRect& area) const
{
    return Inside(area, right, bottom) || Inside(area, left, top);
}

} // namespace Orvik::Quorvane
