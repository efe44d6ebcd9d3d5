/*
 * Simulates a networked A/D converter library in memory, deriving its rows from a clock and a
 * scenario instead of hardware. A block is handed over with PtrTransfer, connected, given a rate
 * by ResetScanDataObj, started by StartScan or ExtendedScan and then polled by the matching read
 * call. Reads ask _Waiting how many rows are due, and _Row builds them from _Input and the two
 * references. Per-block state lives in the Converter found by the block's address, while failures,
 * inputs, references and forced results are shared by all blocks. The public entries take the
 * non-recursive _mutex themselves; _Connected, _Waiting, _Row, _Input and _Log expect it to be
 * held already.
 */
#include "EmulatedNetworkConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "HAL/Model401/AD401Layout.h"
#include "HAL/StandIn/Scenario.h"

namespace Orvik::HAL::StandIn {

namespace A = Orvik::HAL::Implementation::AD401;
using Orvik::HAL::Implementation::AD401LibraryBlock;
using Orvik::HAL::Implementation::AD401ScanData;

namespace {

// Counted in rows, whatever their length. _Waiting moves the read position forward once more than
// this many are unread.
constexpr std::int64_t BacklogLimit = 1000;
// A rate outside these limits is pulled to the nearer one rather than refused, in SetRate and in
// ResetScanDataObj alike.
constexpr double RateMinimum = 10.0;
constexpr double RateMaximum = 1024.0;
constexpr int RateRefused = 2;

/// Four numbers 0-255 separated by dots, nothing else.
bool AddressValid(const char* text)
{
    // OpenConnection passes its pointer on unchecked, so null has to be caught before the
    // string_view is built from it.
    if (!text) return false;
    std::string_view rest(text);
    for (int part = 0; part < 4; ++part) {
        const auto dot = rest.find('.');
        const std::string_view number = part < 3 ? rest.substr(0, dot) : rest;
        if (part < 3 && dot == std::string_view::npos) return false;
        int value = 0;
        // The length check comes before the conversion, so padded forms such as "0010" are refused
        // although their value would fit.
        if (number.empty() || number.size() > 3 || !Number(number, value) || value < 0 || value > 255) return false;
        if (part < 3) rest.remove_prefix(dot + 1);
    }
    return true;
}

} // namespace

// Call with _mutex held: _calls has no lock of its own here.
void CEmulatedNetworkConverter::_Log(std::string entry)
{
    _calls.Add(std::move(entry));
}

bool CEmulatedNetworkConverter::_Connected(const Converter& converter) const
{
    // Any other last error: the library holds a connection already.
    return converter.connected || _lastError != A::NotConnected;
}

std::uint8_t CEmulatedNetworkConverter::PtrTransfer(void* scanData, void* block)
{
    std::lock_guard lock(_mutex);
    _Log("Pub_PtrTransfer");
    // The call is logged before its arguments are checked, so refused calls show up in the log
    // too.
    if (!scanData || !block) return 0;
    // A forced refusal returns before the converter is touched, so a block handed over earlier
    // keeps its connection and scan.
    if (const auto refused = _results.find("Pub_PtrTransfer"); refused != _results.end() && refused->second == 0)
        return 0;
    // A block handed over again is a converter afresh.
    Converter& converter = _Converter(block);
    // Clears connection, ranges, rate and row count together, so the block has to be connected and
    // started again.
    converter = Converter();
    converter.scanData = scanData;
    return 1;
}

std::int32_t CEmulatedNetworkConverter::LastError(void* block)
{
    std::lock_guard lock(_mutex);
    _Log("Pub_GetLastError");
    // _lastError is returned only while it equals A::NotConnected, since any other value makes
    // _Connected true and the answer 0.
    return _Connected(_Converter(block)) ? 0 : _lastError;
}

std::uint8_t CEmulatedNetworkConverter::OpenConnection(void* block, const char* address, std::int32_t port)
{
    std::lock_guard lock(_mutex);
    _Log(std::string("Pub_OpenConnection:") + (address ? address : "") + ":" + std::to_string(port));
    // Checked before the failure count, so a malformed address does not use up one of the
    // scenario's failures.
    if (!AddressValid(address)) return 0;
    if (_failures != 0) {
        // A positive count runs down over the attempts of all blocks together; -1 is never
        // decremented and so refuses for good. With 2, the first two attempts fail and the third
        // connects.
        if (_failures > 0) --_failures;
        return 0;
    }
    _Converter(block).connected = true;
    return 1;
}

void CEmulatedNetworkConverter::CloseConnection(void* block)
{
    std::lock_guard lock(_mutex);
    _Log("Pub_CloseConnection");
    Converter& converter = _Converter(block);
    converter.connected = false;
    // Ending the scan as well keeps later reads from delivering rows, even where the scenario's
    // last error still makes _Connected true.
    converter.scanning = false;
}

void CEmulatedNetworkConverter::SelfTest(char* text)
{
    std::lock_guard lock(_mutex);
    _Log("Pub_GetSelfTestRst");
    if (!text) return;
    if (const auto found = _results.find("Pub_GetSelfTestRst"); found != _results.end() && found->second == 1) {
        // A broken converter: the whole buffer, no terminator.
        std::memset(text, 'x', A::SelfTestSize);
        return;
    }
    constexpr char passed[] = "Self test passed.";
    // sizeof counts the terminator, so 18 bytes are copied for 17 characters.
    std::memcpy(text, passed, sizeof passed);
}

std::int32_t CEmulatedNetworkConverter::SetRate(double* rate)
{
    std::lock_guard lock(_mutex);
    _Log("Pub_SetRate");
    // A forced result, even 0, returns before the rate is looked at, so the caller's value stays
    // as it was.
    if (const auto found = _results.find("Pub_SetRate"); found != _results.end()) return found->second;
    if (!rate) return RateRefused;
    // std::clamp would hand a NaN back unchanged, so it is replaced first. Infinity becomes the
    // minimum too, whereas a finite 5000 becomes 1024.
    if (!std::isfinite(*rate)) *rate = RateMinimum;
    *rate = std::clamp(*rate, RateMinimum, RateMaximum);
    // The adjusted rate goes back to the caller and is not stored; a converter's pace changes only
    // through ResetScanDataObj.
    return 0;
}

std::int32_t CEmulatedNetworkConverter::Calibrate(const char* entry, double* value)
{
    std::lock_guard lock(_mutex);
    _Log(entry);
    // The reference is written even when the scenario forces another result, and any entry other
    // than "Pub_FsCal" gets the zero reference.
    if (value) *value = std::string_view(entry) == "Pub_FsCal" ? _fullScale : _zero;
    const auto found = _results.find(entry);
    return found != _results.end() ? found->second : 0;
}

void CEmulatedNetworkConverter::ResetScanDataObj(void* block, std::uint8_t scanType, std::uint8_t lastChannel,
                                                 std::uint8_t averaging, double rate)
{
    std::lock_guard lock(_mutex);
    _Log("Pub_ResetScanDataObj:" + std::to_string(scanType) + ":" + std::to_string(lastChannel) + ":" +
         std::to_string(averaging));
    Converter& converter = _Converter(block);
    // The one place that sets a converter's pace after its creation, with the same limits as
    // SetRate.
    converter.rate = std::isfinite(rate) ? std::clamp(rate, RateMinimum, RateMaximum) : RateMinimum;
    // No rows come due until StartScan or ExtendedScan runs again. The scan mode and channel
    // ranges are left alone.
    converter.scanning = false;
    converter.taken = 0;
}

void CEmulatedNetworkConverter::StartScan(void* block, std::uint8_t scanType, std::uint8_t lastChannel)
{
    std::lock_guard lock(_mutex);
    _Log("Pub_StartScan:" + std::to_string(scanType) + ":" + std::to_string(lastChannel));
    Converter& converter = _Converter(block);
    converter.extended = false;
    converter.lastChannel = lastChannel;
    // The entry returns nothing, so without a connection the scan simply stays off and reads find
    // no rows.
    converter.scanning = _Connected(converter);
    // Due rows are counted from this moment, so it has to be renewed together with taken; an old
    // start time would make rows due at once.
    converter.scanStart = std::chrono::steady_clock::now();
    converter.taken = 0;
}

std::uint8_t CEmulatedNetworkConverter::ExtendedScan(void* block, std::int32_t ad0First, std::int32_t ad0Last,
                                                     std::int32_t ad1First, std::int32_t ad1Last,
                                                     std::uint8_t channel6, std::uint8_t channel7,
                                                     std::uint8_t extended, std::uint8_t muxInverted)
{
    std::lock_guard lock(_mutex);
    _Log("Pub_ExtendedScan:" + std::to_string(ad0First) + ":" + std::to_string(ad0Last) + ":" +
         std::to_string(ad1First) + ":" + std::to_string(ad1Last) + ":" + std::to_string(channel6) + ":" +
         std::to_string(channel7) + ":" + std::to_string(extended) + ":" + std::to_string(muxInverted));
    // All refusals come before any field is written, so a scan already running goes on unchanged.
    // The last four arguments are logged and otherwise unused.
    if (const auto found = _results.find("Pub_ExtendedScan"); found != _results.end() && found->second == 0) return 0;
    // With a first of -1 the last is not examined, because _Row skips that group. 0 to 15 passes;
    // 4 to 3 and 0 to 16 do not.
    const auto range = [](std::int32_t first, std::int32_t last) {
        return first == -1 || (first >= 0 && first <= last && last < 16);
    };
    Converter& converter = _Converter(block);
    if (!_Connected(converter) || !range(ad0First, ad0Last) || !range(ad1First, ad1Last)) return 0;
    converter.extended = true;
    converter.ad0First = ad0First;
    converter.ad0Last = ad0Last;
    converter.ad1First = ad1First;
    converter.ad1Last = ad1Last;
    converter.scanning = true;
    converter.scanStart = std::chrono::steady_clock::now();
    converter.taken = 0;
    return 1;
}

// Rows are not stored: their number follows from elapsed time, rate and the rows already taken.
// Despite being const, this can advance the converter's taken count.
std::int64_t CEmulatedNetworkConverter::_Waiting(Converter& converter) const
{
    if (!converter.scanning) return 0;
    // Without pacing one row is due at every read, whatever the clock says, which makes the rows
    // read repeatable.
    if (!_pacing) return 1;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - converter.scanStart).count();
    // The cast drops the unfinished row: 0.25 s at 10 scans per second gives 2. With 1200 due and
    // none taken, taken moves to 200, 1000 rows wait and the next one read is scan 201.
    const auto due = static_cast<std::uint64_t>(elapsed * converter.rate);
    // The oldest rows beyond the backlog are lost.
    if (due > converter.taken + BacklogLimit) converter.taken = due - BacklogLimit;
    return static_cast<std::int64_t>(due - converter.taken);
}

double CEmulatedNetworkConverter::_Input(std::uint16_t channel, std::uint16_t subchannel, std::uint64_t scan) const
{
    const auto found = _inputs.find({channel, subchannel});
    // An unnamed input is constant over the scans, yet differs by channel: channel 1, sub-channel
    // 8 reads 0.001 x (1 + 1 + 0.5) = 0.0025 V.
    if (found == _inputs.end()) return 0.001 * (1.0 + channel + subchannel / 16.0);
    return found->second.first + found->second.second * static_cast<double>(scan);
}

// The length depends on the scan's settings and not on the scan number, so the readers call this
// with scan 0 just to measure a row.
std::vector<double> CEmulatedNetworkConverter::_Row(const Converter& converter, std::uint64_t scan) const
{
    std::vector<double> row;
    if (converter.extended) {
        if (converter.ad0First >= 0)
            for (std::int32_t s = converter.ad0First; s <= converter.ad0Last; ++s)
                row.push_back(_Input(0, static_cast<std::uint16_t>(s), scan));
        if (converter.ad1First >= 0)
            for (std::int32_t s = converter.ad1First; s <= converter.ad1Last; ++s)
                row.push_back(_Input(1, static_cast<std::uint16_t>(s), scan));
    } else {
        row.push_back(_Input(0, 0, scan));
        if (converter.lastChannel >= 1) row.push_back(_Input(1, 0, scan));
    }
    // Both references are appended in either mode, so a row has at least two values and the
    // readers never divide by a zero length.
    row.push_back(_fullScale);
    row.push_back(_zero);
    return row;
}

std::int32_t CEmulatedNetworkConverter::ReadExtended(void* block, double* readings, std::int32_t wanted,
                                                     std::int32_t* delivered, std::int32_t* waiting)
{
    std::lock_guard lock(_mutex);
    Converter& converter = _Converter(block);
    // A standard scan gives nothing here, just as ReadStandard gives nothing for an extended one.
    std::int64_t available = converter.scanning && converter.extended ? _Waiting(converter) : 0;
    const std::size_t length = _Row(converter, 0).size();
    // The smallest of three limits wins, and only whole rows count. Asked for 4 with 10 waiting,
    // it delivers 5 and leaves 5. With both groups at 0 to 15 a row has 34 values, so at most 11
    // rows fit in 400 readings.
    std::int64_t count = std::min<std::int64_t>(
        {1 + std::max(wanted, 0), available, static_cast<std::int64_t>(A::ExtendedReadings / length)});
    // Without a buffer no row is taken, so they all stay due and are reported as waiting.
    if (!readings) count = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        // The count is raised first, so the first row of a scan is number 1: an input of 1 V with
        // a step of 0.5 V starts at 1.5 V.
        const std::vector<double> row = _Row(converter, ++converter.taken);
        std::copy(row.begin(), row.end(), readings + i * static_cast<std::int64_t>(length));
    }
    available -= count;
    if (delivered) {
        // A forced count changes only the number reported; the rows copied and taken stay the
        // same.
        const auto forced = _results.find("Pub_ReadExScanDataDbl");
        *delivered = forced != _results.end() ? forced->second : static_cast<std::int32_t>(count);
    }
    if (waiting) *waiting = static_cast<std::int32_t>(std::clamp<std::int64_t>(available, 0, INT32_MAX));
    return 0;
}

std::int32_t CEmulatedNetworkConverter::ReadStandard(void* block, std::int32_t* maximum)
{
    std::lock_guard lock(_mutex);
    // Tested before the lookup, since _Converter would otherwise create an entry for the null
    // block.
    if (!block) return 1;
    Converter& converter = _Converter(block);
    // True for a block that never passed through PtrTransfer, which has no area to fill.
    if (!converter.scanData) return 1;
    auto& scanData = *static_cast<AD401ScanData*>(converter.scanData);
    const std::int64_t available = converter.scanning && !converter.extended ? _Waiting(converter) : 0;
    const std::size_t length = _Row(converter, 0).size();
    // Unlike ReadExtended, no extra scan is added: a null, zero or negative maximum delivers
    // nothing.
    const std::int64_t count = std::min<std::int64_t>(
        {maximum ? std::max(*maximum, 0) : 0, available, static_cast<std::int64_t>(A::ScanDataReadings / length)});
    // Runs on across the rows, so they lie end to end from the start of the area, over those of
    // the previous read.
    std::size_t next = 0;
    for (std::int64_t i = 0; i < count; ++i)
        for (const double reading : _Row(converter, ++converter.taken))
            scanData.Set(A::ScanReading, next++, reading);
    const auto forced = _results.find("Pub_ReadScanData");
    // Written even when no scan was delivered, so the block does not keep the count of an earlier
    // read.
    static_cast<AD401LibraryBlock*>(block)->Set(
        A::StandardScansDelivered, forced != _results.end() ? forced->second : static_cast<std::int32_t>(count));
    return 0;
}

std::int32_t CEmulatedNetworkConverter::EndScan(void* block)
{
    std::lock_guard lock(_mutex);
    _Log("Pub_EndScan");
    if (const auto found = _results.find("Pub_EndScan"); found != _results.end() && found->second > 0) {
        // The forced value is itself the countdown, shared by all blocks. With 2, two calls report
        // pending data and leave the scan running, and the third ends it.
        --found->second;
        return A::DataPending;
    }
    _Converter(block).scanning = false;
    return 0;
}

void CEmulatedNetworkConverter::Exit()
{
    // Every user of the library calls it before letting go; the converters
    // of the others go on.
    std::lock_guard lock(_mutex);
    _Log("Pub_Exit");
}

std::int32_t CEmulatedNetworkConverter::Other(const char* entry)
{
    std::lock_guard lock(_mutex);
    _Log(entry);
    return 1;
}

void CEmulatedNetworkConverter::Reset()
{
    std::lock_guard lock(_mutex);
    // The areas stay where the blocks' owners put them; nothing else does.
    for (auto& [block, converter] : _converters) {
        // Kept because ReadStandard writes through it, and blocks already handed over are not
        // handed over again after a reset.
        void* const scanData = converter.scanData;
        converter = Converter();
        converter.scanData = scanData;
    }
    _failures = 0;
    _lastError = A::NotConnected;
    _inputs.clear();
    _fullScale = 5.0;
    _zero = 0.0;
    _pacing = true;
    // The call log is not part of the reset; CallLogClear empties it.
    _results.clear();
}

void CEmulatedNetworkConverter::ConnectSet(int failures, int lastError)
{
    std::lock_guard lock(_mutex);
    // Any negative count becomes -1, the value OpenConnection never counts down. Connections
    // already open are unaffected.
    _failures = failures < 0 ? -1 : failures;
    _lastError = lastError;
}

void CEmulatedNetworkConverter::InputSet(int channel, int subchannel, double volts, double voltsPerScan)
{
    if (!std::isfinite(volts) || !std::isfinite(voltsPerScan)) return;
    std::lock_guard lock(_mutex);
    // A second setting for the same input replaces the first. A running scan uses it from its next
    // row, with the scan number going on.
    _inputs[{static_cast<std::uint16_t>(channel), static_cast<std::uint16_t>(subchannel)}] = {volts, voltsPerScan};
}

void CEmulatedNetworkConverter::ReferenceSet(double fullScale, double zero)
{
    std::lock_guard lock(_mutex);
    _fullScale = fullScale;
    _zero = zero;
}

void CEmulatedNetworkConverter::PacingSet(bool on)
{
    std::lock_guard lock(_mutex);
    _pacing = on;
}

bool CEmulatedNetworkConverter::ResultSet(const std::string& entry, int result)
{
    static const char* const known[] = {
        "Pub_SetRate",      "Pub_OfsCal",  "Pub_FsCal",          "Pub_PtrTransfer",
        "Pub_ExtendedScan", "Pub_EndScan", "Pub_GetSelfTestRst", "Pub_ReadExScanDataDbl",
        "Pub_ReadScanData"};
    // An unknown name is refused, so a misspelt entry in a scenario makes its command fail instead
    // of having no effect.
    if (std::find(std::begin(known), std::end(known), entry) == std::end(known)) return false;
    std::lock_guard lock(_mutex);
    _results[entry] = result;
    return true;
}

std::string CEmulatedNetworkConverter::CallLog() const
{
    std::lock_guard lock(_mutex);
    return _calls.Text();
}

void CEmulatedNetworkConverter::CallLogClear()
{
    std::lock_guard lock(_mutex);
    _calls.Clear();
}

bool CEmulatedNetworkConverter::Load(const std::string& path)
{
    // Comes first so that nothing of an earlier scenario remains, even if reading then fails. No
    // lock may be held here, because Reset and the setters behind _Command each lock the mutex.
    Reset();
    return ScenarioFileRead(path, "M40x", [this](const auto& w) { return _Command(w); });
}

bool CEmulatedNetworkConverter::Load(std::istream& in, const std::string& name)
{
    Reset();
    return ScenarioRead(in, name, "M40x", [this](const auto& w) { return _Command(w); });
}

// Needs at least one word. Numbers are converted before a setter is called, so a command with a
// malformed one changes nothing; false reports a line that was not accepted.
bool CEmulatedNetworkConverter::_Command(const std::vector<std::string>& w)
{
    if (w[0] == "connect" && (w.size() == 2 || w.size() == 3)) {
        int failures = 0;
        // Stays in force when the third word is left out.
        int lastError = A::NotConnected;
        if (!Number(w[1], failures) || (w.size() == 3 && !Number(w[2], lastError))) return false;
        ConnectSet(failures, lastError);
        return true;
    }
    if (w[0] == "input" && (w.size() == 4 || w.size() == 5)) {
        int channel = 0;
        int subchannel = 0;
        double volts = 0.0;
        double step = 0.0;
        // The channel limits are enforced here, as InputSet checks only the voltages.
        if (!Number(w[1], channel) || !Number(w[2], subchannel) || !Number(w[3], volts) ||
            (w.size() == 5 && !Number(w[4], step)) || channel < 0 || channel > 1 || subchannel < 0 || subchannel > 15)
            return false;
        InputSet(channel, subchannel, volts, step);
        return true;
    }
    if (w[0] == "reference" && w.size() == 3) {
        double fullScale = 0.0;
        double zero = 0.0;
        if (!Number(w[1], fullScale) || !Number(w[2], zero)) return false;
        ReferenceSet(fullScale, zero);
        return true;
    }
    if (w[0] == "result" && w.size() == 3) {
        int result = 0;
        return Number(w[2], result) && ResultSet(w[1], result);
    }
    if (w[0] == "pacing" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        PacingSet(w[1] == "on");
        return true;
    }
    return false;
}

} // namespace Orvik::HAL::StandIn
