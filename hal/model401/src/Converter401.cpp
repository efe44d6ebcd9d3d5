/*
 * Runs a network A/D converter through entries resolved from a library at run time. _SettingsApply
 * loads the library, hands it the addresses of the scan area and the block and fills the block;
 * _ConfigRecalculate then ends any running scan, rebuilds the list of keys, signs on, calibrates
 * and starts the new scan. After that each _ScannedAcquire pass splits the delivered rows into
 * keys, corrects them for drift and stores an average once enough scans are summed, or calls
 * _FakeScan in simulation. _Lock guards this shared state and is taken again in nested calls, so
 * it must be recursive.
 */
#include "HAL/Model401/Converter401.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "HAL/HostServices.h"
#include "HAL/Implementation/Text.h"
#include "HAL/Model401/AD401Dialog.h"
#include "Plintho/Debug.h"
#include "Plintho/Sync/Lock.h"
#include "xstl/exceptions.h"

namespace Orvik::HAL::Implementation {

namespace A = AD401;

namespace {

constexpr char LoadFailure[] = "Error Loading \"M40x.DLL\".";
constexpr char CorruptLibrary[] = "Corrupt Library, \"M40x.DLL\"";
constexpr char MapFailure[] = "Error creating DLL function map";
constexpr char NoAddress[] = "Couldn't find IP address in registry.  Please verify the IP address & run QVSettings.";
constexpr char BadAddress[] = "IP address is malformed in registry.  Please verify the IP address & run QVSettings.";
/// Rounds of the wait for pending data when a scan ends (10 ms each).
constexpr std::int32_t ScanEndRounds = 200;
/// DLL_Error_msg is read up to its null entry, but never beyond this many.
constexpr std::int32_t ErrorTableLimit = 1024;

void Debug(std::string_view text)
{
    Plintho::Debug::Output(text);
}

// Maps the stored scan type to the library's code: 0 gives 135, 4 gives 163. Another type gives 0,
// which _ConfigRecalculate reports as unsupported when it comes to start the scan.
std::uint8_t CodeOf(std::int32_t scanType)
{
    return scanType == A::StandardScan ? A::StandardCode : scanType == A::ExtendedScan ? A::ExtendedCode : 0;
}

} // namespace

CConverter401::CConverter401(bool simulation)
    : AVendorConverter(IID::Converter401, IID::InputUnits(IID::Converter401), simulation)
{
    DefaultsWrite(_Settings);
    _SettingsBackup = _Settings;
}

CConverter401::~CConverter401()
{
    // Comes before the lock is taken: the acquisition thread needs _Lock in _ScannedAcquire, so
    // waiting for it with the lock held could deadlock.
    _Stop();
    Plintho::Sync::CLock lock(_Lock, -1);
    if (_Library()) {
        // In simulation there is no scan or connection to end, but a loaded library still gets its
        // exit call.
        if (!_Simulation) {
            _ScanEnd();
            _EntryGet<M40x_CloseConnection>(CloseConnection)(_Block.data());
        }
        _EntryGet<M40x_Exit>(Exit)();
    }
    // The entries are addresses inside the library, so they are cleared before it is freed.
    _Entries.fill(nullptr);
    _LibraryFree();
}

// ---- Static helpers ---------------------------------------------------------------

void CConverter401::DefaultsWrite(AD401Settings& settings)
{
    // Begins with a fresh block so that fields not set below, such as the IP address, keep nothing
    // of their earlier contents.
    settings = AD401Settings();
    settings.Set(A::ScanType, A::StandardScan);
    settings.Set(A::Rate, A::RateDefault);
    settings.Set(A::Gain, 1.0);
    settings.Set(A::Channel0Gain, 1.0);
    settings.Set(A::Channel1Gain, 1.0);
    settings.Set(A::Averaging, A::AveragingDefault);
}

// Changes the given block in place and returns a record of the repairs. Later code depends on it:
// the gain divides the nominal full scale, the rate divides the averaging, and the averaging is a
// divisor in _AverageAccumulate. An averaging of 512 looks usable, but its low byte is 0, so it is
// repaired too.
CSettingsRepair CConverter401::SettingsRepair(AD401Settings& settings)
{
    CSettingsRepair repair;
    repair.Divisors(settings, A::Rate, A::Gain, A::Channel0Gain, A::Channel1Gain);
    // The library takes the low byte: 0 there cannot run.
    repair.Averaging(settings, A::Averaging, (settings.Get(A::Averaging) & 0xFF) == 0);
    return repair;
}

// ---- Public operations ------------------------------------------------------------

AD401Settings CConverter401::SettingsGet() const
{
    // Returns a copy made under the lock, so the caller can read it without holding the lock while
    // the acquisition thread goes on.
    Plintho::Sync::CLock lock(_Lock, -1);
    return _Settings;
}

AD401LibraryBlock CConverter401::LibraryBlockGet() const
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return _Block;
}

// Takes no lock around the modal dialog, so acquisition can go on while it is open; the dialog
// locks for itself when it counts the keys.
void CConverter401::EditSettings()
{
    CAD401Dialog dialog(*this);
    Host::DialogRun(dialog);
}

// Works from the library block and takes no lock, so _Lock is expected to be held. Averaging 20 at
// 10 Hz gives 2 s. In simulation with 4 keys the rate is shared, 10 / (5 x 4) = 0.5 Hz, and the
// same averaging gives 40 s.
double CConverter401::_IntervalLocked() const
{
    const double rate = _Block.Get(A::BlockRateCopy);
    if (rate == 0.0) return 1.0;
    double r = rate;
    if (_Simulation && _Codes.size() > 1) r /= 5.0 * static_cast<double>(_Codes.size());
    return _Block.Get(A::AveragingByte) / r;
}

// ---- Settings ---------------------------------------------------------------------

void CConverter401::_CreateDllFunctionMap()
{
    // Each address lands at the index its name has in EntryNames, and the Entry values are those
    // indexes. Reordering one without the other would make _EntryGet call the wrong function
    // through the wrong signature.
    _LibraryLoad(A::LibraryName, A::EntryNames, _Entries, LoadFailure, CorruptLibrary);
}

// The entry is the address of a table, not of a function, so it is cast to an array of texts. Its
// length is known only from the closing null, which is why the loop walks up to the result instead
// of indexing directly: with six texts, result 6 stops at the null and gives "unknown error 6".
std::string CConverter401::_ErrorText(std::int32_t result) const
{
    const auto* table = static_cast<const char* const*>(_Entries[ErrorMessages]);
    if (table && result >= 0 && result < ErrorTableLimit) {
        for (std::int32_t i = 0; table[i] != nullptr; ++i)
            if (i == result) return table[i];
    }
    return Text("unknown error ", result);
}

void CConverter401::_SettingsApply(const std::vector<char>& parameters, const ChannelValues& values,
                                   const ChannelValues& secondValues)
{
    // Held across both steps, so no acquisition pass can combine the new second values, which
    // _ScannedAcquire subtracts from the readings, with the old settings.
    Plintho::Sync::CLock lock(_Lock, -1);
    _SecondValues = secondValues;
    _SettingsApply(parameters, values);
}

// Takes over the stored settings, loads the library and prepares the block, but starts no scan;
// that is left to _ConfigRecalculate. A failure to load does not stop the rest, so settings and
// values are in place either way.
void CConverter401::_SettingsApply(const std::vector<char>& parameters, const ChannelValues& values)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    // A block of another size is none: the settings stay as they were.
    if (AD401Settings stored; stored.ImageRead(parameters)) {
        // The repair works on the local copy, so _Settings receives only repaired contents.
        const CSettingsRepair repair = SettingsRepair(stored);
        _Settings = stored;
        _RepairNote(repair);
    }
    try {
        _CreateDllFunctionMap();
        // Both areas are cleared by assignment, which keeps their addresses. The library holds on
        // to those addresses after the transfer below, so these members must not move while it is
        // loaded.
        _ScanData = AD401ScanData();
        _Block = AD401LibraryBlock();
        _Block.Set(A::PointersFlag, std::uint8_t{1});
        if (_EntryGet<M40x_PtrTransfer>(PtrTransfer)(_ScanData.data(), _Block.data()) == 0) throw Failure{MapFailure};
        _EntryGet<M40x_BlockCall>(NetworkEventThread)(_Block.data());
        _EntryGet<M40x_BlockCall>(NoCallback)(_Block.data());
    } catch (const Failure& failure) {
        // The settings below are still taken: the device keeps them for its
        // configuration document.
        _LibraryFailed(failure.text, _LibraryGet());
    }
    // Has to follow the clearing of the block above, which would otherwise wipe these fields
    // again.
    _Block.Set(A::ScanTypeCode, CodeOf(_Settings.Get(A::ScanType)));
    _Block.Set(A::ListCount, std::uint8_t{0});
    _Block.Set(A::AveragingByte, static_cast<std::uint8_t>(_Settings.Get(A::Averaging) & 0xFF));
    _Block.Set(A::BlockRate, _Settings.Get(A::Rate));
    _Block.Set(A::BlockRateCopy, _Settings.Get(A::Rate));
    _Block.Set(A::AppliedFlag, std::uint8_t{1});
    _Values = values;
    // The two reference keys get an entry here, but _Measured is emptied just below, so neither is
    // averaged or stored until a scan row has held it.
    _Values[{A::ZeroChannel, 0}] = 0.0;
    _Values[{A::FullScaleChannel, 0}] = 5000.0;
    _Measured.clear();
    _ScanCount = 0;
    _Sums.clear();
    // The first extended read therefore asks for nothing beyond the one scan it delivers; later
    // passes raise this from the count the library reports as waiting.
    _ScansRequested = 0;
    _SettingsBackup = _Settings;
}

std::vector<char> CConverter401::_SettingsImageLocked() const
{
    return _Settings.ImageGet();
}

// Takes a value in volts: 1.5 becomes 1500 for millivolts and stays 1.5 for volts. Another unit
// throws std::invalid_argument.
double CConverter401::_UnitConvert(Orvik::Unit::Type units, double value)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    if (units == Orvik::Unit::Millivolts) return value * 1000.0;
    if (units == Orvik::Unit::Volts) return value;
    throw std::invalid_argument("Unit");
}

// ---- Sign-on and reconfiguration ----------------------------------------------------

void CConverter401::_SignOn(const std::string& address)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    Debug("Signing on to 401...\n");
    if (address.empty()) {
        Host::MessageShow({NoAddress, "", Host::Buttons::Ok, Host::Icon::Warning, Host::Answer::Ok});
        return;
    }
    if (address.size() > A::IpAddressLength) {
        Host::MessageShow({BadAddress, "", Host::Buttons::Ok, Host::Icon::Warning, Host::Answer::Ok});
        return;
    }
    // Writes all 16 bytes, padding with zeros, so a short address leaves no tail of a longer one
    // stored before.
    for (std::size_t i = 0; i < A::IpAddressSize; ++i)
        _Settings.Set(A::IpAddress, i, i < address.size() ? address[i] : '\0');
    StatusUpdate(
        Text("Signing on to hardware at IP ", address, " at ", Plintho::System::Time::CTime(true).str(), "..."));
    try {
        // Opens a connection only when the library reports none, so a reconfiguration goes on with
        // the one already open.
        if (_EntryGet<M40x_GetLastError>(GetLastError)(_Block.data()) == A::NotConnected) {
            // The question lets go of the device lock: the library is asked
            // afresh on every round.
            while (_EntryGet<M40x_OpenConnection>(OpenConnection)(_Block.data(), address.c_str(), A::Port) == 0) {
                StatusUpdate("failed!\r\n");
                const std::string text =
                    std::string(_ScanCount != 0 ? "Hardware connection was lost" : "Could not connect to hardware") +
                    ".  Please check that hardware has power, cable is properly seated, and IP " + address +
                    " is reachable." +
                    "  If you wish to change the IP address, exit Quorvane and run QVSettings.  Choose Abort to exit, "
                    "Retry to attempt to reconnect, or Ignore to run in simulation mode.";
                // A false answer leaves without a sign-on; the caller then looks at the stop
                // request and at _Simulation to decide whether to continue.
                if (!_SignOnRetry(text, "Trying to reconnect to 401...")) return;
                // The lock was free during the question, so the library may have been unloaded
                // meanwhile; its entries must not be called before this check.
                if (!_Library()) throw Failure{LoadFailure};
            }
        }
    } catch (...) {
        // Only logs: the exception travels on to _ConfigRecalculate, which reports a Failure
        // through _ReconfigureFailed.
        Debug("Fatal error: can't connect to 401\r\n.");
        throw;
    }
    _Simulation = false;
    _SignedOn(_LibraryGet());
    Host::Post(Host::ConnectionMessage{Host::ConnectionKind::Network, 0, address});
}

// Rebuilds the scan from the channel list. The order matters: the old scan is drained while the
// library still runs it, then the keys and ranges are rebuilt, and only then does the converter
// get its rate, calibration and start call. Simulation stops after the keys and the drift reset,
// which _FakeScan and the interval need as well.
void CConverter401::_ConfigRecalculate(const Channels& channels)
{
    // Read before the device lock: the host's profile may live on the
    // user-interface thread, which may itself wait for the lock.
    const std::string address = Host::ProfileTextGet(Host::Profile::IpAddress401);
    Plintho::Sync::CLock lock(_Lock, -1);
    _RepairSay();
    try {
        // A count of 0 means no scan has been taken since the last rebuild, so there is nothing to
        // drain.
        if (_ScanCount != 0) _ScanEnd();
        _ScanCount = 0;
        _Sums.clear();
        _Measured.clear();

        _Codes.clear();
        std::vector<std::int32_t> ad0;
        std::vector<std::int32_t> ad1;
        _FlagAD6 = _FlagAD7 = _FlagMuxInverted = 0;
        const std::uint8_t code = _Block.Get(A::ScanTypeCode);
        _ExtendedFlag = code == A::ExtendedCode ? 1 : 0;
        std::uint8_t lastChannel = 0;
        for (const auto& [key, active] : channels) {
            lastChannel = static_cast<std::uint8_t>(key.channel);
            // A sub-channel the multiplexer cannot select would also stretch
            // the rows beyond the library's area.
            if (key.channel >= A::ChannelCount || !active || !_SubchannelScannable(key)) continue;
            // The channel goes into the high four bits and the inverted sub-channel into the low
            // four: channel 2, sub-channel 3 is 0x23, and 0x23 ^ 0x0F gives 0x2C.
            const auto digOut = static_cast<std::uint8_t>(((key.channel * 16 + key.subchannel) ^ 0x0F) & 0xFF);
            DebugText("Adding channel ", key.channel, ", subchannel ", key.subchannel, " to scan: true\n",
                      " digOut code: ", Hex(digOut), "\n");
            _Codes[key] = digOut;
            if (key.channel == 0) ad0.push_back(key.subchannel);
            if (key.channel == 1) ad1.push_back(key.subchannel);
            if (key.channel == A::FullScaleChannel) _FlagAD6 = 1;
            if (key.channel == A::ZeroChannel) _FlagAD7 = 1;
        }
        // Front and back are the lowest and highest sub-channel only if the list comes in
        // ascending order. The library is given a range, not a list, so sub-channels 2 and 5 make
        // it read 2 to 5, and the rows hold 3 and 4 as well. -1 marks a channel that is not
        // scanned.
        _AD0First = ad0.empty() ? -1 : ad0.front();
        _AD0Last = ad0.empty() ? -1 : ad0.back();
        _AD1First = ad1.empty() ? -1 : ad1.front();
        _AD1Last = ad1.empty() ? -1 : ad1.back();
        // Forgets the drift of the previous scan and starts from the full scale expected at this
        // gain: gain 2 gives 5000 / 2 = 2500.
        _Drift.Reset(A::FullScaleNominal / _Settings.Get(A::Gain));

        if (!_Simulation) {
            _SignOn(address);
            // The sign-on can wait a long time for the user, so a stop asked for meanwhile is
            // honoured before the converter is called again.
            if (_StopRequested()) return;
        }
        // Tested a second time because the user can choose simulation during the sign-on.
        if (_Simulation) return;

        std::array<char, A::SelfTestSize> selfTest{};
        _EntryGet<M40x_GetSelfTestRst>(GetSelfTestRst)(_Block.data(), selfTest.data());
        // Ends the text inside the buffer even if the library filled it completely, since the
        // string below is read up to a zero.
        selfTest.back() = '\0';
        Debug(std::string(selfTest.data()) + "\n");
        StatusUpdate("done\r\n");

        // No rate (0): the converter runs at its own and a pass takes a
        // second.
        const bool rated = _Settings.Get(A::Rate) != 0.0;
        double rate = _Settings.Get(A::Rate);
        if (rated) {
            // The rate is passed by address, so the library can replace it with the one it will
            // run; a usable result is kept in _Settings below.
            const std::int32_t rateResult = _EntryGet<M40x_SetRate>(SetRate)(_Block.data(), &rate);
            const std::string rateText =
                Text("Setting rate to ", rate, "Hz.\r\n", "Result: \"", _ErrorText(rateResult), "\"\n");
            Debug(rateText);
            StatusUpdate(rateText);
            // A rate the converter cannot run would divide by zero later on.
            if (DivisorUsable(rate)) _Settings.Set(A::Rate, rate);
        }

        // A failed offset or full-scale calibration is only logged; the scan is started all the
        // same.
        double offset = 0.0;
        if (const std::int32_t r = _EntryGet<M40x_Calibrate>(OfsCal)(_Block.data(), &offset); r != 0)
            DebugText("Problem with offset calibration (", offset, "): \"", _ErrorText(r), "\"\n");
        double fullScale = 0.0;
        if (const std::int32_t r = _EntryGet<M40x_Calibrate>(FsCal)(_Block.data(), &fullScale); r != 0)
            DebugText("Problem with fullscale calibration (", fullScale, "): \"", _ErrorText(r), "\"\n");

        Debug("Initializing Scan...\n");
        rate = _Settings.Get(A::Rate);
        // Sent again after the calibrations, now with the stored rate, which is the one the first
        // call handed back if it could divide.
        if (rated) _EntryGet<M40x_SetRate>(SetRate)(_Block.data(), &rate);
        const std::uint8_t averaging = _Block.Get(A::AveragingByte);
        _EntryGet<M40x_ResetScanDataObj>(ResetScanDataObj)(_Block.data(), code, lastChannel, averaging, rate);
        DebugText("Averaging: ", static_cast<unsigned>(averaging), ".\n");

        if (code == A::StandardCode) {
            _EntryGet<M40x_StartScan>(StartScan)(_Block.data(), code, lastChannel);
        } else if (code == A::ExtendedCode) {
            // Unlike StartScan, this call reports its outcome: 0 means refused and becomes a
            // Failure listing the parameters.
            if (_EntryGet<M40x_ExtendedScan>(ExtendedScanEntry)(_Block.data(), _AD0First, _AD0Last, _AD1First, _AD1Last,
                                                                _FlagAD6, _FlagAD7, _ExtendedFlag,
                                                                _FlagMuxInverted) == 0)
                throw Failure{Text("Error Starting extended scan.\n", "Parameters: \n", "lAD0FirstChan = ", _AD0First,
                                   ", lAD0LastChan = ", _AD0Last, "\n", "lAD1FirstChan = ", _AD1First,
                                   ", lAD1LastChan = ", _AD1Last, "\n", "flgAD6 = ", unsigned{_FlagAD6}, ", flgAD7 = ",
                                   unsigned{_FlagAD7}, ", flgMuxInverted = ", unsigned{_FlagMuxInverted}, ".")};
        } else {
            throw Failure{Text("Error starting scan.  Unsupported scan type found: ", unsigned{code}, ".\n")};
        }
    } catch (const Failure& failure) {
        Debug("Orvik::HAL::Imp::AAnalogInput::_ConfigRecalculate (). Exception: " + failure.text + "\n");
        _ReconfigureFailed(failure.text);
    } catch (const std::invalid_argument&) {
        throw xstl::bad_object();
    }
}

// Asks the library to end the scan and, as long as it answers that data is pending, reads that
// data and throws it away. Does nothing without a library. The waits add up to 200 x 10 ms = 2 s
// at most, besides the time spent in the calls themselves.
void CConverter401::_ScanEnd()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    if (!_Library()) return;
    Debug("Ending scan.\n");
    std::int32_t wanted = 1;
    std::int32_t excised = 0;
    std::int32_t calls = 0;
    try {
        // Bounded: a converter that keeps reporting pending data does not
        // hold the device lock for ever.
        while (calls < ScanEndRounds && _EntryGet<M40x_EndScan>(EndScan)(_Block.data()) == A::DataPending) {
            Debug("\tPending... retrying.\n");
            std::int32_t delivered = 0;
            std::int32_t waiting = 0;
            _EntryGet<M40x_ReadExScanDataDbl>(ReadExScanDataDbl)(_Block.data(), _ExtendedReadings.data(),
                                                                 _ExtendedStatus.data(), wanted, &delivered, &waiting);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            excised += std::max(delivered, 0);
            // The next read asks for what is still waiting, within 0 to 10: 25 waiting scans are
            // asked for as 10, and the rest is left to later rounds.
            wanted = std::clamp(waiting, 0, A::ExtendedScansWanted);
            ++calls;
        }
    } catch (...) {
        // The drained readings are discarded anyway.
    }
    DebugText("     ******* SCAN ENDING: ", excised, " scans excised in ", calls, " ReadExScanDblData() Calls.\n");
    Debug("     ******* Scan ended.\n");
}

// ---- Acquisition ------------------------------------------------------------------------

double CConverter401::_SimulatedWaitGet() const
{
    // The simulated pass sleeps the interval, or half of it below a second.
    if (!_Simulation) return 0.0;
    // The result is in milliseconds: an interval of 2 s waits 2000, one of 0.4 s waits 200.
    const double interval = _IntervalLocked();
    return interval >= 1.0 ? interval * 1000.0 : interval * 500.0;
}

// Must count exactly the readings _ScannedAcquire takes per scan, or its row bound would be wrong.
// An extended scan of sub-channels 2 to 5 on channel 0 has 4 + 2 = 6 readings. A standard scan
// with no keys gives 0, so callers guard before dividing.
std::size_t CConverter401::_RowLength(std::uint8_t code) const
{
    std::size_t length = 0;
    if (_AD0First >= 0) length += static_cast<std::size_t>(_AD0Last - _AD0First + 1);
    if (_AD1First >= 0) length += static_cast<std::size_t>(_AD1Last - _AD1First + 1);
    length += (_FlagAD6 || code == A::ExtendedCode) ? 1 : 0;
    length += (_FlagAD7 || code == A::ExtendedCode) ? 1 : 0;
    return length;
}

// Expects _ScanCount to include the current scan already. All keys share that count, so they
// finish in the same scan: with averaging 4, at counts 4, 8 and so on. Readings 1.0, 1.2, 1.1 and
// 1.3 sum to 4.6 and give 1.15. The averaging must not be 0, which SettingsRepair ensures for
// stored settings.
std::optional<double> CConverter401::_AverageAccumulate(const ChannelKey& key, double value)
{
    double& sum = _Sums[key];
    sum += value;
    const std::int32_t averaging = _Settings.Get(A::Averaging);
    if (_ScanCount % averaging != 0) return std::nullopt;
    const double average = sum / averaging;
    sum = 0.0;
    DebugText("Finished averaging for channel (", key.channel, ", ", key.subchannel, ") = ", average, " over ",
              averaging, " points.\n");
    return average;
}

// Makes one pass under the lock: reads what the library has, cuts it into rows and handles each
// row as one scan. A pass that brings no row stores nothing but still reports the interval to the
// host.
void CConverter401::_ScannedAcquire()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    if (_Simulation) {
        _FakeScan();
        return;
    }
    const std::uint8_t code = _Block.Get(A::ScanTypeCode);
    std::int32_t delivered = 0;
    std::size_t capacity = 0;
    std::int32_t asked = 0;
    if (code == A::ExtendedCode) {
        delivered = 1;
        std::int32_t waiting = 0;
        // The scan delivered and those asked for beyond it must fit the
        // area, whatever length the rows have now.
        const std::size_t rowLength = std::max<std::size_t>(_RowLength(code), 1);
        // A row of 34 readings fits 400 / 34 = 11 times, so at most 10 scans are asked for beyond
        // the first, 374 readings in all.
        const std::int32_t beyond =
            std::clamp(static_cast<std::int32_t>(A::ExtendedReadings / rowLength) - 1, 0, A::ExtendedScansWanted);
        // The request dates from the previous pass, when rows may have been shorter, so it is
        // limited again before use.
        _ScansRequested = std::clamp(_ScansRequested, 0, beyond);
        asked = _ScansRequested + 1;
        _EntryGet<M40x_ReadExScanDataDbl>(ReadExScanDataDbl)(
            _Block.data(), _ExtendedReadings.data(), _ExtendedStatus.data(), _ScansRequested, &delivered, &waiting);
        // With 3 scans waiting, the next pass asks for 3 beyond the first, so a backlog shrinks
        // instead of growing.
        _ScansRequested = std::clamp(waiting, 0, beyond);
        capacity = A::ExtendedReadings;
    } else if (code == A::StandardCode) {
        std::int32_t maximum = A::StandardScansWanted;
        _EntryGet<M40x_ReadScanData>(ReadScanData)(_Block.data(), &maximum);
        // A standard read reports its number of scans through the library block, not through its
        // arguments.
        delivered = _Block.Get(A::StandardScansDelivered);
        asked = A::StandardScansWanted;
        capacity = A::ScanDataReadings;
    } else {
        throw std::runtime_error(Text("Unsupported scan type: ", unsigned{code}, ".\n"));
    }
    const auto reading = [&](std::size_t index) {
        return code == A::ExtendedCode ? _ExtendedReadings[index] : _ScanData.Get(A::ScanReading, index);
    };
    // Never more rows than the area holds, whatever the library reports.
    const std::size_t rowLength = _RowLength(code);
    std::size_t scans = static_cast<std::size_t>(std::max(delivered, 0));
    // With rows of 4 readings the standard area allows 6172 / 4 = 1543 scans. A row length of 0
    // takes no readings, so only the number asked for limits the count.
    scans = std::min(scans, rowLength > 0 ? capacity / rowLength : static_cast<std::size_t>(asked));

    if (scans > 0) {
        const std::size_t listed = std::min<std::size_t>(_Block.Get(A::ListCount), capacity);
        for (std::size_t i = 0; i < listed; ++i)
            DebugText("[", i, "]: ", reading(i), "\n");
        // Runs on across all rows of the pass and is never reset between scans, so the takes below
        // must follow the row's order exactly; a skipped or swapped one would shift every later
        // reading to a wrong key.
        std::size_t next = 0;
        for (std::size_t scan = 0; scan < scans; ++scan) {
            // Wraps to 1, not 0, because _ConfigRecalculate reads 0 as no scan taken.
            _ScanCount = _ScanCount == INT32_MAX ? 1 : _ScanCount + 1;
            _ScanTime.Acquire();
            const auto take = [&](const ChannelKey& key) {
                _Measured.insert(key);
                return _Values[key] = reading(next++);
            };
            if (_AD0First >= 0)
                for (std::int32_t s = _AD0First; s <= _AD0Last; ++s)
                    take({0, static_cast<std::uint16_t>(s)});
            if (_AD1First >= 0)
                for (std::int32_t s = _AD1First; s <= _AD1Last; ++s)
                    take({1, static_cast<std::uint16_t>(s)});
            bool fullScaleTaken = false;
            bool zeroTaken = false;
            double fullScale = 0.0;
            double zero = 0.0;
            if (_FlagAD6 || code == A::ExtendedCode) {
                fullScale = take({A::FullScaleChannel, 0});
                fullScaleTaken = true;
            }
            if (_FlagAD7 || code == A::ExtendedCode) {
                zero = take({A::ZeroChannel, 0});
                zeroTaken = true;
            }
            // The zero goes in first, because the full-scale update subtracts the zero drift that
            // this call has just brought up to date.
            if (zeroTaken) _Drift.ZeroUpdate(zero, 2, static_cast<std::uint32_t>(_ScanCount));
            if (fullScaleTaken)
                _Drift.FullScaleUpdate(fullScale - _Drift.ZeroDriftGet(2), static_cast<std::uint32_t>(_ScanCount));
            // Without a full-scale value yet, a factor of 1 leaves the readings unscaled.
            const double scale = _Drift.FullScaleNowGet() != 0.0 ? _Drift.ScaleGet() : 1.0;
            for (const auto& [key, raw] : _Values) {
                // Only what a row held: the rest has no value.
                if (_Measured.count(key) == 0) continue;
                const auto second = _SecondValues.find(key);
                // Raw 2.5 with a second value of 0.1 and a scale of 1.002 gives 2.4 x 1.002 =
                // 2.4048; a key without a second value has nothing subtracted.
                const double corrected = (raw - (second != _SecondValues.end() ? second->second : 0.0)) * scale;
                DebugText("  Corrected reading on channel (", key.channel, ",", key.subchannel, ") is ", corrected,
                          ".\n");
                // Yields a value only in the scan that completes an average, which is stored with
                // that scan's time.
                if (const auto average = _AverageAccumulate(key, corrected)) _ValueStore(key, *average, _ScanTime);
            }
        }
    }
    _Block.Set(A::PassFlag, std::uint8_t{0});
    Host::Post(Host::ScanIntervalMessage{static_cast<float>(_IntervalLocked())});
}

// Stands in for a converter pass and runs under the lock its caller holds. Each key's value takes
// a small random step from where it was, so it wanders instead of jumping, and is stored at once
// without averaging. For example, a remainder of 7500 gives 0.000075 - 0.00005 = +0.000025 V.
void CConverter401::_FakeScan()
{
    _ScanTime.Acquire();
    _ScanCount = _ScanCount == INT32_MAX ? 1 : _ScanCount + 1;
    // A step in [-0.00005, +0.00005) V, in floating point.
    const auto step = [this] { return (_Random.Next() % 10000) / 100000000.0 - 0.00005; };
    // The probes simulated are the ones that have a value.
    for (const auto& [key, code] : _Codes) {
        _CurrentChannel = static_cast<std::uint8_t>(key.channel);
        _CurrentCode = code;
        // Goes on from the last value held for the key, measured or configured; a key without one
        // is created and starts at 0.
        double& value = _Values[key];
        value += step();
        DebugText("Channel: (", key.channel, ",", key.subchannel, ") = ", value, " adjusted by approx: ", step(), "\n");
        _ValueStore(key, value, _ScanTime);
    }
    DebugText(" Fake scan ", _ScanCount, " completed.\r\n");
    Host::Post(Host::ScanIntervalMessage{static_cast<float>(_IntervalLocked())});
}

} // namespace Orvik::HAL::Implementation
