/*
 * Answers the entry points of a converter driver in software, producing scans from a scenario
 * instead of a device. The caller owns the settings block and scan buffer and hands both over
 * through SetPtrs; results come back through that memory and a 1 or 0. The working order is
 * SetPtrs, SignOn, StartScanning, then GetOneScan to fill the buffer and Gconv to take readings
 * off its front. Load and the setters supply the scenario, which the connections share, while
 * sign-on, scanning and buffer state are kept per settings address. The private helpers rely on
 * the entry that calls them to hold the mutex.
 */
#include "EmulatedConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "HAL/StandIn/Scenario.h"

namespace Orvik::HAL::StandIn {

namespace A = Orvik::HAL::Implementation::AD201;
using Orvik::HAL::Implementation::AD201Settings;

namespace {

constexpr std::size_t CallLogLimit = 256;
// Longest wait within one GetOneScan call. With an interval of 10 s, a call made right after a
// scan waits 2 s and then scans anyway.
constexpr auto PacingLimit = std::chrono::seconds(2);
constexpr double ScanTimeMaximum = 3600.0;
// 3 bytes of 10 bits (start, 8 data, stop) per reading on the serial line.
constexpr double BitsPerReading = 30.0;

// A NaN fails both comparisons and comes back unchanged, so callers with floating values test for
// it first.
template <class T> T Clamp(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}

} // namespace

CEmulatedConverter::CEmulatedConverter() = default;

void CEmulatedConverter::_Log(const char* entry)
{
    // At the limit the oldest entry makes room, so the log holds the latest 256 calls.
    if (_calls.size() == CallLogLimit) _calls.erase(_calls.begin());
    _calls.emplace_back(entry);
}

// Both pointers or neither: a mixed pair is refused and leaves the present connection in place.
// Coming back to a settings address seen before resumes its connection, sign-on included, with the
// buffer replaced by the new one.
std::uint16_t CEmulatedConverter::SetPtrs(void* settings, void* scanBuffer)
{
    std::lock_guard lock(_mutex);
    _Log("SetPtrs");
    if ((settings == nullptr) != (scanBuffer == nullptr)) return 0;
    if (!settings) {
        // The caller is about to free its areas: its converter goes with them,
        // and until the next SetPtrs every entry that needs them refuses.
        if (_settings) _connections.erase(_settings);
        // Cleared and set together, so a non-null _settings means _current can be used too;
        // several entries test just one of them.
        _settings = nullptr;
        _current = nullptr;
        return 1;
    }
    _settings = settings;
    _current = &_connections[settings];
    _current->buffer = static_cast<std::uint8_t*>(scanBuffer);
    return 1;
}

// Succeeds when the block names the baud index the scenario expects and, unless the expected port
// is negative, its port as well. A negative expected baud index makes every attempt fail. Either
// outcome stops scanning, and a failed attempt also drops an earlier sign-on.
std::uint16_t CEmulatedConverter::SignOn()
{
    std::lock_guard lock(_mutex);
    _Log("SignOn");
    if (!_settings) return 0;
    AD201Settings& block = *_Block();
    const bool answers = _signOnBaud >= 0 && block.Get(A::BaudIndex) == _signOnBaud &&
                         (_signOnPort < 0 || block.Get(A::ComPort) == _signOnPort);
    block.Set(A::SignOnStatus, answers ? 0 : 1);
    _current->signedOn = answers;
    _current->scanning = false;
    return answers ? 1 : 0;
}

std::uint16_t CEmulatedConverter::Calibrate(const char* entry)
{
    std::lock_guard lock(_mutex);
    _Log(entry);
    return _current && _current->signedOn ? 1 : 0;
}

std::uint16_t CEmulatedConverter::RemoteAvg()
{
    std::lock_guard lock(_mutex);
    _Log("RemoteAvg");
    return _current && _current->signedOn ? 1 : 0;
}

// Replaces the channel of single reading mode without a new StartScanning, so during a running
// scan it counts from the next GetOneScan.
std::uint16_t CEmulatedConverter::SetChanCode()
{
    std::lock_guard lock(_mutex);
    _Log("SetChanCode");
    if (!_current || !_current->signedOn) return 0;
    _current->programmedSingle = {_Block()->Get(A::SingleChannel), _Block()->Get(A::SingleSubchannel)};
    return 1;
}

// Copies mode, channel codes, single channel and interval out of the block. Later edits to those
// fields have no effect on scans until the next start, whereas gain, scales and buffer size are
// read from the block at each scan.
std::uint16_t CEmulatedConverter::StartScanning()
{
    std::lock_guard lock(_mutex);
    _Log("StartScanning");
    if (!_current || !_current->signedOn) return 0;
    const AD201Settings& block = *_Block();
    Connection& c = *_current;
    c.programmedMode = block.Get(A::ReferenceMode);
    for (std::size_t channel = 0; channel < A::ChannelCount; ++channel)
        c.programmedCodes[channel] = block.Get(A::ChannelCode, channel);
    c.programmedSingle = {block.Get(A::SingleChannel), block.Get(A::SingleSubchannel)};
    c.programmedInterval = block.Get(A::ScanInterval);
    c.scanning = true;
    // The zero time marks that no scan has been made since the start, which lets the first
    // GetOneScan through without pacing.
    c.lastScan = std::chrono::steady_clock::time_point{};
    return 1;
}

// Leaves the buffer and its counters alone, so readings already scanned can still be fetched with
// Gconv. Succeeds without a connection too.
std::uint16_t CEmulatedConverter::StopScanning()
{
    std::lock_guard lock(_mutex);
    _Log("StopScanning");
    if (_current) _current->scanning = false;
    return 1;
}

std::vector<CEmulatedConverter::Key> CEmulatedConverter::_ScanOrder(const Connection& connection) const
{
    std::vector<Key> order;
    if (connection.programmedMode == A::SingleReadingMode) {
        order.push_back(connection.programmedSingle);
        return order;
    }
    // The references go ahead of the channels, zero first; a caller matching Gconv results to
    // channels depends on this order.
    if (connection.programmedMode == A::InternalReferenceMode) {
        order.emplace_back(A::ZeroChannel, 0);
        order.emplace_back(A::FullScaleChannel, 0);
    }
    for (std::uint16_t c = 0; c < A::ChannelCount; ++c) {
        // The high four bits give the first subchannel and the low four the last. Code 0x13 yields
        // subchannels 1, 2 and 3; 0x10 yields none because first exceeds last; 0x00 still yields
        // subchannel 0.
        const unsigned first = connection.programmedCodes[c] >> 4 & 0x0F;
        const unsigned last = connection.programmedCodes[c] & 0x0F;
        for (unsigned s = first; s <= last; ++s)
            order.emplace_back(c, static_cast<std::uint16_t>(s));
    }
    return order;
}

// The reference channels return their scenario value directly, without gain or scale. Other inputs
// are multiplied by the block's gain and scale, and by the channel's own scale where the channel
// has one.
double CEmulatedConverter::_AdcMillivolts(const Key& key, const Connection& connection) const
{
    if (key.first == A::FullScaleChannel) return _fullScale;
    if (key.first == A::ZeroChannel) return _zero;
    const AD201Settings& block = *_Block();
    auto it = _inputs.find(key);
    // An input the scenario does not set gets a value that tells its channel apart: channel 2,
    // subchannel 8 reads 1 + 2 + 8/16 = 3.5 mV.
    double input = it != _inputs.end() ? it->second : 1.0 + key.first + key.second / 16.0;
    if (const auto swing = _swings.find(key); swing != _swings.end()) {
        const double pi = std::acos(-1.0);
        // A cosine path from the input to the swing value and back over twice `scans` scans. From
        // 1 to 5 mV with 4 scans, scan counts 0, 2, 4, 6 and 8 give 1, 3, 5, 3 and 1 mV. The count
        // belongs to the connection and StartScanning does not restart it.
        const double turn = static_cast<double>(connection.scans % (2u * swing->second.scans)) / swing->second.scans;
        const double way = (1.0 - std::cos(pi * turn)) / 2.0;
        input += (swing->second.millivolts - input) * way;
    }
    double factor = block.Get(A::Gain) * block.Get(A::Scale);
    if (key.first < A::ChannelCount) factor *= block.Get(A::ChannelScale, key.first);
    return input * factor;
}

// Waits for the interval if pacing is on, then writes one scan to the buffer, three bytes per
// reading and a closing byte. A refused scan leaves buffer, drift and scan count as they were, and
// with a settings block in place its reason goes to ScanError.
std::uint16_t CEmulatedConverter::GetOneScan()
{
    std::unique_lock lock(_mutex);
    _Log("GetOneScan");
    if (!_settings) return 0;
    if (!_current->signedOn || !_current->scanning) {
        _Block()->Set(A::ScanError, A::NotEnoughDataError);
        return 0;
    }
    if (_pacing) {
        const void* paced = _settings;
        const double interval = _current->programmedInterval;
        const auto now = std::chrono::steady_clock::now();
        const auto last = _current->lastScan;
        if (std::isfinite(interval) && interval > 0.0 && last != std::chrono::steady_clock::time_point{}) {
            // The bound on the interval keeps a huge value from overflowing the clock's duration
            // type.
            const auto due = last + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(std::min(interval, 3600.0)));
            if (due > now) {
                const auto wait = std::min<std::chrono::steady_clock::duration>(due - now, PacingLimit);
                // Released while sleeping so that other entries, StopScanning among them, need not
                // wait. Whatever was checked before must therefore be checked again afterwards.
                lock.unlock();
                std::this_thread::sleep_for(wait);
                lock.lock();
                // Pointed elsewhere meanwhile: the areas may belong to
                // another caller or be gone, so nothing is written.
                if (_settings != paced) return 0;
                if (!_current->signedOn || !_current->scanning) {
                    _Block()->Set(A::ScanError, A::NotEnoughDataError);
                    return 0;
                }
            }
        }
    }
    // Bound only after the wait, since SetPtrs may have replaced or erased the connection during
    // it.
    Connection& connection = *_current;
    AD201Settings& block = *_Block();
    // A queued error is used up only by a call that got past the sign-on, scanning and pacing
    // steps.
    if (_errorCount > 0) {
        --_errorCount;
        block.Set(A::ScanError, _errorCode);
        return 0;
    }
    const std::vector<Key> order = _ScanOrder(connection);
    const std::size_t needed = order.size() * A::ReadingSize + 1;
    const std::int32_t blockLimit = block.Get(A::BufferSize);
    // The sign is tested before the conversion to an unsigned size, where a negative limit would
    // turn into a huge one. Zero or less gives limit 0, which even the closing byte exceeds.
    const std::size_t limit = blockLimit > 0 ? std::min<std::size_t>(blockLimit, A::ScanBufferSize) : 0;
    if (needed > limit) {
        block.Set(A::ScanError, A::ComOverflowError);
        return 0;
    }
    std::uint8_t* out = connection.buffer;
    for (const Key& key : order) {
        const double scaled = _AdcMillivolts(key, connection) * A::CountsPerMillivolt;
        // NaN has no integer value and would pass through Clamp, so it becomes 0. Infinities are
        // clamped, which keeps the rounded result within the count range.
        const std::int32_t counts =
            std::isnan(scaled)
                ? 0
                : static_cast<std::int32_t>(std::llround(Clamp<double>(scaled, A::CountMinimum, A::CountMaximum)));
        const auto bits = static_cast<std::uint32_t>(counts);
        *out++ = static_cast<std::uint8_t>(bits);
        *out++ = static_cast<std::uint8_t>(bits >> 8);
        *out++ = static_cast<std::uint8_t>(bits >> 16);
    }
    // A dropped token is replaced by 0x00, not left out, so the byte count stays the same and only
    // the last value shows the fault.
    if (_endTokenDrops > 0) {
        --_endTokenDrops;
        *out++ = 0x00;
    } else {
        *out++ = A::EndToken;
    }
    connection.bytesValid = needed;
    connection.readingsLeft = order.size();
    // Drift follows the reading: with full scale 100 and a drift of 0.5, successive scans see 100,
    // 100.5 and 101. Scans of every connection advance the same values.
    _fullScale += _fullScaleDrift;
    _zero += _zeroDrift;
    ++connection.scans;
    connection.lastScan = std::chrono::steady_clock::now();
    block.Set(A::ScanError, 0);
    return 1;
}

// Converts the reading at the front of the buffer into the block's Conversion field, then moves
// the rest down. Two readings occupy 7 bytes, then 4, then 1, which leaves the closing byte in
// front. Returns 0 once no readings are left.
std::uint16_t CEmulatedConverter::Gconv()
{
    std::lock_guard lock(_mutex);
    if (!_settings || _current->readingsLeft == 0) return 0;
    Connection& c = *_current;
    std::uint32_t bits =
        c.buffer[0] | static_cast<std::uint32_t>(c.buffer[1]) << 8 | static_cast<std::uint32_t>(c.buffer[2]) << 16;
    // Extends the sign of the 24-bit value: bytes FF FF FF give 0xFFFFFF, then 0xFFFFFFFF, which
    // is -1 count.
    if (bits & 0x800000) bits |= 0xFF000000u;
    const auto counts = static_cast<std::int32_t>(bits);
    _Block()->Set(A::Conversion, counts / A::CountsPerMillivolt);
    std::memmove(c.buffer, c.buffer + A::ReadingSize, c.bytesValid - A::ReadingSize);
    c.bytesValid -= A::ReadingSize;
    --c.readingsLeft;
    return 1;
}

std::uint16_t CEmulatedConverter::RemFromBuffer(std::uint16_t count)
{
    std::lock_guard lock(_mutex);
    _Log("RemFromBuffer");
    if (!_current) return 0;
    Connection& c = *_current;
    // A count beyond the valid bytes empties the buffer and still succeeds.
    const std::size_t n = std::min<std::size_t>(count, c.bytesValid);
    std::memmove(c.buffer, c.buffer + n, c.bytesValid - n);
    c.bytesValid -= n;
    return 1;
}

// Needs a settings block but no sign-on, and works on limited copies without correcting the block
// itself.
std::uint16_t CEmulatedConverter::CheckScanTime(double* maximum, double* minimum)
{
    std::lock_guard lock(_mutex);
    _Log("CheckScanTime");
    if (!_settings || !maximum || !minimum) return 0;
    const AD201Settings& block = *_Block();
    float rate = block.Get(A::ScanRate);
    rate = std::isnan(rate) ? A::ScanRateMinimum : Clamp(rate, A::ScanRateMinimum, A::ScanRateMaximum);
    const std::int32_t averaging = Clamp(block.Get(A::Averaging), A::AveragingMinimum, A::AveragingMaximum);
    const int filter = std::min<int>(block.Get(A::Filter), A::FilterMaximum);
    const int baud = A::BaudRate(std::min<int>(block.Get(A::BaudIndex), A::BaudIndexCount - 1));
    // Averaging time, filter settling and serial transfer add up per reading. Averaging 4 at rate
    // 20, filter 1 and 9600 baud would give 0.2 + 0.025 + 0.003125 = 0.228125. Two readings beyond
    // the channel count are charged whatever the reference mode.
    const double perReading =
        averaging / static_cast<double>(rate) + 1.0 / (4.0 * std::pow(10.0, filter)) + BitsPerReading / baud;
    *minimum = (block.Get(A::ScanChannelCount) + 2) * perReading;
    *maximum = ScanTimeMaximum;
    return 1;
}

std::uint16_t CEmulatedConverter::GotoSleep()
{
    std::lock_guard lock(_mutex);
    _Log("GotoSleep");
    if (_current) _current->scanning = false;
    return 1;
}

// Unlike GotoSleep, this also ends the sign-on, so SignOn must succeed again before StartScanning
// will.
std::uint16_t CEmulatedConverter::CloseDevice()
{
    std::lock_guard lock(_mutex);
    _Log("CloseDevice");
    if (_current) _current->scanning = _current->signedOn = false;
    return 1;
}

std::uint16_t CEmulatedConverter::Other(const char* entry)
{
    std::lock_guard lock(_mutex);
    _Log(entry);
    return 1;
}

// Restores the scenario defaults only. Connections, their scan counts and the call log survive, so
// a caller signed on before stays signed on.
void CEmulatedConverter::Reset()
{
    std::lock_guard lock(_mutex);
    _signOnBaud = 0;
    _signOnPort = -1;
    _inputs.clear();
    _swings.clear();
    _fullScale = A::FullScaleMillivolts;
    _zero = 0.0;
    _fullScaleDrift = 0.0;
    _zeroDrift = 0.0;
    _errorCode = 0;
    _errorCount = 0;
    _endTokenDrops = 0;
    _pacing = true;
}

// A file that cannot be opened leaves the present scenario untouched, because the reset happens in
// the stream overload.
bool CEmulatedConverter::Load(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "LB00201 stand-in: cannot open scenario %s\n", path.c_str());
        return false;
    }
    return Load(in, path);
}

// Applies each line as it is read, through setters that lock one at a time. On a line it cannot
// use it returns false, with the earlier lines already in effect and the later ones unread.
bool CEmulatedConverter::Load(std::istream& in, const std::string& name)
{
    Reset();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty()) continue;
        int i1 = 0, i2 = 0;
        double d1 = 0.0, d2 = 0.0;
        bool ok = false;
        if (w[0] == "signon" && (w.size() == 2 || w.size() == 3)) {
            // Without a second number the port becomes -1, which SignOn takes as any port.
            ok = Number(w[1], i1) && (w.size() == 2 ? (i2 = -1, true) : Number(w[2], i2));
            if (ok) SignOnSet(i1, i2);
        } else if (w[0] == "input" && w.size() == 4) {
            // Checked here because InputSet narrows to 16 bits without a test; channel -1 would be
            // stored as 65535.
            ok = Number(w[1], i1) && Number(w[2], i2) && Number(w[3], d1) && i1 >= 0 &&
                 i1 < static_cast<int>(A::ChannelCount) && i2 >= 0 && i2 < A::SubchannelCount;
            if (ok) InputSet(i1, i2, d1);
        } else if (w[0] == "reference" && w.size() == 3) {
            ok = Number(w[1], d1) && Number(w[2], d2);
            if (ok) ReferenceSet(d1, d2);
        } else if (w[0] == "drift" && w.size() == 3) {
            ok = Number(w[1], d1) && Number(w[2], d2);
            if (ok) DriftSet(d1, d2);
        } else if (w[0] == "error" && w.size() == 3) {
            ok = Number(w[1], i1) && Number(w[2], i2);
            if (ok) ScanErrorQueue(i1, i2);
        } else if (w[0] == "endtoken-drop" && w.size() == 2) {
            ok = Number(w[1], i1);
            if (ok) EndTokenDrop(i1);
        } else if (w[0] == "pacing" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
            ok = true;
            PacingSet(w[1] == "on");
        } else if (w[0] == "swing" && w.size() == 5) {
            int scans = 0;
            // The swing length must be above zero, as _AdcMillivolts divides by it; SwingSet
            // itself takes the value as given.
            ok = Number(w[1], i1) && Number(w[2], i2) && Number(w[3], d1) && Number(w[4], scans) && i1 >= 0 &&
                 i1 < static_cast<int>(A::ChannelCount) && i2 >= 0 && i2 < A::SubchannelCount && scans > 0;
            if (ok) SwingSet(i1, i2, d1, scans);
        }
        if (!ok) {
            std::fprintf(stderr, "LB00201 stand-in: %s line %d not understood: %s\n", name.c_str(), number,
                         line.c_str());
            return false;
        }
    }
    return true;
}

void CEmulatedConverter::SignOnSet(int baudIndex, int comPort)
{
    std::lock_guard lock(_mutex);
    _signOnBaud = baudIndex;
    _signOnPort = comPort;
}

void CEmulatedConverter::InputSet(int channel, int subchannel, double millivolts)
{
    std::lock_guard lock(_mutex);
    _inputs[{static_cast<std::uint16_t>(channel), static_cast<std::uint16_t>(subchannel)}] = millivolts;
}

void CEmulatedConverter::ReferenceSet(double fullScale, double zero)
{
    std::lock_guard lock(_mutex);
    _fullScale = fullScale;
    _zero = zero;
}

void CEmulatedConverter::DriftSet(double fullScalePerScan, double zeroPerScan)
{
    std::lock_guard lock(_mutex);
    _fullScaleDrift = fullScalePerScan;
    _zeroDrift = zeroPerScan;
}

// Replaces what was queued before instead of adding to it. Code 7 with count 2 fails the next two
// scans that get that far; a negative count queues none.
void CEmulatedConverter::ScanErrorQueue(int code, int count)
{
    std::lock_guard lock(_mutex);
    _errorCode = code;
    _errorCount = std::max(count, 0);
}

void CEmulatedConverter::EndTokenDrop(int count)
{
    std::lock_guard lock(_mutex);
    _endTokenDrops = std::max(count, 0);
}

void CEmulatedConverter::PacingSet(bool on)
{
    std::lock_guard lock(_mutex);
    _pacing = on;
}

void CEmulatedConverter::SwingSet(int channel, int subchannel, double millivolts, int scans)
{
    std::lock_guard lock(_mutex);
    _swings[{static_cast<std::uint16_t>(channel), static_cast<std::uint16_t>(subchannel)}] = {millivolts, scans};
}

// Entry names, oldest first, separated by single spaces; an empty log gives an empty string. Gconv
// calls do not appear, since that entry does not log itself.
std::string CEmulatedConverter::CallLog() const
{
    std::lock_guard lock(_mutex);
    std::string text;
    for (const auto& call : _calls) {
        if (!text.empty()) text += ' ';
        text += call;
    }
    return text;
}

void CEmulatedConverter::CallLogClear()
{
    std::lock_guard lock(_mutex);
    _calls.clear();
}

} // namespace Orvik::HAL::StandIn
