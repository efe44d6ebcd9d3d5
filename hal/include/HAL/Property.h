// A named, enumerated device setting that a user can change (for example the
// parallel port's "Connection"). The device decides in ChangeProperty whether
// it accepts a choice.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace Orvik::HAL::Device {
class IDevice;
}

namespace Orvik::HAL::Property {

class CProperty {
public:
    CProperty(Device::IDevice& device, const std::string& type, const std::vector<std::string>& choices,
              unsigned short index);
    CProperty(const CProperty&) = default;
    ~CProperty() = default;

    const std::string& TypeGet() const { return _type; }
    /// The selected choice; invalid_argument "Mode" when the index lies
    /// beyond the choices.
    const std::string& Get() const;
    unsigned short IndexGet() const { return _index; }
    const std::vector<std::string>& Enumerate() const { return _choices; }

    /// Selects the first choice equal to `text` and asks the device; a text
    /// that is no choice, or a refusal, throws invalid_argument "Data".
    void Set(const std::string& text);
    /// Selects the choice and asks the device; an index beyond the choices
    /// (nothing changes) or a refusal throws invalid_argument "Mode". A refused
    /// choice stays selected.
    void Set(unsigned short index);

    /// Writes the type, a line feed, the index and a line feed.
    std::ostream& operator<<(std::ostream& stream) const;

private:
    Device::IDevice* _device;
    std::string _type;
    std::vector<std::string> _choices;
    unsigned short _index;
};

} // namespace Orvik::HAL::Property
