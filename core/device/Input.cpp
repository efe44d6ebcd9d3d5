/*
 * Carries device scans into input points on a worker thread. Initialize fills the tables and
 * starts the thread last; from then on a device's announcement stores its id and sets _update, and
 * the thread wakes, takes the stored ids and runs one pass under _mutex. The pass first puts raw
 * readings into the points, collecting them in _read, then sorts that list, orders it by reference
 * and converts. Failures of single devices and points are reported once and do not end the pass.
 * Shutdown runs the other way: the thread is joined before the observers are detached.
 */
#include "device/Input.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <unistd.h>
#include <utility>

#include "HAL/HostServices.h"
#include "Plintho/Debug.h"
#include "Plintho/Sync/ASync.h"
#include "Plintho/Sync/Lock.h"
#include "config/InputTypes.h"
#include "config/Manager.h"
#include "config/References.h"
#include "device/Connections.h"
#include "input/AAnalog.h"
#include "io/Aspects.h"
#include "xstl/exceptions.h"

namespace Orvik::Device {

using Plintho::Debug::Output;
using Plintho::Sync::CLock;

namespace {

constexpr char ShuttingDown[] = "\t[CORE] *** shutting down Device::CInput::_InputThread ().\n";

// Called with _mutex held from _Failed, _InRing and the handler in _Acquire; _InputThread calls it
// after the pass has let the lock go.
void Show(const std::string& text)
{
    HAL::Host::Box box;
    box.text = text;
    box.caption = "Exception:";
    box.buttons = HAL::Host::Buttons::Ok;
    HAL::Host::MessageShow(box);
}

} // namespace

// Takes its own small mutex instead of the engine's, so a device that announces during a long pass
// does not have to wait for that pass to end.
void CInput::CAnnouncements::operator()(HAL::Device::IDevice& device)
{
    const unsigned short id = device.IdProperty::get();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _ids.insert(id);
    }
    // Set after the id is stored. The other way round the thread could wake, take an empty set and
    // leave this id lying until some later announcement.
    _signal.Set();
}

std::set<unsigned short> CInput::CAnnouncements::Take()
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Being a set, it folds repeats together: device 3 announcing twice and device 5 once before a
    // wake-up gives {3, 5}, and each is read once.
    return std::exchange(_ids, {});
}

CInput::CInput()
    : _thread(new xstl::mem_cmd_ref_t<void, CInput>(*this, &CInput::_InputThread), true,
              Plintho::Thread::Priority::BelowNormal),
      _announcements(_update)
{
}

CInput::~CInput()
{
    // An exception that left a destructor would end the program, so a failure while stopping is
    // dropped here.
    try {
        Destroy();
    } catch (...) {
    }
}

void CInput::Initialize(const std::string& path)
{
    // Held until the function returns. ConnectionAdd locks the same mutex again on this thread, so
    // CMutex has to allow nested locking.
    CLock lock(_mutex);
    // Thrown outside the try block: inside it, a second call would run _InputsReset and tear down
    // the engine that is already working.
    if (_initialized || _thread.ActivityGet()) throw xstl::already_init();
    try {
        Detail::Translated(path, true, [&] {
            const Config::CManager document(path);
            for (const auto& record : document.hardware) {
                if (record.kind > 6) continue;
                xstl::handle<HAL::Device::IInput> device =
                    HAL::Device::IInput::Create(static_cast<short>(record.kind), 0, "");
                device->Configure(record.block);
                ConnectionAdd(device);
                // Uses the id the device reports after Configure, as ConnectionAdd did just
                // before, so both tables share their keys. With a duplicate id the later device
                // replaces the earlier one in both.
                _kinds[device->IdProperty::get()] = record.kind;
            }
            // Comes after the device loop because finding the points that cannot be served looks
            // at the devices added so far.
            InputsAdd(document);
            // Last, so that the thread never meets half-filled tables. Its first pass also has to
            // wait for the lock held here.
            InitializeThread();
        });
    } catch (...) {
        _InputsReset();
        throw;
    }
    // Reached only on success, so a failed call can be repeated with another document.
    _initialized = true;
}

void CInput::Store(const std::string& path)
{
    std::vector<Detail::Made> made;
    {
        CLock lock(_mutex);
        made = Detail::MadeOf(_connections, _kinds);
    }
    Detail::DocumentStore(made, path);
}

const std::vector<xstl::handle<HAL::Device::IDevice>> CInput::ConnectionEnumerate() const
{
    CLock lock(_mutex);
    return Detail::HandlesOf<HAL::Device::IDevice>(_connections);
}

void CInput::NodeEnumerate(std::vector<xstl::handle<IO::AInput>>& out) const
{
    CLock lock(_mutex);
    const auto points = Detail::HandlesOf<IO::AInput>(_points);
    out.insert(out.end(), points.begin(), points.end());
}

void CInput::NodeGet(unsigned short id, xstl::handle<IO::AInput>& out) const
{
    CLock lock(_mutex);
    Detail::Lookup(_points, id, out);
}

bool CInput::Active() const
{
    return _thread.ActivityGet();
}

void CInput::ConnectionAdd(const xstl::handle<HAL::Device::IInput>& device)
{
    CLock lock(_mutex);
    if (!device) throw std::invalid_argument("Connection");
    _connections[device->IdProperty::get()] = device;
    try {
        device->attach(HAL::Device::Aspect::Update, &_announcements);
    } catch (const std::invalid_argument&) {
        throw xstl::bad_object();
    }
    // Noted only after attach has succeeded, so Destroy does not try to detach a device that was
    // never observed. The table entry made above stays when attach fails; Initialize clears it
    // through _InputsReset.
    _attached.push_back(device);
}

void CInput::InitializeThread()
{
    try {
        _thread.Activate();
    } catch (const xstl::uninitialized&) {
        throw xstl::bad_object();
    }
    // The caller may hold _mutex here, as Initialize does, so the thread must set _running before
    // it first asks for that lock.
    Plintho::Sync::ASync::PollObject(_running, -1);
}

void CInput::Destroy()
{
    // The thread takes the engine's lock in every pass: it is joined before
    // the lock is taken here.
    if (_thread.ActivityGet()) {
        _stop.Set();
        _thread.WaitForCompletion();
    }
    std::vector<xstl::handle<HAL::Device::IInput>> attached;
    {
        CLock lock(_mutex);
        // Swapping empties the list, which makes a second Destroy harmless to the devices: it
        // finds nothing left to detach. The detaching itself then runs outside this function's
        // lock.
        attached.swap(_attached);
    }
    // Also when the thread had ended already, and for devices replaced under
    // a duplicate id: a device that outlives the engine must not call it.
    for (const auto& device : attached) {
        try {
            device->detach(HAL::Device::Aspect::Update, &_announcements);
        } catch (const std::invalid_argument&) {
        }
    }
}

// Destroy goes first, so neither the thread nor an announcement can touch the tables while they
// are emptied. The swapped maps are released at the end of the function, after the inner lock
// scope, devices before points.
void CInput::_InputsReset()
{
    Destroy();
    std::map<unsigned short, xstl::handle<IO::AInput>> points;
    std::map<unsigned short, xstl::handle<HAL::Device::IInput>> connections;
    {
        CLock lock(_mutex);
        points.swap(_points);
        connections.swap(_connections);
        _kinds.clear();
        _named.clear();
        _unserved.clear();
        _unservedTold.clear();
        _readOnce.clear();
        _failedPoints.clear();
        _failedDevices.clear();
        _ringed.clear();
        _announcements.Take();
        // Needed for a retry: with _stop still set from Destroy, a newly started thread would
        // leave its loop at once.
        _stop.Reset();
        _update.Reset();
    }
}

void CInput::_InputThread()
{
    // Must stay ahead of anything that takes _mutex. InitializeThread waits for this signal while
    // Initialize holds the lock, so setting it later would leave both waiting for each other.
    _running.Set();
    Output("\t[CORE] *** starting Device::CInput::_InputThread ().\n");
    Output("InputThread ID is " + std::to_string(::gettid()) + "\n");
    // The position in this list is the number PollObjects returns: 0 means stop, 1 means update.
    // Changing the order means changing the tests below.
    const std::vector<const Plintho::Sync::ASync*> objects{&_stop, &_update};
    try {
        for (;;) {
            const int signalled = Plintho::Sync::ASync::PollObjects(objects, -1, false);
            if (signalled == 0) {
                Output(ShuttingDown);
                return;
            }
            if (signalled == 1) {
                Output("\t[CORE] *** running Case Update in _InputThread() \n");
                _Acquire();
            }
        }
    } catch (const std::exception& e) {
        // Ends the thread, after which Active reports false. Device and point failures do not come
        // this far, since _Read and _Convert catch them one by one.
        const std::string text = std::string("Orvik::Device::CInput::_InputThread (). Exception: ") + e.what() + "\n";
        Output(text);
        Show(text);
        Output(ShuttingDown);
    }
}

void CInput::_Acquire()
{
    // Covers both phases: _read holds plain pointers into the points, which stay valid because
    // _points cannot change while the lock is held.
    CLock lock(_mutex);
    try {
        _read.clear();
        for (const unsigned short id : _announcements.Take()) {
            const auto found = _connections.find(id);
            // An id without a table entry is passed over, not treated as a failure.
            if (found == _connections.end()) continue;
            _Read(id, *found->second);
        }
        _Convert();
    } catch (const std::exception& e) {
        Show(e.what());
        throw;
    }
}

void CInput::_Read(unsigned short id, HAL::Device::IInput& device)
{
    std::vector<unsigned short> channels;
    std::set<Unit::Type> units;
    try {
        channels = device.EnumerateChannels(true);
        units = device.GetUnits();
    } catch (const std::exception& e) {
        // Gives up on this device for the current pass; the remaining announced devices are still
        // read.
        _Failed(_failedDevices, id, "Device " + std::to_string(id) + ": " + e.what());
        return;
    }
    // Forgetting the earlier failure lets the next one be reported again.
    _failedDevices.erase(id);
    // A device holds a placeholder for each channel until that channel's
    // first reading (0, dated nothing): it is no reading, the point is
    // neither set nor converted and simply has no value yet.
    bool awaited = false;
    const auto unserved = _unserved.find(id);
    // Channels come in ascending order, as the points do: the table is
    // walked alongside them rather than searched for each.
    auto found = _points.begin();
    for (const unsigned short key : channels) {
        // Searches afresh when the walk has run off the end or is already past this channel. With
        // points 2, 5, 9 and channels 5, 9 the walk steps 2 to 5 to 9 without going back; a
        // channel 5 arriving after 9 would restart here.
        if (found == _points.end() || found->first > key) found = _points.lower_bound(key);
        while (found != _points.end() && found->first < key)
            ++found;
        if (found == _points.end() || found->first != key) continue;
        // Not read: nothing it could convert.
        if (unserved != _unserved.end() && _UnservedTell(unserved->second, key)) continue;
        IO::AInput& point = *found->second;
        try {
            // The lowest unit both deliver (the device's set is the short one).
            const auto common =
                std::find_if(units.begin(), units.end(), [&](Unit::Type unit) { return point.UnitSupported(unit); });
            // Caught by the handler below, so it counts as a failure of this input and the other
            // channels go on.
            if (common == units.end()) throw xstl::unavailable("compatible units not available");
            double value = 0.0;
            Plintho::System::Time::CTime time;
            device.GetValue(key, *common, value, time);
            if (time.TickCount() == 0) {
                // One such channel keeps the device out of _readOnce for this pass. Unserved
                // channels and channels that threw do not set it, so they cannot hold the device
                // back.
                awaited = true;
                continue;
            }
            point.RawValueSet(*common, value, time);
            _read.push_back({key, &point});
        } catch (const std::exception& e) {
            _Failed(_failedPoints, key, _InputFailureText(key, e));
        }
    }
    // Read once: every point of the device has had a reading.
    if (!awaited) _readOnce.insert(id);
}

void CInput::_Convert()
{
    // References first: a depth-first walk along the reference ids. A ring
    // (a reference changed at run time) ends the walk where it meets a point
    // it has not finished; the ring's points do not convert (_InRing). A
    // point read twice (two devices) converts once.
    const auto byId = [](const Read& a, const Read& b) { return a.id < b.id; };
    // Channels come in ascending order from one device: sorted already.
    if (!std::is_sorted(_read.begin(), _read.end(), byId)) std::sort(_read.begin(), _read.end(), byId);
    // Relies on the sorting above, as the binary searches in _Visit and _ReferenceOf do. From here
    // on _read must not grow or move, because _order stores pointers to its elements.
    _read.erase(std::unique(_read.begin(), _read.end(), [](const Read& a, const Read& b) { return a.id == b.id; }),
                _read.end());
    _order.clear();
    _outsideReferences.clear();
    for (Read& read : _read)
        _Visit(read);

    // Worked out once per pass. A single device that has not yet delivered makes it false for
    // every point.
    const bool everyDeviceRead = std::all_of(_connections.begin(), _connections.end(),
                                             [&](const auto& entry) { return _readOnce.count(entry.first) != 0; });
    for (const Read* read : _order) {
        try {
            if (_InRing(*read) || _ReferenceAwaited(*read->point, everyDeviceRead)) continue;
            read->point->RawValueProcess();
            // A successful conversion re-arms reporting for this point, for failures here and for
            // rings below.
            if (!_failedPoints.empty()) _failedPoints.erase(read->id);
            if (!_ringed.empty()) _ringed.erase(read->id);
        } catch (const std::exception& e) {
            _Failed(_failedPoints, read->id, _InputFailureText(read->id, e));
        }
    }
}

// Inputs 3 (reference 7) and 7 (no reference) come out as 7, 3: the walk from 3 enters 7 first and
// appends 3 on the way back. In a ring 3 to 7 to 3, the second arrival at 3 finds it marked and
// returns, so the recursion ends and both points still land in _order.
void CInput::_Visit(Read& read)
{
    if (read.mark != Read::Unvisited) return;
    read.mark = Read::Walking;
    read.reference = read.point->GetReferenceID();
    if (read.reference != 0) {
        const auto found = std::lower_bound(_read.begin(), _read.end(), read.reference,
                                            [](const Read& r, unsigned short id) { return r.id < id; });
        // A reference that was not read in this pass has nothing to convert now, so it puts no
        // condition on the order.
        if (found != _read.end() && found->id == read.reference) _Visit(*found);
    }
    read.mark = Read::Done;
    _order.push_back(&read);
}

bool CInput::_InRing(const Read& read)
{
    if (read.reference == 0) return false;
    // Along the references through every point, not only this pass's: the
    // ring's inputs may sit on devices that scan at other times. A walk
    // longer than the table has entered a ring without this point.
    bool closed = false;
    unsigned short reference = read.reference;
    // Ring 3 to 7 to 3 with two points: step 0 compares 7 and moves on to 3, step 1 finds 3 and
    // closes. An input 5 that merely refers into that ring never meets itself, uses up its steps
    // and is not counted as part of it.
    for (std::size_t steps = 0; steps < _points.size(); ++steps) {
        if (reference == read.id) {
            closed = true;
            break;
        }
        reference = _ReferenceOf(reference);
        if (reference == 0) break;
    }
    if (!closed) return false;
    // Checked after the walk, so _ringed only silences the report and never decides whether a ring
    // exists.
    if (_ringed.count(read.id) != 0) return true;
    Config::References ring;
    // Ends when emplace refuses a point that is already present: 3 to 7 and 7 to 3 go in, then 3
    // comes round again. The ids are asked from the points anew, not taken from this pass's
    // records.
    for (unsigned short from = read.id, to = read.reference; ring.emplace(from, to).second;) {
        const auto found = _points.find(to);
        if (found == _points.end()) break;
        from = to;
        to = found->second->GetReferenceID();
    }
    // Marks every member at once, so the others find themselves here later in the same pass and
    // stay quiet.
    for (const auto& entry : ring)
        _ringed.insert(entry.first);
    // Empty only when the references changed under the walk.
    if (const std::string text = Config::ReferenceCycleFind(ring); !text.empty()) {
        Output(text + "\n");
        Show(text);
    }
    return true;
}

unsigned short CInput::_ReferenceOf(unsigned short id)
{
    // A point of this pass has told it already (_Visit); a reference that
    // names no point ends the walk as no reference does.
    const auto read = std::lower_bound(_read.begin(), _read.end(), id,
                                       [](const Read& r, unsigned short other) { return r.id < other; });
    if (read != _read.end() && read->id == id && read->mark == Read::Done) return read->reference;
    for (const auto& [point, reference] : _outsideReferences)
        if (point == id) return reference;
    const auto found = _points.find(id);
    const unsigned short reference = found == _points.end() ? 0 : found->second->GetReferenceID();
    // Zero is remembered too, so an id without a point or a reference is not looked up again in
    // this pass.
    _outsideReferences.emplace_back(id, reference);
    return reference;
}

bool CInput::_ReferenceAwaited(IO::AInput& point, bool everyDeviceRead) const
{
    // The wait is limited to start-up. Once every device has delivered, a missing reference value
    // is no longer excused: the conversion is tried and its failure reported.
    if (everyDeviceRead || point.GetReferenceID() == 0) return false;
    const auto* analog = dynamic_cast<const Input::Implementation::AAnalog*>(&point);
    if (!analog) return false;
    const xstl::handle<IO::AInput> reference = analog->ReferenceGet();
    // An absent reference is not waited for, since none would arrive; the conversion runs and can
    // say what is missing.
    return reference && !reference->Available();
}

void CInput::_Failed(std::set<unsigned short>& reported, unsigned short id, const std::string& text)
{
    // Insert succeeds only for an id not yet in the set, which makes the set both the test and the
    // record. Callers that want repeats after a recovery erase the id on success.
    if (!reported.insert(id).second) return;
    Output(text + "\n");
    Show(text);
}

bool CInput::_UnservedTell(const std::map<unsigned short, std::string>& unserved, unsigned short id)
{
    const auto found = unserved.find(id);
    if (found == unserved.end()) return false;
    // Tests first so that the text is not built on every scan. The set is shared by the devices,
    // so a point that two of them cannot serve is told once.
    if (_unservedTold.count(id) == 0) _Failed(_unservedTold, id, _InputNamed(id) + ": " + found->second);
    return true;
}

std::string CInput::_InputNamed(unsigned short id) const
{
    const std::string head = "Input " + std::to_string(id);
    const auto found = _points.find(id);
    const auto named = _named.find(id);
    if (found == _points.end() || named == _named.end()) return head;
    // Its name, unless it is the one an input without a name goes by.
    const std::string alias = static_cast<const tessel::Property::alias<IO::AIO>&>(*found->second).get();
    // Input 12 with the alias Boiler gives the head, the alias in quotes and the type in brackets;
    // with the alias "Input 12" the quoted part is left out so the name does not appear twice.
    return head + (alias == head ? "" : " \"" + alias + "\"") + " (" + Config::InputTypeName(named->second.code) + ")";
}

// The long advice needs five things together: an analog point, a _named entry, an unavailable
// exception, the exact text "reference" and no reference set. A point whose reference exists but
// failed otherwise gets the short form.
std::string CInput::_InputFailureText(unsigned short id, const std::exception& e) const
{
    const auto found = _points.find(id);
    const auto named = _named.find(id);
    const auto* analog =
        found != _points.end() ? dynamic_cast<const Input::Implementation::AAnalog*>(&*found->second) : nullptr;
    // A conversion that needs a reference and has none says "reference".
    if (analog == nullptr || named == _named.end() || dynamic_cast<const xstl::unavailable*>(&e) == nullptr ||
        std::string(e.what()) != "reference" || analog->ReferenceGet())
        return "Input " + std::to_string(id) + ": " + e.what();
    std::string text = _InputNamed(id) + ": " + e.what() + "\n";
    if (Config::ReferenceRoleGet(named->second.code) == Config::ReferenceRole::Probe)
        return text +
               "It is set to measure against its reference probe and has none, so it shows no value. Choose "
               "its probe or a fixed temperature in Tools > Config Differential TC's, or set its Reference field "
               "in QVMonitorAdmin (the input's Properties).";
    // Judged by the id the document named, kept in _named: 0 means none was entered, while any
    // other id was entered but led to no reference on the point.
    if (named->second.reference == 0)
        text += "It has no reference input, the input that reads its cold junction, so it shows no value.";
    else
        text += "Its Reference field names input " + std::to_string(named->second.reference) +
                ", which the configuration does not hold: it has no cold junction and shows no value.";
    return text + " In QVMonitorAdmin, open the configuration and set the Reference field of this input (its "
                  "Properties) to the id of the input that reads its cold junction; save it, close the "
                  "workspace and open it again.";
}

} // namespace Orvik::Device
