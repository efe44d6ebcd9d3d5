/*
 * Moves an output point's four fields to and from their fixed ten-byte stored form, writing and
 * reading them in the same order.
 */
#include "config/Output.h"

#include "stream/Binary.h"

namespace Orvik::Config::Node {

unsigned COutput::Write(std::ostream& stream) const
{
    unsigned moved = Stream::WriteBinary(stream, implementation);
    moved += Stream::WriteBinary(stream, connection);
    moved += Stream::WriteBinary(stream, id);
    moved += Stream::WriteBinary(stream, reserved);
    return moved;
}

unsigned COutput::Read(std::istream& stream)
{
    // Filled apart from this object, so an exception part-way through leaves the fields as they
    // were and not half replaced.
    COutput fresh;
    unsigned moved = Stream::ReadBinary(stream, fresh.implementation);
    moved += Stream::ReadBinary(stream, fresh.connection);
    moved += Stream::ReadBinary(stream, fresh.id);
    moved += Stream::ReadBinary(stream, fresh.reserved);
    *this = fresh;
    return moved;
}

bool COutput::operator==(const COutput& other) const
{
    return implementation == other.implementation && connection == other.connection && id == other.id &&
           reserved == other.reserved;
}

} // namespace Orvik::Config::Node
