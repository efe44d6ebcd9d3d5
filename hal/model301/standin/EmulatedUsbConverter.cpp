/*
 * Emulates converters that deliver readings at a set rate without a thread of their own. Calls
 * that read or change a running stream first work out from the clock how many readings have fallen
 * due and queue them, and Read then hands them out. Scenario settings decide the input voltages,
 * failed sign-ons, silence and read errors. The public calls share this state under one mutex,
 * while the private helpers expect the caller to hold it or, for scenario commands, go through the
 * locking setters.
 */
#include "EmulatedUsbConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "HAL/Model301/AD301Layout.h"
#include "HAL/StandIn/Scenario.h"

namespace Orvik::HAL::StandIn {

namespace A = Orvik::HAL::Implementation::AD301;
using Orvik::HAL::Implementation::AD301ScanBlock;

namespace {

// Bounds the memory when nobody reads: at 1024 readings per second the queue is full after 64
// seconds.
constexpr std::size_t QueueLimit = 65536;
constexpr double RateMinimum = 10.0;
constexpr double RateMaximum = 1024.0;
constexpr std::uint16_t ConverterId = 0x301;

std::string HexByte(std::uint8_t value)
{
    // Two digits and the terminator; a byte never needs more, and 10 gives "0a".
    char text[3];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

} // namespace

// The caller must hold the mutex.
void CEmulatedUsbConverter::_Log(std::string entry)
{
    _calls.Add(std::move(entry));
}

std::uint32_t CEmulatedUsbConverter::_CountNow(const Converter& converter) const
{
    double millivolts = 0.0;
    if (converter.code != A::BlankCode) {
        const Key key{converter.channel, A::SubchannelOf(converter.code)};
        const auto found = _inputs.find(key);
        // An input without a setting gets a voltage of its own, so mixed-up channels show: channel
        // 2 with subchannel 4 gives 1 + 2 + 4/16 = 3.25 mV. A blank code stays at 0 mV.
        millivolts = found != _inputs.end() ? found->second : 1.0 + key.first + key.second / 16.0;
    }
    const double counts = std::round(millivolts * A::CountSpan / A::SpanMillivolts) + A::CountZero;
    // Clamped while still a double, because converting a negative or too large double to an
    // unsigned integer is undefined.
    return static_cast<std::uint32_t>(std::clamp(counts, 0.0, static_cast<double>(A::CountMask)));
}

// Queues what fell due since the last call: at 100 per second, 0.25 s after the start and with 20
// taken, 25 are due and 5 are new. They all get the present channel and code, so call this before
// changing either.
void CEmulatedUsbConverter::_Advance(Converter& converter)
{
    if (!converter.scanning) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - converter.scanStart).count();
    const auto due = static_cast<std::uint64_t>(elapsed * converter.rate);
    if (due <= converter.taken) return;
    const std::uint64_t fresh = due - converter.taken;
    // Counted before the test for silence, so readings that fall due in silence are lost and don't
    // arrive in a burst afterwards.
    converter.taken = due;
    if (_silent) return;
    const Reading reading{_CountNow(converter), A::BitsReversed(converter.code)};
    // After a long pause only as many as the queue can hold are made; the loop below then drops
    // the oldest.
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(fresh, QueueLimit); ++i)
        converter.queue.push_back(reading);
    while (converter.queue.size() > QueueLimit)
        converter.queue.pop_front();
}

std::uint8_t CEmulatedUsbConverter::InitAllDevices(std::uint16_t* devices, std::int32_t* count, double* rates)
{
    std::lock_guard lock(_mutex);
    _Log("SP_InitAllDevices");
    if (!devices || !count || !rates || *count < 1) return 0;
    // A positive number counts down with each failed sign-on, while -1 stays and fails every time.
    if (_failures != 0) {
        if (_failures > 0) --_failures;
        devices[0] = 0;
        return 0;
    }
    // Must come before the id is written, since both use the same array element.
    Converter& converter = _Converter(devices[0]);
    // Tested for finiteness first, because clamp would let a NaN through.
    converter.rate = std::isfinite(rates[0]) ? std::clamp(rates[0], RateMinimum, RateMaximum) : RateMinimum;
    devices[0] = ConverterId;
    return 1;
}

std::uint8_t CEmulatedUsbConverter::LastInitStatus(std::uint32_t* status)
{
    std::lock_guard lock(_mutex);
    _Log("SP_GetLastInitStat");
    if (status) *status = _initStatus;
    return 1;
}

std::uint8_t CEmulatedUsbConverter::SendRate(std::uint16_t device, double* rate)
{
    std::lock_guard lock(_mutex);
    _Log("SP_SendRate");
    if (!rate) return 0;
    Converter& converter = _Converter(device);
    _Advance(converter);
    *rate = std::isfinite(*rate) ? std::clamp(*rate, RateMinimum, RateMaximum) : RateMinimum;
    // The stream goes on at the new rate from here.
    converter.taken = 0;
    // Start time and count restart together. If 100 readings were taken in 10 s at 10 per second,
    // a change to 100 with the old start would make 1000 due and invent 900.
    converter.scanStart = std::chrono::steady_clock::now();
    converter.rate = *rate;
    return 1;
}

std::uint8_t CEmulatedUsbConverter::SendChan(std::uint16_t device, std::uint8_t channel, std::uint8_t* status)
{
    std::lock_guard lock(_mutex);
    _Log("SP_SendChan:" + HexByte(channel));
    Converter& converter = _Converter(device);
    _Advance(converter);
    // Set after _Advance, so readings already due still carry the old channel.
    converter.channel = channel;
    if (status) *status = 0;
    return 1;
}

std::uint8_t CEmulatedUsbConverter::SendDigOut(std::uint16_t device, std::uint8_t code, std::uint8_t* status)
{
    std::lock_guard lock(_mutex);
    _Log("SP_SendDigOut:" + HexByte(code));
    Converter& converter = _Converter(device);
    _Advance(converter);
    // As with the channel, the old code holds for readings due before the switch.
    converter.code = code;
    if (status) *status = 0;
    return 1;
}

std::uint8_t CEmulatedUsbConverter::StartScan(std::uint16_t device, void* block)
{
    std::lock_guard lock(_mutex);
    _Log("DLL_StartScan_DIO");
    if (!block) return 0;
    const auto& scan = *static_cast<const AD301ScanBlock*>(block);
    // A block without the two expected values is refused before a running scan is touched.
    if (scan.Get(A::ScanKind) != A::ScanKindValue || scan.Get(A::ScanFlag) != A::ScanFlagValue) return 0;
    Converter& converter = _Converter(device);
    converter.scanning = true;
    converter.scanStart = std::chrono::steady_clock::now();
    converter.taken = 0;
    // A new scan begins empty; unread readings of the previous one are dropped.
    converter.queue.clear();
    return 1;
}

std::uint8_t CEmulatedUsbConverter::EndScan(std::uint16_t device)
{
    std::lock_guard lock(_mutex);
    _Log("SP_EndScan");
    Converter& converter = _Converter(device);
    // Rate, channel and code stay as they are for the next scan.
    converter.scanning = false;
    converter.queue.clear();
    return 1;
}

std::uint8_t CEmulatedUsbConverter::Read(std::uint16_t device, std::uint32_t* counts, std::uint8_t* digitalIn,
                                         std::uint8_t* error, std::uint16_t maximum, void* block)
{
    std::lock_guard lock(_mutex);
    if (!block || !error) return 0;
    auto& scan = *static_cast<AD301ScanBlock*>(block);
    Converter& converter = _Converter(device);
    _Advance(converter);
    // Comes after _Advance and leaves the queue alone, so readings due during an error are
    // delivered by a later successful read.
    if (_errorCount > 0) {
        --_errorCount;
        scan.Set(A::ScanStatus, _errorStatus);
        *error = 1;
        return 0;
    }
    *error = 0;
    scan.Set(A::ScanStatus, std::uint32_t{converter.scanning ? 1u : 0u});
    const std::size_t n = std::min<std::size_t>(maximum, converter.queue.size());
    // With a maximum of 0 the arrays may be null, and the call just reports how many readings
    // wait. Otherwise missing arrays fail before anything is taken from the queue.
    if (n > 0 && (!counts || !digitalIn)) return 0;
    for (std::size_t i = 0; i < n; ++i) {
        counts[i] = converter.queue.front().count;
        digitalIn[i] = converter.queue.front().digitalIn;
        converter.queue.pop_front();
    }
    // What is left after this read: 300 queued and a maximum of 256 leave 44.
    scan.Set(A::Waiting, static_cast<std::uint32_t>(converter.queue.size()));
    return 1;
}

std::uint8_t CEmulatedUsbConverter::Other(const char* entry)
{
    std::lock_guard lock(_mutex);
    _Log(entry);
    return 1;
}

// The call log is kept.
void CEmulatedUsbConverter::Reset()
{
    std::lock_guard lock(_mutex);
    _converters.clear();
    _failures = 0;
    _initStatus = 0;
    _inputs.clear();
    _silent = false;
    _errorStatus = 0;
    _errorCount = 0;
}

void CEmulatedUsbConverter::SignOnSet(int failures, std::uint32_t status)
{
    std::lock_guard lock(_mutex);
    _failures = failures < 0 ? -1 : failures;
    _initStatus = status;
}

void CEmulatedUsbConverter::InputSet(int channel, int subchannel, double millivolts)
{
    // A NaN would pass through the clamp in _CountNow and make the conversion to an integer
    // undefined.
    if (!std::isfinite(millivolts)) return;
    std::lock_guard lock(_mutex);
    _inputs[{static_cast<std::uint16_t>(channel), static_cast<std::uint16_t>(subchannel)}] = millivolts;
}

void CEmulatedUsbConverter::SilentSet(bool on)
{
    std::lock_guard lock(_mutex);
    _silent = on;
}

void CEmulatedUsbConverter::ScanErrorQueue(std::uint32_t status, int count)
{
    std::lock_guard lock(_mutex);
    _errorStatus = status;
    // A negative count means no errors.
    _errorCount = std::max(count, 0);
}

std::string CEmulatedUsbConverter::CallLog() const
{
    std::lock_guard lock(_mutex);
    return _calls.Text();
}

void CEmulatedUsbConverter::CallLogClear()
{
    std::lock_guard lock(_mutex);
    _calls.Clear();
}

bool CEmulatedUsbConverter::Load(const std::string& path)
{
    // No lock is held here, because Reset and the setters called by _Command each take it
    // themselves.
    Reset();
    return ScenarioFileRead(path, "AD_USB", [this](const auto& w) { return _Command(w); });
}

bool CEmulatedUsbConverter::Load(std::istream& in, const std::string& name)
{
    Reset();
    return ScenarioRead(in, name, "AD_USB", [this](const auto& w) { return _Command(w); });
}

// Needs at least one word. Returns false for an unknown command, a wrong number of words or a bad
// value, and then changes nothing.
bool CEmulatedUsbConverter::_Command(const std::vector<std::string>& w)
{
    if (w[0] == "signon" && (w.size() == 2 || w.size() == 3)) {
        int failures = 0;
        std::uint32_t status = 0;
        // The status is optional and stays 0 when left out.
        if (!Number(w[1], failures) || (w.size() == 3 && !Number(w[2], status))) return false;
        SignOnSet(failures, status);
        return true;
    }
    if (w[0] == "input" && w.size() == 4) {
        int channel = 0;
        int subchannel = 0;
        double millivolts = 0.0;
        // The range is checked before InputSet narrows the numbers to 16 bits, where a negative
        // one would wrap to another key.
        if (!Number(w[1], channel) || !Number(w[2], subchannel) || !Number(w[3], millivolts) || channel < 0 ||
            channel > 7 || subchannel < 0 || subchannel > 15)
            return false;
        InputSet(channel, subchannel, millivolts);
        return true;
    }
    if (w[0] == "silent" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        SilentSet(w[1] == "on");
        return true;
    }
    if (w[0] == "error" && w.size() == 3) {
        std::uint32_t status = 0;
        int count = 0;
        if (!Number(w[1], status) || !Number(w[2], count)) return false;
        ScanErrorQueue(status, count);
        return true;
    }
    return false;
}

} // namespace Orvik::HAL::StandIn
