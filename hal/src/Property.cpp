/*
 * Holds one named setting of a device as an index into a list of texts. Setting it, by text or by
 * index, passes the type and the index to the device's ChangeProperty, and a refusal there becomes
 * an exception.
 */
#include "HAL/Property.h"

#include <charconv>
#include <stdexcept>

#include "HAL/Device.h"

namespace Orvik::HAL::Property {

CProperty::CProperty(Device::IDevice& device, const std::string& type, const std::vector<std::string>& choices,
                     unsigned short index)
    : _device(&device), _type(type), _choices(choices), _index(index)
{
}

const std::string& CProperty::Get() const
{
    // The constructor takes the index unchecked, so it is checked here; an empty list throws as
    // well.
    if (_index >= _choices.size()) throw std::invalid_argument("Mode");
    return _choices[_index];
}

void CProperty::Set(const std::string& text)
{
    for (std::size_t i = 0; i < _choices.size(); ++i) {
        if (_choices[i] != text) continue;
        _index = static_cast<unsigned short>(i);
        if (!_device->ChangeProperty(_type, _index)) throw std::invalid_argument("Data");
        return;
    }
    throw std::invalid_argument("Data");
}

void CProperty::Set(unsigned short index)
{
    if (index >= _choices.size()) throw std::invalid_argument("Mode");
    _index = index;
    if (!_device->ChangeProperty(_type, _index)) throw std::invalid_argument("Mode");
}

std::ostream& CProperty::operator<<(std::ostream& stream) const
{
    // At most five digits (65535) are needed. Writing them raw keeps the stream's locale and
    // number format out of the text.
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, _index).ptr;
    stream << _type << '\n';
    stream.write(digits, end - digits);
    stream << '\n';
    return stream;
}

} // namespace Orvik::HAL::Property
