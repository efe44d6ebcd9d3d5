// One message of the data server's wire, kept apart from any socket.
//
//   i32 message id, i32 element count, then per element:
//   u8 type (0-11); types 0-9 an 8-byte field holding the value in its first
//   1, 2, 4 or 8 bytes (unused bytes written as zero); type 10 a counted text
//   (stream/CStringForm.h); type 11 a u32 length and the bytes.
// All integers little-endian, no framing between messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QuorvaneTCPDataServer {

namespace ElementType {
enum Type : std::uint8_t {
    UnsignedChar = 0,
    Char = 1,
    UnsignedShort = 2,
    Short = 3,
    UnsignedInt = 4,
    Int = 5,
    UnsignedLong = 6, // 4 bytes on the wire
    Long = 7,         // 4 bytes on the wire
    Float = 8,
    Double = 9,
    String = 10,
    Buffer = 11,
};
inline constexpr std::uint8_t Last = Buffer;
/// Bytes of the fixed field that a value of types 0-9 occupies.
std::size_t ValueWidth(Type type);
} // namespace ElementType

/// Size of the fixed value field of types 0-9.
inline constexpr std::size_t FieldSize = 8;

struct CElement {
    ElementType::Type type = ElementType::UnsignedInt;
    /// Types 0-9: the value's bits, as many as its width (the rest zero).
    std::uint64_t bits = 0;
    /// Types 10 and 11: the bytes.
    std::string bytes;
};

class CMessage {
public:
    /// Message ids the server knows.
    static constexpr std::int32_t DataId = 0;
    static constexpr std::int32_t WelcomeId = 1;

    explicit CMessage(std::int32_t id = DataId) : _id(id) {}

    std::int32_t IdGet() const { return _id; }
    std::size_t ElementCount() const { return _elements.size(); }
    const CElement& ElementGet(std::size_t index) const { return _elements.at(index); }

    void Add(std::uint32_t value);
    void Add(double value);
    void Add(const std::string& text);
    void Add(const CElement& element) { _elements.push_back(element); }
    /// Replaces element `index` (out_of_range beyond the end).
    void Set(std::size_t index, std::uint32_t value);
    void Set(std::size_t index, double value);

    /// The value of an unsigned int (type 4), double (type 9) or text (10) or
    /// buffer (11) element; invalid_argument "Element type" for another type.
    std::uint32_t UnsignedGet(std::size_t index) const;
    double DoubleGet(std::size_t index) const;
    const std::string& TextGet(std::size_t index) const;

    /// The message's wire form.
    std::string Encode() const;

private:
    std::int32_t _id;
    std::vector<CElement> _elements;
};

} // namespace QuorvaneTCPDataServer
