// Byte blocks shared with vendor libraries and stored in the hardware block
// of the configuration document: fixed-size, little-endian, no padding. Many
// fields sit at offsets their type would not be aligned to, so every field is
// read and written with memcpy at its named offset, never through a struct.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

namespace Orvik::HAL {

static_assert(std::endian::native == std::endian::little, "the byte blocks are stored little-endian");

/// A field of a byte block: its type and offset.
template <class T, std::size_t Offset> struct Field {
    using type = T;
    static constexpr std::size_t offset = Offset;
};

/// `Count` consecutive fields of one type.
template <class T, std::size_t Offset, std::size_t Count> struct ArrayField {
    using type = T;
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t count = Count;
};

/// `Size` bytes with typed access through the fields above; a field that
/// does not fit the block does not compile.
template <std::size_t Size_> class ByteBlock {
public:
    static constexpr std::size_t Size = Size_;

    template <class T, std::size_t O> T Get(Field<T, O>) const
    {
        static_assert(O + sizeof(T) <= Size);
        T value;
        std::memcpy(&value, _bytes.data() + O, sizeof value);
        return value;
    }
    template <class T, std::size_t O> void Set(Field<T, O>, T value)
    {
        static_assert(O + sizeof(T) <= Size);
        std::memcpy(_bytes.data() + O, &value, sizeof value);
    }
    template <class T, std::size_t O, std::size_t N> T Get(ArrayField<T, O, N>, std::size_t index) const
    {
        static_assert(O + N * sizeof(T) <= Size);
        if (index >= N) throw std::out_of_range("byte block index");
        T value;
        std::memcpy(&value, _bytes.data() + O + index * sizeof(T), sizeof value);
        return value;
    }
    template <class T, std::size_t O, std::size_t N> void Set(ArrayField<T, O, N>, std::size_t index, T value)
    {
        static_assert(O + N * sizeof(T) <= Size);
        if (index >= N) throw std::out_of_range("byte block index");
        std::memcpy(_bytes.data() + O + index * sizeof(T), &value, sizeof value);
    }

    /// A stored image of exactly Size bytes into the block; false, the block
    /// untouched, for an image of another size.
    bool ImageRead(std::span<const char> image)
    {
        if (image.size() != Size) return false;
        std::memcpy(_bytes.data(), image.data(), Size);
        return true;
    }
    /// The block as it is stored.
    std::vector<char> ImageGet() const
    {
        const auto* bytes = reinterpret_cast<const char*>(_bytes.data());
        return {bytes, bytes + Size};
    }

    std::uint8_t* data() { return _bytes.data(); }
    const std::uint8_t* data() const { return _bytes.data(); }
    static constexpr std::size_t size() { return Size; }

    bool operator==(const ByteBlock&) const = default;

private:
    std::array<std::uint8_t, Size> _bytes{};
};

} // namespace Orvik::HAL
