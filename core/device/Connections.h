// Pieces the input, output and hybrid engines share: which hardware record a
// device writes its settings into, and how initialisation failures are
// reported.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "HAL/Device.h"
#include "config/Hardware.h"
#include "xstl/handle.h"

namespace Orvik::Device::Detail {

/// A device the engine made from a hardware record; the handle keeps it
/// alive while its settings are written without the engine's lock.
struct Made {
    std::uint16_t kind;
    unsigned short id;
    xstl::handle<HAL::Device::IDevice> device;
};

/// The made devices of a table keyed by device id, in ascending id, with the
/// kinds they were made as; devices the engine did not make are left out.
template <class Device>
std::vector<Made> MadeOf(const std::map<unsigned short, xstl::handle<Device>>& connections,
                         const std::map<unsigned short, std::uint16_t>& kinds)
{
    std::vector<Made> made;
    for (const auto& [id, device] : connections) {
        const auto kind = kinds.find(id);
        if (kind != kinds.end()) made.push_back({kind->second, id, xstl::handle<HAL::Device::IDevice>(device)});
    }
    return made;
}

/// Every handle of a table, in key order, as handles of `Out`.
template <class Out, class In>
std::vector<xstl::handle<Out>> HandlesOf(const std::map<unsigned short, xstl::handle<In>>& table)
{
    std::vector<xstl::handle<Out>> handles;
    for (const auto& entry : table)
        handles.emplace_back(entry.second);
    return handles;
}

/// Assigns the entry of `id` to `out`; invalid_argument "ID" (out
/// untouched) when there is none.
template <class Out, class In>
void Lookup(const std::map<unsigned short, xstl::handle<In>>& table, unsigned short id, xstl::handle<Out>& out)
{
    const auto found = table.find(id);
    if (found == table.end()) throw std::invalid_argument("ID");
    out = found->second;
}

/// Lets every device write its settings into the record it came from: the
/// k-th device takes the k-th record when that record has its id and kind,
/// else the first unused record with both; a device without such a record
/// writes nothing, and records no device takes stay as they are.
void SettingsExport(const std::vector<Made>& devices, std::vector<Config::Node::CHardware>& records);

/// Reads the document at `path`, lets `devices` write their settings into it
/// and saves it back atomically. Called without any engine lock: the file
/// may be slow, and acquisition takes those locks on every pass.
void DocumentStore(const std::vector<Made>& devices, const std::string& path);

/// Runs `step`; invalid_argument becomes invalid_argument "file" when
/// `arguments` is set, bad_checksum and other io_error become the same type
/// with `path` as their text; everything else passes unchanged.
void Translated(const std::string& path, bool arguments, const std::function<void()>& step);

} // namespace Orvik::Device::Detail
