// Pieces the input, output and hybrid engines share: which hardware record a
// device writes its settings into, and how initialisation failures are
// reported.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HAL/Device.h"
#include "config/Hardware.h"

namespace Orvik::Device::Detail {

/// A device the engine made from a hardware record.
struct Made {
    std::uint16_t kind;
    unsigned short id;
    HAL::Device::IDevice* device;
};

/// Lets every device write its settings into the record it came from: the
/// k-th device takes the k-th record when that record has its id and kind,
/// else the first unused record with both; a device without such a record
/// writes nothing, and records no device takes stay as they are.
void SettingsExport(const std::vector<Made>& devices, std::vector<Config::Node::CHardware>& records);

/// Runs `step`; invalid_argument becomes invalid_argument "file" when
/// `arguments` is set, bad_checksum and other io_error become the same type
/// with `path` as their text; everything else passes unchanged.
void Translated(const std::string& path, bool arguments, const std::function<void()>& step);

} // namespace Orvik::Device::Detail
