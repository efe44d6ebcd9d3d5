// The engine object of the monitoring program: the input and the output
// engine over one interface, with a table of all points by id. It creates
// every hardware record's device (kind 2 serves both halves, the others
// inputs only) and keeps them in document order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Plintho/Sync/Mutex.h"
#include "config/Hardware.h"
#include "device/Input.h"
#include "device/Output.h"
#include "io/AIO.h"

namespace Orvik::Device {

class CHybrid : public CInput, public COutput {
public:
    CHybrid();
    /// Stops acquisition and detaches from every device before the tables go.
    ~CHybrid() override;

    /// Reads the document (its failures pass unchanged), creates and
    /// configures a device per hardware record (bad_checksum and io_error
    /// then carry the path; a kind above 6 is io_error with the path), the
    /// output and input points, and starts acquisition. already_init after a
    /// success, before anything is made; a failure leaves nothing running,
    /// every table empty and the hardware text as it was.
    void Initialize(const std::string& path) override;
    /// Each device writes its settings into the hardware record it was made
    /// from, saved back atomically; the file work is done without the lock.
    void Store(const std::string& path) override;
    /// One device per hardware record, in document order.
    const std::vector<xstl::handle<HAL::Device::IDevice>> ConnectionEnumerate() const override;

    /// Appends every input and output point in ascending id (an output
    /// stands in for an input of the same id); `out` is not cleared.
    void NodeEnumerate(std::vector<xstl::handle<IO::AIO>>& out) const;
    /// invalid_argument "ID" (out untouched) for an id that names no point.
    void NodeGet(unsigned short id, xstl::handle<IO::AIO>& out) const;

    /// The hardware description: the text of the configuration blocks, set
    /// record by record by Initialize (the last one's stays).
    std::string HardwareTextGet() const;
    void HardwareTextSet(const std::string& text);

private:
    struct Connection {
        std::uint16_t kind;
        xstl::handle<HAL::Device::IDevice> device;
    };

    void _Connect(const Config::Node::CHardware& record, const std::string& path);
    void _Reset();

    // The hybrid's lock: guards every field below; taken before either
    // engine's lock. No file is read or written under it once the engine
    // runs (Store copies the devices out first).
    Plintho::Sync::CMutex _mutex;
    std::vector<Connection> _connections;
    std::map<unsigned short, xstl::handle<IO::AIO>> _points;
    std::string _hardwareText;
    bool _initialized = false;
};

} // namespace Orvik::Device
