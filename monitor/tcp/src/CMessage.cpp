/*
 * Builds a message as a list of typed elements and turns it into the bytes sent to clients. A
 * number sits in an element's 64-bit `bits`, a text in its `bytes`, and `type` tells which one
 * counts; the getters check it before reading. Encode writes the id, the element count and then
 * the elements, each behind its type byte. CMessageDecoder::Step reads that same layout back, so
 * the two must change together.
 */
#include "Tcp/CMessage.h"

#include <bit>
#include <sstream>
#include <stdexcept>

#include "stream/Binary.h"
#include "stream/CStringForm.h"

namespace QuorvaneTCPDataServer {

// Long counts as 4 bytes whatever the platform's own long is. Texts, buffers and unlisted types
// give 0, from which Encode would make an all-zero mask.
std::size_t ElementType::ValueWidth(Type type)
{
    switch (type) {
    case UnsignedChar:
    case Char:
        return 1;
    case UnsignedShort:
    case Short:
        return 2;
    case UnsignedInt:
    case Int:
    case UnsignedLong:
    case Long:
    case Float:
        return 4;
    case Double:
        return 8;
    default:
        return 0;
    }
}

void CMessage::Add(std::uint32_t value)
{
    CElement element;
    element.type = ElementType::UnsignedInt;
    element.bits = value;
    _elements.push_back(std::move(element));
}

void CMessage::Add(double value)
{
    CElement element;
    element.type = ElementType::Double;
    element.bits = std::bit_cast<std::uint64_t>(value);
    _elements.push_back(std::move(element));
}

void CMessage::Add(const std::string& text)
{
    CElement element;
    element.type = ElementType::String;
    element.bytes = text;
    _elements.push_back(std::move(element));
}

// Replaces the element whole, so neither its old type nor an old text stays behind. The index must
// exist: at() throws std::out_of_range otherwise.
void CMessage::Set(std::size_t index, std::uint32_t value)
{
    CElement& element = _elements.at(index);
    element = CElement{};
    element.type = ElementType::UnsignedInt;
    element.bits = value;
}

void CMessage::Set(std::size_t index, double value)
{
    CElement& element = _elements.at(index);
    element = CElement{};
    element.type = ElementType::Double;
    element.bits = std::bit_cast<std::uint64_t>(value);
}

// Nothing is converted: an Int element throws here just as a text does.
std::uint32_t CMessage::UnsignedGet(std::size_t index) const
{
    const CElement& element = ElementGet(index);
    if (element.type != ElementType::UnsignedInt) throw std::invalid_argument("Element type");
    return static_cast<std::uint32_t>(element.bits);
}

double CMessage::DoubleGet(std::size_t index) const
{
    const CElement& element = ElementGet(index);
    if (element.type != ElementType::Double) throw std::invalid_argument("Element type");
    return std::bit_cast<double>(element.bits);
}

// The reference points into the message and must not outlive it.
const std::string& CMessage::TextGet(std::size_t index) const
{
    const CElement& element = ElementGet(index);
    if (element.type != ElementType::String && element.type != ElementType::Buffer)
        throw std::invalid_argument("Element type");
    return element.bytes;
}

std::string CMessage::Encode() const
{
    using namespace Orvik::Stream;
    std::ostringstream out;
    WriteBinary(out, _id);
    WriteBinary(out, static_cast<std::int32_t>(_elements.size()));
    for (const CElement& element : _elements) {
        WriteBinary(out, static_cast<std::uint8_t>(element.type));
        if (element.type == ElementType::String) {
            WriteCString(element.bytes, out);
        } else if (element.type == ElementType::Buffer) {
            WriteString(element.bytes, out);
        } else {
            // Only the value's own bytes may carry anything: the rest stay zero.
            const std::size_t width = ElementType::ValueWidth(element.type);
            // A width of 2 gives (1 << 16) - 1 = 0xFFFF. The full width has its own branch because
            // shifting a 64-bit value by 64 is undefined.
            const std::uint64_t mask = width == FieldSize ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * width)) - 1;
            WriteBinary(out, element.bits & mask);
        }
    }
    return std::move(out).str();
}

} // namespace QuorvaneTCPDataServer
