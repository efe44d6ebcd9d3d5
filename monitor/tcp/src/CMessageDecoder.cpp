#include "Tcp/CMessageDecoder.h"

#include <istream>
#include <streambuf>
#include <utility>

#include "stream/Binary.h"
#include "stream/CStringForm.h"

namespace QuorvaneTCPDataServer {

namespace {

// Reads the bytes held so far in place.
class ViewBuffer : public std::streambuf {
public:
    ViewBuffer(const char* begin, const char* end)
    {
        char* first = const_cast<char*>(begin);
        setg(first, first, const_cast<char*>(end));
    }
};

// Header: id and count.
constexpr std::size_t HeaderSize = 8;
// The smallest element: a type and an empty text's 1-byte length.
constexpr std::size_t SmallestElement = 2;

} // namespace

CMessageDecoder::Result CMessageDecoder::Next(CMessage& message)
{
    for (;;) {
        if (_malformed) return Result::Malformed;
        if (_header && _message.ElementCount() == static_cast<std::size_t>(_count)) {
            message = std::move(_message);
            // Dropped at the next feed: a read full of small requests is not
            // moved down once per request.
            _start += _offset;
            _offset = 0;
            _header = false;
            _count = 0;
            _message = CMessage();
            return Result::Message;
        }
        if (!Step()) return _malformed ? Result::Malformed : Result::NeedMore;
    }
}

bool CMessageDecoder::Step()
{
    using namespace Orvik::Stream;
    const char* begin = _pending.data() + _start + _offset;
    ViewBuffer view(begin, _pending.data() + _pending.size());
    std::istream in(&view);
    const std::size_t available = _pending.size() - _start - _offset;
    // A piece of `size` bytes at the current offset: refused when it reaches
    // past the limit, awaited while its bytes have not all come.
    const auto fits = [&](std::uint64_t size) {
        if (_offset + size > _limit) _malformed = true;
        return !_malformed && available >= size;
    };

    if (!_header) {
        if (!fits(HeaderSize)) return false;
        std::int32_t id = 0;
        ReadBinary(in, id);
        ReadBinary(in, _count);
        if (_count < 0 || HeaderSize + static_cast<std::uint64_t>(_count) * SmallestElement > _limit) {
            _malformed = true;
            return false;
        }
        _message = CMessage(id);
        _header = true;
        _offset += HeaderSize;
        return true;
    }

    if (!fits(1)) return false;
    std::uint8_t type = 0;
    ReadBinary(in, type);
    if (type > ElementType::Last) {
        _malformed = true;
        return false;
    }
    CElement element;
    element.type = static_cast<ElementType::Type>(type);
    std::uint64_t size = 1;
    if (type == ElementType::String || type == ElementType::Buffer) {
        std::uint32_t length = 0;
        if (type == ElementType::String) {
            size += ReadCStringLength(in, length);
        } else {
            ReadBinary(in, length);
            size += 4;
        }
        if (!in) {
            fits(size); // the prefix itself may reach past the limit
            return false;
        }
        if (!fits(size + length)) return false;
        element.bytes.assign(begin + size, length);
        size += length;
    } else {
        if (!fits(1 + FieldSize)) return false;
        std::uint64_t bits = 0;
        ReadBinary(in, bits);
        const std::size_t width = ElementType::ValueWidth(element.type);
        element.bits = width == FieldSize ? bits : bits & ((std::uint64_t{1} << (8 * width)) - 1);
        size += FieldSize;
    }
    _message.Add(element);
    _offset += size;
    return true;
}

} // namespace QuorvaneTCPDataServer
