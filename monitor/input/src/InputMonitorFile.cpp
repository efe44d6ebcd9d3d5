/*
 * Saves and loads the input monitor's configuration as a binary sequence of fields without tags.
 * Write and Read must therefore keep the same field order and widths. Read checks the stream as it
 * goes and reports truncated data as an xstl::io_error.
 */
#include "Input/InputMonitorFile.h"

#include "stream/Binary.h"
#include "stream/CStringForm.h"
#include "stream/Limits.h"
#include "stream/QuietGuard.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane::Input {

namespace {

[[noreturn]] void EndsEarly()
{
    throw xstl::io_error("Input monitor file: the data ends early");
}

void Require(std::istream& stream)
{
    if (!stream) EndsEarly();
}

/// A counted field: a length beyond the data is the file ending early.
template <class Field> void CountedRead(std::istream& stream, Field& field, unsigned (*read)(Field&, std::istream&))
{
    try {
        read(field, stream);
    } catch (const xstl::io_error&) {
        EndsEarly();
    }
    Require(stream);
}

} // namespace

void InputMonitorFile::Write(std::ostream& stream) const
{
    Stream::WriteCString(configurationPath, stream);
    Stream::WriteBlock(barLayout, stream);
    Stream::WriteBinary(stream, static_cast<std::uint32_t>(ids.size()));
    for (const std::uint16_t id : ids)
        Stream::WriteBinary(stream, id);
    Stream::WriteBinary(stream, columnWidth);
    const ChartSettings::Bytes bytes = settings.BytesGet();
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Stream::WriteBinary(stream, panelPlacement);
    Stream::WriteBinary(stream, displayUnit);
}

// Fills a temporary object and moves it into place last, so a failed read leaves this object
// unchanged.
void InputMonitorFile::Read(std::istream& stream)
{
    const Stream::CQuietGuard quiet(stream); // every field is checked here
    InputMonitorFile read;
    CountedRead(stream, read.configurationPath, &Stream::ReadCString);
    CountedRead(stream, read.barLayout, &Stream::ReadBlock);
    std::uint32_t count = 0;
    Stream::ReadBinary(stream, count);
    Require(stream);
    const std::uint64_t left = Stream::BytesLeft(stream);
    // Each id takes two bytes, so a count of 100 needs at least 200 left. The product is formed in
    // 64 bits, because 0x80000000 * 2 would wrap to 0 in 32. With an unknown size, the check
    // inside the loop stops at the first missing id.
    if (left != Stream::UnknownSize && std::uint64_t{count} * 2 > left)
        throw xstl::io_error("Input monitor file: more inputs than the data holds");
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t id = 0;
        Stream::ReadBinary(stream, id);
        Require(stream);
        read.ids.push_back(id);
    }
    Stream::ReadBinary(stream, read.columnWidth);
    ChartSettings::Bytes bytes{};
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also covers columnWidth, since a stream that has failed stays failed through the later
    // reads.
    Require(stream);
    read.settings = ChartSettings::FromBytes(bytes);
    Stream::ReadBinary(stream, read.panelPlacement);
    Stream::ReadBinary(stream, read.displayUnit);
    Require(stream);
    *this = std::move(read);
}

} // namespace Orvik::Quorvane::Input
