/*
 * Writes a device's configuration block to a binary stream, reads it back and compares two blocks.
 * Write and Read handle the same fields in the same order and pass each of the four channel tables
 * through one shared entry routine. Whether entries carry a second value is not stored in the
 * stream, so the caller of Read has to know it. Stream failures leave both as xstl::io_error.
 */
#include "HAL/Config.h"

#include <ios>
#include <limits>

#include "stream/Binary.h"
#include "stream/ExceptionGuard.h"
#include "stream/Limits.h"
#include "xstl/exceptions.h"

namespace Orvik::HAL::Config {

namespace {

bool SameEntries(const CManager::Table& a, const CManager::Table& b)
{
    // Equal sizes let the loop test only one iterator for the end. The walk in step needs both
    // tables to iterate in the same key order.
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || i->second.channel != j->second.channel ||
            i->second.subchannel != j->second.subchannel || i->second.value != j->second.value)
            return false;
    }
    return true;
}

} // namespace

unsigned CManager::Write(std::ostream& stream) const
{
    try {
        Stream::CExceptionGuard guard(stream);
        unsigned moved = Stream::WriteBinary(stream, id);
        moved += Stream::WriteString(text, stream);
        moved += _EntryWrite(stream, analogInputs);
        moved += _EntryWrite(stream, analogOutputs);
        moved += _EntryWrite(stream, digitalInputs);
        // A change to the order or set of fields here has to be made in Read as well, as no tags
        // mark them.
        moved += _EntryWrite(stream, digitalOutputs);
        moved += Stream::WriteBlock(parameters, stream);
        return moved;
    } catch (const std::ios_base::failure& e) {
        throw xstl::io_error(e.what());
    }
}

unsigned CManager::Read(std::istream& stream, bool extended)
{
    // Must be set before the tables are read, because _EntryRead takes the entry layout from it.
    this->extended = extended;
    try {
        Stream::CExceptionGuard guard(stream);
        unsigned moved = Stream::ReadBinary(stream, id);
        moved += Stream::ReadString(text, stream);
        moved += _EntryRead(stream, analogInputs);
        moved += _EntryRead(stream, analogOutputs);
        moved += _EntryRead(stream, digitalInputs);
        moved += _EntryRead(stream, digitalOutputs);
        moved += Stream::ReadBlock(parameters, stream);
        return moved;
    } catch (const std::ios_base::failure& e) {
        throw xstl::io_error(e.what());
    }
}

unsigned CManager::SizeGet() const
{
    const std::size_t entries =
        analogInputs.size() + analogOutputs.size() + digitalInputs.size() + digitalOutputs.size();
    // EmptySize stands for all that does not grow with the content. Two analog inputs and one
    // digital output, for instance, add three times the entry size.
    return static_cast<unsigned>(EmptySize + text.size() + parameters.size() +
                                 (extended ? ExtendedEntrySize : EntrySize) * entries);
}

bool CManager::operator==(const CManager& other) const
{
    // Text, parameters and second values take no part, so blocks that differ only there compare
    // equal.
    return id == other.id && SameEntries(analogInputs, other.analogInputs) &&
           SameEntries(analogOutputs, other.analogOutputs) && SameEntries(digitalInputs, other.digitalInputs) &&
           SameEntries(digitalOutputs, other.digitalOutputs);
}

unsigned CManager::_EntryWrite(std::ostream& stream, const Table& table) const
{
    // The count is stored in 32 bits, and the cast below would cut off a larger one.
    if (table.size() > std::numeric_limits<std::uint32_t>::max()) throw xstl::io_error("Stream: table too large");
    unsigned moved = Stream::WriteBinary(stream, static_cast<std::uint32_t>(table.size()));
    for (const auto& [key, entry] : table) {
        moved += Stream::WriteBinary(stream, key);
        moved += Stream::WriteBinary(stream, entry.channel);
        moved += Stream::WriteBinary(stream, entry.subchannel);
        moved += Stream::WriteBinary(stream, entry.value);
        if (extended) moved += Stream::WriteBinary(stream, entry.secondValue);
    }
    return moved;
}

unsigned CManager::_EntryRead(std::istream& stream, Table& table)
{
    // Both size constants have to match what one pass of the loop reads: key, channel, subchannel,
    // value and, if extended, the second value.
    const unsigned entrySize = extended ? ExtendedEntrySize : EntrySize;
    std::uint32_t count = 0;
    unsigned moved = Stream::ReadBinary(stream, count);
    // Checks the announced count against the stream before the loop, so a damaged count is not
    // simply followed entry by entry.
    Stream::RequireBytes(stream, count, entrySize);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t key = 0;
        AD201ProbeDescriptor entry;
        moved += Stream::ReadBinary(stream, key);
        moved += Stream::ReadBinary(stream, entry.channel);
        moved += Stream::ReadBinary(stream, entry.subchannel);
        moved += Stream::ReadBinary(stream, entry.value);
        if (extended) moved += Stream::ReadBinary(stream, entry.secondValue);
        // If a key occurs twice in the stream, the later entry wins.
        table[key] = entry;
    }
    return moved;
}

} // namespace Orvik::HAL::Config
