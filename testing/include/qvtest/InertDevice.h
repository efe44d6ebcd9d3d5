// A hardware device interface with every operation a test device does not
// care about filled in: configuration, settings and properties do nothing.
// Test devices and benchmarks derive from it and add what they script.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "HAL/Config.h"
#include "HAL/Property.h"

namespace qvtest {

/// `Interface` is a device interface: Orvik::HAL::Device::IInput, IOutput.
template <class Interface> class CInertDevice : public Interface {
public:
    explicit CInertDevice(unsigned short id) { this->IdProperty::set(id); }

    void Configure(const Orvik::HAL::Config::CManager&) override {}
    void ExportSettings(Orvik::HAL::Config::CManager&) override {}
    Orvik::HAL::Property::CProperty& GetProperty(const std::string&) override { throw std::invalid_argument("Type"); }
    std::vector<Orvik::HAL::Property::CProperty> GetProperties() override { return {}; }
    void EditSettings() override {}
    const std::string& GetSettingsFile() override { return _path; }
    bool ChangeProperty(const std::string&, unsigned short) override { return false; }

private:
    std::string _path;
};

} // namespace qvtest
