#include "config/Hardware.h"

#include "stream/Binary.h"
#include "xstl/exceptions.h"

namespace Orvik::Config::Node {

namespace {

constexpr std::uint16_t ExtendedMark = 10;

} // namespace

unsigned CHardware::Write(std::ostream& stream) const
{
    // A kind of 10 or more would read back as another kind or flag.
    if (kind >= ExtendedMark) throw xstl::io_error("Hardware record: kind out of range");
    const unsigned moved =
        Stream::WriteBinary(stream, static_cast<std::uint16_t>(kind + (extended ? ExtendedMark : 0)));
    if (block.extended == extended) return moved + block.Write(stream);
    // The record's flag is the one readers see in the kind field.
    HAL::Config::CManager aligned(block);
    aligned.extended = extended;
    return moved + aligned.Write(stream);
}

unsigned CHardware::Read(std::istream& stream)
{
    std::uint16_t stored = 0;
    unsigned moved = Stream::ReadBinary(stream, stored);
    const bool storedExtended = stored / ExtendedMark == 1;
    HAL::Config::CManager fresh;
    moved += fresh.Read(stream, storedExtended);
    kind = static_cast<std::uint16_t>(stored % ExtendedMark);
    extended = storedExtended;
    block = std::move(fresh);
    return moved;
}

unsigned CHardware::SizeGet() const
{
    if (block.extended == extended) return 2 + block.SizeGet();
    HAL::Config::CManager aligned(block);
    aligned.extended = extended;
    return 2 + aligned.SizeGet();
}

bool CHardware::operator==(const CHardware& other) const
{
    return kind == other.kind && block == other.block;
}

} // namespace Orvik::Config::Node
