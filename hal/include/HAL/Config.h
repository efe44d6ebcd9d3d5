// The configuration block of one hardware device, as it travels inside a
// hardware record of the configuration document and into a device's
// Configure. Stored form (little-endian, no padding; L text length, B image
// length, E entry size 14, or 22 when extended):
//   u16 id, u32 L, L text bytes,
//   four tables (analog in, analog out, digital in, digital out), each
//     u32 count and count entries of: u16 key, u16 channel, u16 subchannel,
//     f64 value [, f64 secondValue when extended],
//   u32 B, B parameter image bytes.
// Total 26 + L + B + E * (n1 + n2 + n3 + n4).
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace Orvik::HAL::Config {

/// One channel descriptor; value and secondValue mean what the device model says.
struct AD201ProbeDescriptor {
    std::uint16_t channel = 0;
    std::uint16_t subchannel = 0;
    double value = 0.0;
    double secondValue = 0.0;
};

class CManager {
public:
    /// Descriptors keyed by channel key, in ascending key order.
    using Table = std::map<std::uint16_t, AD201ProbeDescriptor>;

    static constexpr unsigned EntrySize = 14;
    static constexpr unsigned ExtendedEntrySize = 22;
    /// The block with empty text, tables and image.
    static constexpr unsigned EmptySize = 26;

    explicit CManager(std::uint16_t id = 0) : id(id) {}

    /// Writes the block; returns the bytes written (SizeGet()). Stream
    /// failures become io_error.
    unsigned Write(std::ostream& stream) const;
    /// Stores `extended`, then reads a block written with that flag; returns
    /// the bytes read. Entries are merged into the tables (a repeated key keeps
    /// the later entry). Stream failures and counts or lengths beyond the bytes
    /// left become io_error; what was read before a failure stays.
    unsigned Read(std::istream& stream, bool extended);
    /// The bytes Write produces now, by this block's own extended flag.
    unsigned SizeGet() const;

    /// Same id and, pairwise in key order, same keys, channels, subchannels and
    /// values; secondValue, extended, the image and the text are not compared.
    bool operator==(const CManager& other) const;

    std::uint16_t id = 0;
    Table analogInputs;
    Table analogOutputs;
    Table digitalInputs;
    Table digitalOutputs;
    /// The descriptors carry secondValue in the stream.
    bool extended = false;
    /// The device model's parameter image, opaque to the block.
    std::vector<char> parameters;
    /// Free text carried with the block.
    std::string text;

private:
    unsigned _EntryWrite(std::ostream& stream, const Table& table) const;
    unsigned _EntryRead(std::istream& stream, Table& table);
};

} // namespace Orvik::HAL::Config
