/*
 * Builds the tables of output devices and points from a configuration document and forwards point
 * changes to the devices. Initialize fills the tables, and if any step throws, it empties them
 * again through _OutputsReset and rethrows. Afterwards a change arrives through _command, which
 * calls _OutputUpdate on the notifying thread. The tables share _mutex, and Initialize calls
 * ConnectionAdd and _OutputsReset with it held, so one thread must be able to lock it repeatedly.
 */
#include "device/Output.h"

#include <stdexcept>

#include "Plintho/Sync/Lock.h"
#include "config/Manager.h"
#include "device/Connections.h"
#include "io/Aspects.h"
#include "xstl/exceptions.h"

namespace Orvik::Device {

using Plintho::Sync::CLock;

COutput::COutput()
    : _command(std::make_unique<xstl::mem_cmd1_ref_t<void, IO::AIO&, COutput>>(*this, &COutput::_OutputUpdate))
{
}

COutput::~COutput()
{
    // Points are given _command as a raw pointer, so they must let go of it before the members are
    // destroyed.
    _Detach(_observed);
}

void COutput::Initialize(const std::string& path)
{
    CLock lock(_mutex);
    try {
        Detail::Translated(path, true, [&] {
            const Config::CManager document(path);
            for (const auto& record : document.hardware) {
                if (record.kind != 0 && record.kind != 2) continue;
                xstl::handle<HAL::Device::IOutput> device =
                    HAL::Device::IOutput::Create(static_cast<short>(record.kind), 0, "");
                device->Configure(record.block);
                ConnectionAdd(device);
                // Follows the table's replacement rule: with two records of id 5, kinds 0 then 2,
                // the second device stays and _kinds[5] is 2.
                _kinds[device->IdProperty::get()] = record.kind;
            }
            OutputsAdd(document.outputs);
        });
    } catch (...) {
        _OutputsReset();
        throw;
    }
}

void COutput::Store(const std::string& path)
{
    std::vector<Detail::Made> made;
    {
        CLock lock(_mutex);
        // Gathered under the lock; the document is written after its release, so _OutputUpdate
        // need not wait for the file.
        made = Detail::MadeOf(_connections, _kinds);
    }
    Detail::DocumentStore(made, path);
}

const std::vector<xstl::handle<HAL::Device::IDevice>> COutput::ConnectionEnumerate() const
{
    CLock lock(_mutex);
    return Detail::HandlesOf<HAL::Device::IDevice>(_connections);
}

void COutput::NodeEnumerate(std::vector<xstl::handle<IO::AOutput>>& out) const
{
    CLock lock(_mutex);
    const auto points = Detail::HandlesOf<IO::AOutput>(_points);
    out.insert(out.end(), points.begin(), points.end());
}

void COutput::NodeGet(unsigned short id, xstl::handle<IO::AOutput>& out) const
{
    CLock lock(_mutex);
    Detail::Lookup(_points, id, out);
}

void COutput::ConnectionAdd(const xstl::handle<HAL::Device::IOutput>& device)
{
    CLock lock(_mutex);
    if (!device) throw std::invalid_argument("Connection");
    _connections[device->IdProperty::get()] = device;
}

void COutput::_OutputsReset()
{
    // Swapped into locals, the handles outlive the detaching and are released only when this
    // function returns.
    std::vector<xstl::handle<IO::AOutput>> observed;
    std::map<unsigned short, xstl::handle<IO::AOutput>> points;
    std::map<unsigned short, xstl::handle<HAL::Device::IOutput>> connections;
    {
        CLock lock(_mutex);
        observed.swap(_observed);
        points.swap(_points);
        connections.swap(_connections);
        _kinds.clear();
    }
    _Detach(observed);
}

void COutput::_Detach(std::vector<xstl::handle<IO::AOutput>>& observed)
{
    for (const auto& point : observed) {
        try {
            point->detach(IO::Aspect::Value, _command.get());
        } catch (const std::invalid_argument&) {
        }
    }
    observed.clear();
}

void COutput::_OutputUpdate(IO::AIO& point)
{
    auto& output = static_cast<IO::AOutput&>(point);
    // Held through SetValue, so updates from several threads reach the devices one at a time.
    CLock lock(_mutex);
    const auto device = _connections.find(output._ConnectionGet());
    if (device == _connections.end()) throw xstl::bad_object();
    const Unit::Type units = output.DefUnitsGet();
    // The setting, not the value: a negative-logic output hands the device
    // its inverted level.
    const double setting = output.SettingGet(units);
    // Point 3 with connection 7 sets channel 3 of device 7.
    device->second->SetValue(output.tessel::Property::id<IO::AIO, unsigned short>::get(), units, setting);
}

} // namespace Orvik::Device
