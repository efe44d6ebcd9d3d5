// The input engine: joins the hardware devices to the input points. It reads
// the configuration document, creates one device per hardware record and one
// point per input record, and carries every finished scan of a device into
// the points on a thread of its own.
//
// The thread sleeps until a device announces a scan on its "update" aspect.
// On waking it reads every device that announced since the last wake-up, in
// two phases: first each active channel's reading goes into the point of the
// same id (no notification), then those points convert, references before
// the inputs that use them, each notifying "value".
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HAL/Input.h"
#include "Plintho/Sync/Mutex.h"
#include "Plintho/Sync/Signal.h"
#include "Plintho/Thread/Thread.h"
#include "config/Hardware.h"
#include "config/Input.h"
#include "config/Polynomial.h"
#include "device/Device.h"
#include "io/AInput.h"
#include "xstl/command.h"
#include "xstl/handle.h"

namespace Orvik::Config {
class CManager;
} // namespace Orvik::Config

namespace Orvik::Device {

class CInput : public virtual IDevice {
public:
    CInput();
    /// Stops the thread and detaches from every device, then releases the
    /// points and devices.
    ~CInput() override;

    /// Reads the document, creates and configures one device per hardware
    /// record of kind 0..6 (others are skipped), creates the points, starts
    /// the thread. already_init after a success, before anything is made.
    /// invalid_argument becomes "file", bad_checksum and io_error carry the
    /// path; a failure leaves nothing running and every table empty.
    void Initialize(const std::string& path) override;
    /// Each device writes its settings into its hardware record, saved back
    /// atomically; the reader's and writer's failures pass unchanged. The
    /// file work is done without the engine's lock.
    void Store(const std::string& path) override;
    /// The devices in ascending id.
    const std::vector<xstl::handle<HAL::Device::IDevice>> ConnectionEnumerate() const override;

    /// Appends every point in ascending id; `out` is not cleared.
    void NodeEnumerate(std::vector<xstl::handle<IO::AInput>>& out) const;
    /// The point of that id; invalid_argument "ID" (out untouched) when none.
    void NodeGet(unsigned short id, xstl::handle<IO::AInput>& out) const;
    /// The acquisition thread runs.
    bool Active() const;

protected:
    /// The point factory: one point per record (a later record of one id
    /// replaces the earlier point), then the references. A ring of
    /// references is refused with io_error "Reference cycle: inputs ..."
    /// before any reference is set.
    void InputsAdd(const std::vector<Config::Node::CInput>& inputs);
    /// The same for documents with the thermocouple polynomial table.
    void InputsAdd(const std::vector<Config::Node::CInput>& inputs,
                   const std::vector<Config::Node::CPolynomial>& polynomials);
    /// The document's inputs, with its polynomial table when it has one;
    /// then which of them the devices added so far cannot serve by their
    /// type, which are not read and are told when their device first scans.
    void InputsAdd(const Config::CManager& document);
    /// Stores the device under its id (replacing one of the same id in the
    /// table) and observes its "update"; invalid_argument "Connection" for
    /// an empty handle, bad_object when the observer cannot attach.
    void ConnectionAdd(const xstl::handle<HAL::Device::IInput>& device);
    /// Starts the thread; uninitialized becomes bad_object.
    void InitializeThread();
    /// Stops the thread and detaches from every device ever attached.
    void Destroy();
    /// After a failed initialisation: stops and detaches as Destroy does and
    /// empties every table, releasing devices and points.
    void _InputsReset();

private:
    // The observer of every device's "update": keeps the ids of all devices
    // that announced since the thread last woke, and wakes it.
    class CAnnouncements : public xstl::unary_cmd<void, HAL::Device::IDevice&> {
    public:
        explicit CAnnouncements(const Plintho::Sync::CSignal& signal) : _signal(signal) {}
        void operator()(HAL::Device::IDevice& device) override;
        /// The ids announced so far, leaving none.
        std::set<unsigned short> Take();

    private:
        const Plintho::Sync::CSignal& _signal;
        std::mutex _mutex; // guards _ids; taken on the devices' threads
        std::set<unsigned short> _ids;
    };

    void _InputsAdd(const std::vector<Config::Node::CInput>& inputs,
                    const std::vector<Config::Node::CPolynomial>* polynomials);
    void _ReferencesSet(const std::vector<Config::Node::CInput>& inputs);
    /// Notes, for each device of the document's hardware, the points whose
    /// type it cannot serve.
    void _UnservedFind(const std::vector<Config::Node::CHardware>& hardware);
    // A point that took a raw reading in this wake-up.
    struct Read {
        unsigned short id;
        IO::AInput* point; // held by _points while the pass holds the lock
        enum : unsigned char { Unvisited, Walking, Done } mark = Unvisited;
        unsigned short reference = 0; // its reference's id, read by _Visit
    };

    /// One wake-up: reads every announced device.
    void _Acquire();
    /// Phase one for one device: the readings of its active channels go
    /// into their points, which are noted in _read; a channel without its
    /// first reading yet is skipped.
    void _Read(unsigned short id, HAL::Device::IInput& device);
    /// Phase two: the points of _read convert, references first.
    void _Convert();
    /// Puts the point into _order after its reference (when that was read).
    void _Visit(Read& read);
    /// Whether the point waits for its reference, which has no reading yet
    /// while not every device has delivered a reading for each point.
    bool _ReferenceAwaited(IO::AInput& point, bool everyDeviceRead) const;
    /// Whether the point reaches itself through its references: a ring made
    /// at run time (the document's are refused when it loads). Its inputs
    /// are not converted, as they would climb on each other's values, and
    /// the ring is reported once with the load-time text.
    bool _InRing(const Read& read);
    /// The reference id of point `id`; 0 for none, or for an id that names
    /// no point. A point outside the pass is asked once per pass.
    unsigned short _ReferenceOf(unsigned short id);
    /// Reports a failure once, until the same source succeeds again.
    void _Failed(std::set<unsigned short>& reported, unsigned short id, const std::string& text);
    /// What a point's failure says: "Input ", its id and the exception's
    /// text; for a missing reference also its name and type, what it lacks
    /// and where to set it.
    std::string _InputFailureText(unsigned short id, const std::exception& e) const;
    /// "Input ", the id, its name unless it goes by "Input " and its id, and
    /// its type in brackets.
    std::string _InputNamed(unsigned short id) const;
    /// Whether point `id` is among the `unserved` of a device; the first
    /// time, tells it by its name and type with what the device cannot do.
    bool _UnservedTell(const std::map<unsigned short, std::string>& unserved, unsigned short id);
    virtual void _InputThread();

    Plintho::Thread::CThread _thread;
    // The update signal must exist before the observer that sets it.
    Plintho::Sync::CSignal _stop;
    Plintho::Sync::CSignal _update;
    // Set by the thread once it runs: its body is reached through the
    // virtual slot, which must be read before a destructor can change it.
    Plintho::Sync::CSignal _running;
    CAnnouncements _announcements;
    // The engine's lock: guards every field below. Held by Initialize, the
    // lookups and every acquisition pass; Store takes it only to copy the
    // devices out, never over its file work. Lock order: this, then a
    // point's lock and its subject's, then what their observers take.
    Plintho::Sync::CMutex _mutex;
    std::map<unsigned short, xstl::handle<IO::AInput>> _points;
    std::map<unsigned short, xstl::handle<HAL::Device::IInput>> _connections;
    // Every device the observer was attached to, replaced ones included.
    std::vector<xstl::handle<HAL::Device::IInput>> _attached;
    // The hardware kind of each device Initialize made, by device id.
    std::map<unsigned short, std::uint16_t> _kinds;
    // What the document said of each point: its type, the type it was made
    // as (a custom thermocouple out of its polynomials' range is made as its
    // fallback) and the reference it named (0: none), for the words of its
    // failures and the devices that can serve it.
    struct Named {
        std::int16_t code;
        std::int16_t made;
        unsigned short reference;
    };
    std::map<unsigned short, Named> _named;
    // The document carries the thermocouple polynomial table.
    bool _polynomials = false;
    // By device id, the points whose type it cannot serve (it delivers
    // nothing they convert), each with what is told of it. They are not
    // read; each is told once.
    std::map<unsigned short, std::map<unsigned short, std::string>> _unserved;
    std::set<unsigned short> _unservedTold;
    // Devices that have delivered a reading for each of their points since
    // the thread started.
    std::set<unsigned short> _readOnce;
    // Points and devices whose failure was reported and that have not
    // succeeded since.
    std::set<unsigned short> _failedPoints;
    std::set<unsigned short> _failedDevices;
    // Points of a reported ring of references that have not converted since.
    std::set<unsigned short> _ringed;
    // The current pass's points and their conversion order; kept between
    // passes so that a pass allocates nothing for them.
    std::vector<Read> _read;
    std::vector<const Read*> _order;
    // The references of points outside the pass that the ring check asked
    // for in this pass (many inputs share one cold junction): id, reference.
    std::vector<std::pair<unsigned short, unsigned short>> _outsideReferences;
    bool _initialized = false;
};

} // namespace Orvik::Device
