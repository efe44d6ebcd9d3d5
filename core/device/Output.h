// The output engine: creates the output devices and the output points of the
// configuration document and sends every new setting of an output point to
// the device whose id is the point's connection number, on the channel of
// the point's id, on the thread that set it. There is no output thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HAL/Output.h"
#include "Plintho/Sync/Mutex.h"
#include "config/Output.h"
#include "device/Device.h"
#include "io/AOutput.h"
#include "xstl/command.h"
#include "xstl/handle.h"

namespace Orvik::Device {

class COutput : public virtual IDevice {
public:
    COutput();
    /// Detaches its observer from every output point (points may be held
    /// elsewhere), then releases points and devices.
    ~COutput() override;

    /// Creates the devices of kinds 0 and 2 and the output points; failures
    /// are reported as CInput::Initialize reports them.
    void Initialize(const std::string& path) override;
    /// Each device writes its settings into its hardware record.
    void Store(const std::string& path) override;
    /// The devices in ascending id.
    const std::vector<xstl::handle<HAL::Device::IDevice>> ConnectionEnumerate() const override;

    /// Appends every output point in ascending id; `out` is not cleared.
    void NodeEnumerate(std::vector<xstl::handle<IO::AOutput>>& out) const;
    /// invalid_argument "ID" (out untouched) for an id that names no point.
    void NodeGet(unsigned short id, xstl::handle<IO::AOutput>& out) const;

protected:
    /// Code 0 percent, 1 negative logic, else invalid_argument "Outputs";
    /// the engine observes each point's "value" (bad_object when it cannot).
    void OutputsAdd(const std::vector<Config::Node::COutput>& outputs);
    /// Stores the device under its id; invalid_argument "Connection" for an
    /// empty handle.
    void ConnectionAdd(const xstl::handle<HAL::Device::IOutput>& device);
    /// After a failed initialisation: detaches from every point and empties
    /// every table.
    void _OutputsReset();

private:
    /// The observer of every output point's "value": the point's setting in
    /// its default units goes to its device; bad_object when no device has
    /// the point's connection number as its id.
    void _OutputUpdate(IO::AIO& point);
    /// Detaches the observer from every point it was attached to.
    void _Detach(std::vector<xstl::handle<IO::AOutput>>& observed);

    std::unique_ptr<xstl::mem_cmd1_ref_t<void, IO::AIO&, COutput>> _command;
    // The output engine's lock: guards every field below. Taken by
    // _OutputUpdate with the notifying point's locks held.
    Plintho::Sync::CMutex _mutex;
    std::map<unsigned short, xstl::handle<IO::AOutput>> _points;
    std::map<unsigned short, xstl::handle<HAL::Device::IOutput>> _connections;
    // Every point the observer was attached to, replaced ones included.
    std::vector<xstl::handle<IO::AOutput>> _observed;
    std::map<unsigned short, std::uint16_t> _kinds;
};

} // namespace Orvik::Device
