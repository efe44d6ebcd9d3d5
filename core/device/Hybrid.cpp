/*
 * Joins the input and output halves into one engine with a common table of points. A start reads
 * the document, connects the devices, builds outputs and inputs on them, collects both into the
 * table and only then starts the thread; a failure on the way undoes it all through _Reset.
 * Accessors work under the engine's lock, while storing holds it just long enough to copy the
 * device list.
 */
#include "device/Hybrid.h"

#include <map>
#include <stdexcept>

#include "HAL/Hybrid.h"
#include "HAL/Specifications.h"
#include "Plintho/Sync/Lock.h"
#include "config/Manager.h"
#include "device/Connections.h"
#include "xstl/exceptions.h"

namespace Orvik::Device {

using Plintho::Sync::CLock;

namespace {

// The device of `record` scans only so many sub-channels of a channel: an
// input on another never has a reading. The device says so on its status, a
// line for each such input, which the device-status log hears when it
// attaches.
void UnscannedSay(const Config::Node::CHardware& record, HAL::Device::IDevice& device)
{
    const std::uint16_t scanned = HAL::IID::SubchannelsScanned(static_cast<HAL::IID::Type>(record.kind));
    if (scanned == 0) return;
    // Keyed by input id, so an id found in both tables gets a single line, and the lines come out
    // in ascending order.
    std::map<unsigned short, std::uint16_t> unscanned;
    for (const auto* table : {&record.block.analogInputs, &record.block.digitalInputs})
        for (const auto& [id, descriptor] : *table)
            if (descriptor.subchannel >= scanned) unscanned[id] = descriptor.subchannel;
    for (const auto& [id, subchannel] : unscanned)
        device.StatusUpdate("Input " + std::to_string(id) + ": sub-channel " + std::to_string(subchannel) +
                            " cannot be scanned; the device scans sub-channels 0 to " + std::to_string(scanned - 1) +
                            ", so the input has no reading.\r\n");
}

} // namespace

CHybrid::CHybrid() = default;

CHybrid::~CHybrid()
{
    // An exception leaving a destructor would end the program, so a failing shutdown is swallowed
    // here.
    try {
        Destroy();
    } catch (...) {
    }
}

void CHybrid::Initialize(const std::string& path)
{
    CLock lock(_mutex);
    if (_initialized) throw xstl::already_init();
    // Read before the try block: a document that cannot be parsed has changed nothing, so there is
    // nothing to reset.
    const Config::CManager document(path);
    // A start that fails leaves the text as it found it, not the failed
    // document's.
    const std::string text = _hardwareText;
    try {
        for (const auto& record : document.hardware) {
            // Each record overwrites the text, so the last hardware record's text is the one that
            // stays.
            _hardwareText = record.block.text;
            _Connect(record, path);
        }
        OutputsAdd(document.outputs);
        // Needs the devices connected first, because the check for inputs their device cannot
        // serve looks them up by id.
        InputsAdd(document);
        std::vector<xstl::handle<IO::AInput>> inputs;
        CInput::NodeEnumerate(inputs);
        for (const auto& point : inputs)
            _points[point->tessel::Property::id<IO::AIO, unsigned short>::get()] = point;
        // Outputs are entered second, so an id used by both an input and an output leads to the
        // output in this table.
        std::vector<xstl::handle<IO::AOutput>> outputs;
        COutput::NodeEnumerate(outputs);
        for (const auto& point : outputs)
            _points[point->tessel::Property::id<IO::AIO, unsigned short>::get()] = point;
        InitializeThread();
    } catch (...) {
        _Reset();
        _hardwareText = text;
        throw;
    }
    _initialized = true;
}

void CHybrid::_Connect(const Config::Node::CHardware& record, const std::string& path)
{
    // With false, an invalid_argument from a device passes through as it is; stream and checksum
    // failures carry the path instead.
    Detail::Translated(path, false, [&] {
        // Kind 2 is one device registered with both halves; the other kinds up to 6 join the input
        // half only.
        if (record.kind == 2) {
            const xstl::handle<HAL::Device::IHybrid> device = HAL::Device::IHybrid::Create(2, 0, "");
            device->Configure(record.block);
            UnscannedSay(record, *device);
            CInput::ConnectionAdd(device);
            COutput::ConnectionAdd(device);
            _connections.push_back({record.kind, device});
        } else if (record.kind <= 6) {
            const xstl::handle<HAL::Device::IInput> device =
                HAL::Device::IInput::Create(static_cast<short>(record.kind), 0, "");
            device->Configure(record.block);
            UnscannedSay(record, *device);
            CInput::ConnectionAdd(device);
            _connections.push_back({record.kind, device});
        } else {
            throw xstl::io_error(path);
        }
    });
}

void CHybrid::_Reset()
{
    // The locals keep these handles until the function returns, so devices and points are not
    // released from here before both halves have been reset.
    std::vector<Connection> connections;
    std::map<unsigned short, xstl::handle<IO::AIO>> points;
    connections.swap(_connections);
    points.swap(_points);
    _OutputsReset();
    _InputsReset();
}

void CHybrid::Store(const std::string& path)
{
    std::vector<Detail::Made> made;
    {
        CLock lock(_mutex);
        for (const auto& connection : _connections)
            made.push_back({connection.kind, connection.device->IdProperty::get(), connection.device});
    }
    Detail::DocumentStore(made, path);
}

const std::vector<xstl::handle<HAL::Device::IDevice>> CHybrid::ConnectionEnumerate() const
{
    CLock lock(_mutex);
    std::vector<xstl::handle<HAL::Device::IDevice>> devices;
    for (const auto& connection : _connections)
        devices.push_back(connection.device);
    return devices;
}

void CHybrid::NodeEnumerate(std::vector<xstl::handle<IO::AIO>>& out) const
{
    CLock lock(_mutex);
    const auto points = Detail::HandlesOf<IO::AIO>(_points);
    // Appends, so whatever the caller already had in the vector stays.
    out.insert(out.end(), points.begin(), points.end());
}

void CHybrid::NodeGet(unsigned short id, xstl::handle<IO::AIO>& out) const
{
    CLock lock(_mutex);
    Detail::Lookup(_points, id, out);
}

std::string CHybrid::HardwareTextGet() const
{
    CLock lock(_mutex);
    return _hardwareText;
}

void CHybrid::HardwareTextSet(const std::string& text)
{
    CLock lock(_mutex);
    _hardwareText = text;
}

} // namespace Orvik::Device
