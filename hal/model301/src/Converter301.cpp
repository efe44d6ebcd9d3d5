/*
 * Runs the USB converter from library load to published values. _ConfigRecalculate builds the
 * probe list, signs on and starts the scan; each _ScannedAcquire call then makes one pass under
 * _Lock, simulated or real. A real pass switches probes at fixed deadlines while _FetchAndSort
 * hands readings to the sorter, whose completions reach _ProbeComplete, which keeps raw averages
 * and drift references. Drift correction is applied only when the pass publishes. Read errors and
 * silent probes lead to _Restart, while a Failure during a pass requests a reconfiguration.
 */
#include "HAL/Model301/Converter301.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "HAL/HostServices.h"
#include "HAL/Implementation/Text.h"
#include "HAL/Model301/AD301Dialog.h"
#include "Plintho/Debug.h"
#include "Plintho/Sync/Lock.h"
#include "xstl/exceptions.h"

namespace Orvik::HAL::Implementation {

namespace A = AD301;

namespace {

constexpr char LoadFailure[] = "Error Loading \"AD_USB2k.DLL\".";
constexpr char CorruptLibrary[] = "Corrupt Library, \"AD_USB2k.DLL\"";
constexpr char StartFailure[] = "Error starting scan.";
constexpr auto ProbeChangePause = std::chrono::milliseconds(10);
/// Between probe changes the pass polls the library; when nothing waits it
/// yields this long, so a pass never spins a core.
constexpr auto IdlePause = std::chrono::milliseconds(1);
/// How long the last probe of a cycle may take to complete: this many probe
/// periods beyond the cycle, but never less than DrainMinimum.
constexpr std::int64_t DrainPeriods = 4;
// The larger limit wins: with a probe period of 10 ms four periods are only 40 ms, so 200 ms
// applies; with 100 ms the limit is 400 ms.
constexpr auto DrainMinimum = std::chrono::milliseconds(200);

void Debug(std::string_view text)
{
    Plintho::Debug::Output(text);
}

// Nanoseconds of the steady clock, so setting the system time cannot move a probe deadline.
std::int64_t CounterNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ticks per second of CounterNow; the two must change together.
constexpr std::int64_t CounterFrequency = std::nano::den;

} // namespace

CConverter301::CConverter301(bool simulation)
    : AVendorConverter(IID::Converter301, IID::InputUnits(IID::Converter301), simulation)
{
    DefaultsWrite(_Settings);
}

// The thread is stopped before _Lock is taken, because a pass needs the same lock to finish. The
// scan is ended while the entry pointers are still valid; they are cleared before the library they
// point into is freed.
CConverter301::~CConverter301()
{
    _Stop();
    Plintho::Sync::CLock lock(_Lock, -1);
    if (!_Simulation && _Library()) _EntryGet<AD_USB_EndScan>(EndScan)(_Settings.Get(A::DeviceNumber));
    _Entries.fill(nullptr);
    _LibraryFree();
}

// ---- Static helpers ---------------------------------------------------------------

void CConverter301::DeviceStatusWrite(std::ostream& out, std::uint32_t status)
{
    // Zero has no bit to match in the table, so it needs its own text.
    if (status == 0) {
        out << A::NoError;
        return;
    }
    for (const auto& [bit, text] : A::DeviceStatusTexts)
        if (status & bit) out << text;
}

// Several bits give several lines in table order: 0x180 writes the disconnected line, then the
// hardware I/O line. A status with none of the listed bits writes nothing.
void CConverter301::ScanErrorWrite(std::ostream& out, std::uint32_t status)
{
    for (const auto& [bit, text] : A::ScanErrorTexts)
        if (status & bit) out << text;
}

// Starts from a fresh block, so nothing of the old settings survives. The reference fields need an
// explicit -1, since 0 is a valid channel and sub-channel.
void CConverter301::DefaultsWrite(AD301Settings& settings)
{
    settings = AD301Settings();
    settings.Set(A::Rate, A::RateDefault);
    settings.Set(A::Gain, 1.0);
    settings.Set(A::Channel0Gain, 1.0);
    settings.Set(A::Channel1Gain, 1.0);
    settings.Set(A::Averaging, A::AveragingDefault);
    settings.Set(A::Zero0Subchannel, std::int16_t{-1});
    settings.Set(A::Zero1Subchannel, std::int16_t{-1});
    settings.Set(A::FullScaleReferenceChannel, std::int16_t{-1});
    settings.Set(A::FullScaleReferenceSubchannel, std::int16_t{-1});
}

CSettingsRepair CConverter301::SettingsRepair(AD301Settings& settings)
{
    CSettingsRepair repair;
    repair.Divisors(settings, A::Rate, A::Gain, A::Channel0Gain, A::Channel1Gain);
    repair.Averaging(settings, A::Averaging);
    return repair;
}

// Four probes with averaging 3 and discard 1 at 10 Hz take 4 x (3 + 1) / 10 = 1.6 seconds. Both
// counts become doubles before the addition, so large settings cannot wrap around in 32 bits.
double CConverter301::IntervalOf(std::size_t probes, std::uint32_t averaging, std::uint32_t discard, double rate)
{
    if (rate == 0.0) return 1.0;
    return static_cast<double>(probes) * (static_cast<double>(averaging) + static_cast<double>(discard)) / rate;
}

// Only A/D channels 0 and 1 have a gain of their own. Raw 0xC00000 on channel 0 with gains 2 and 5
// is a quarter of the span above zero: 2500 mV / 10 = 250 mV.
double CConverter301::CountsConvert(const AD301Settings& settings, std::uint32_t raw, std::uint16_t channel)
{
    double gain = settings.Get(A::Gain);
    if (channel == 0) gain *= settings.Get(A::Channel0Gain);
    if (channel == 1) gain *= settings.Get(A::Channel1Gain);
    return A::CountsToMillivolts(raw, gain);
}

// ---- Public operations ------------------------------------------------------------

AD301Settings CConverter301::SettingsGet() const
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return _Settings;
}

void CConverter301::EditSettings()
{
    CAD301Dialog dialog(*this);
    Host::DialogRun(dialog);
}

double CConverter301::_IntervalLocked() const
{
    return IntervalOf(_Codes.size(), _Settings.Get(A::Averaging), _Settings.Get(A::Discard), _Settings.Get(A::Rate));
}

// ---- Settings ---------------------------------------------------------------------

void CConverter301::_CreateDllFunctionMap()
{
    // The callback acts on entry 0 alone and calls it through _Entries, so that slot must be
    // filled by the time the callback runs.
    _LibraryLoad(A::LibraryName, A::EntryNames, _Entries, LoadFailure, CorruptLibrary, [this](std::size_t i) {
        if (i == DisableDialog) _EntryGet<AD_USB_DisableDialog>(DisableDialog)();
    });
}

// Takes a copy, so the repair is finished before the live settings change and no unusable divisor
// shows up in them in between.
void CConverter301::_SettingsTake(AD301Settings settings)
{
    const CSettingsRepair repair = SettingsRepair(settings);
    _Settings = settings;
    _RepairNote(repair);
}

void CConverter301::_SettingsApply(const std::vector<char>& parameters, const ChannelValues& values,
                                   const ChannelValues&)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    try {
        _CreateDllFunctionMap();
    } catch (const Failure& failure) {
        // The settings below are still taken: the device keeps them for its
        // configuration document.
        _LibraryFailed(failure.text, _LibraryGet());
    }
    if (_Simulation && !_FaultGet()) Host::Post(Host::SimulationStateMessage{true, {}});
    // A block of another size is none: the settings stay as they were.
    if (AD301Settings stored; stored.ImageRead(parameters)) _SettingsTake(stored);
    _Values = values;
    // Nominal starting values of the two references, in millivolts; 5000 matches the value _Drift
    // is reset to. A real pass does not publish them before the probe has been measured.
    _Values[{A::ZeroChannel, 0}] = 0.0;
    _Values[{A::FullScaleChannel, 0}] = 5000.0;
    // A count of zero makes a failed sign-on report a first connection rather than a lost one.
    _ScanCount = 0;
}

void CConverter301::_SettingsApply(const std::vector<char>& parameters, const ChannelValues& values)
{
    _SettingsApply(parameters, values, ChannelValues());
}

std::vector<char> CConverter301::_SettingsImageLocked() const
{
    return _Settings.ImageGet();
}

// Stored values are millivolts, so 2500 is returned as 2500 or as 2.5 volts. Other units throw
// std::invalid_argument.
double CConverter301::_UnitConvert(Orvik::Unit::Type units, double value)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    if (units == Orvik::Unit::Millivolts) return value;
    if (units == Orvik::Unit::Volts) return value / 1000.0;
    throw std::invalid_argument("Unit");
}

// ---- Sign-on and reconfiguration ----------------------------------------------------

void CConverter301::_SignOn()
{
    // The callers already hold _Lock, so this depends on the lock being re-entrant.
    Plintho::Sync::CLock lock(_Lock, -1);
    Debug("Signing on to 301...\n");
    StatusUpdate(Text("Signing on to USB device ", _Settings.Get(A::DeviceNumber), " at ",
                      Plintho::System::Time::CTime(true).str(), "..."));
    for (;;) {
        // Read afresh on every round: the question lets go of the device lock.
        if (!_Library()) throw Failure{LoadFailure};
        const std::uint16_t device = _Settings.Get(A::DeviceNumber);
        // Both lists have 32 slots, and only slot 0 is filled, to match the count of 1. The
        // library gets them as plain pointers.
        std::array<std::uint16_t, A::DeviceListSize / 2> devices{};
        devices[0] = device;
        std::int32_t count = 1;
        std::array<double, A::RateListSize / sizeof(double)> rates{};
        rates[0] = _Settings.Get(A::Rate);
        const std::uint8_t result =
            _EntryGet<AD_USB_InitAllDevices>(InitAllDevices)(devices.data(), &count, rates.data(), 0);
        // Success needs both a non-zero result and a device still present in slot 0.
        if (result != 0 && devices[0] != 0) {
            _Simulation = false;
            _SignedOn(_LibraryGet());
            Host::Post(Host::ConnectionMessage{Host::ConnectionKind::Usb, device, std::string()});
            return;
        }
        StatusUpdate("failed!\r\n");
        std::array<std::uint16_t, A::DeviceListSize / 2> list{};
        list[0] = device;
        std::uint32_t status = 0;
        _EntryGet<AD_USB_GetLastInitStat>(GetLastInitStat)(list.data(), &status);
        std::ostringstream lines;
        DeviceStatusWrite(lines, status);
        StatusUpdate(lines.str());

        // _ScanCount is non-zero only after a pass has begun. _Restart signs on before _ScanStart
        // clears the count, so a connection lost in operation is reported as lost.
        const std::string text =
            std::string(_ScanCount != 0 ? "Hardware connection was lost" : "Could not connect to hardware") +
            ".  Please check that hardware has power and cable is properly seated." +
            "  Choose Abort to exit, Retry to attempt to reconnect, or Ignore to run in simulation mode.";
        // Returning here means no sign-on took place. Callers must therefore check _StopRequested
        // and _Simulation before they use the converter.
        if (!_SignOnRetry(text, "Trying to reconnect to 301...")) return;
    }
}

void CConverter301::_ConfigRecalculate(const Channels& channels)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    _RepairSay();
    try {
        // The old scan ends before the buffer and probe list it feeds are replaced.
        _ScanEnd();
        _ScanCount = 0;
        _RestartPending = false;
        _Measured.clear();
        // Sized from the averaging in force now; a later change of the setting does not enlarge it
        // until the next reconfiguration.
        _Sorter.BufferAllocate(2 * static_cast<std::size_t>(_Settings.Get(A::Averaging)));
        _Codes.clear();
        // The map's key order becomes the scan order. Channel 3, sub-channel 5 gets the code 0x35
        // XOR 0x0F = 0x3A.
        for (const auto& [key, active] : channels) {
            if (!active || key.channel >= A::ChannelCount || !_SubchannelScannable(key)) continue;
            const std::uint8_t code = A::CodeOf(key.channel, key.subchannel);
            _Codes[key] = code;
            DebugText("Adding channel ", key.channel, ", subchannel ", key.subchannel, " to scan: true\n",
                      " digOut code: ", Hex(code), "\n");
        }
        _Drift.Reset(5000.0);
        if (!_Simulation) {
            _SignOn();
            // The sign-on can also end because a stop was requested; no scan may be started then.
            if (_StopRequested()) return;
        }
        // Tested a second time because the sign-on may have ended in simulation, where no library
        // call may follow.
        if (!_Simulation) {
            StatusUpdate("done\r\n");
            // No rate (0): the converter runs at its own and a pass takes a
            // second.
            if (double rate = _Settings.Get(A::Rate); rate != 0.0) {
                // The rate goes in by pointer and is read again afterwards, so the status line and
                // the stored setting show the value the library left there.
                _EntryGet<AD_USB_SendRate>(SendRate)(&rate, _Settings.Get(A::DeviceNumber));
                StatusUpdate(Text("Setting rate to ", rate, "Hz.\r\n"));
                // A rate the library cannot run would divide by zero later on.
                if (DivisorUsable(rate)) _Settings.Set(A::Rate, rate);
            }
            Debug("Initializing Scan...\n");
            _ScanStart();
        }
    } catch (const Failure& failure) {
        // Failures and standard exceptions end here and are passed on as text; anything else
        // leaves as xstl::bad_object.
        Debug("Orvik::HAL::Imp::AAnalogInput::_ConfigRecalculate (). Exception: " + failure.text + "\n");
        _ReconfigureFailed(failure.text);
    } catch (const std::exception& e) {
        Debug(std::string("Orvik::HAL::Imp::AAnalogInput::_ConfigRecalculate (). Exception: ") + e.what() + "\n");
        _ReconfigureFailed(e.what());
    } catch (...) {
        throw xstl::bad_object();
    }
}

void CConverter301::_ScanStart()
{
    _ScanBlock = AD301ScanBlock();
    _ScanBlock.Set(A::ScanKind, A::ScanKindValue);
    _ScanBlock.Set(A::ScanRate, _Settings.Get(A::Rate));
    _ScanBlock.Set(A::ScanFlag, A::ScanFlagValue);
    _ScanCount = 0;
    _RestartPending = false;
    // The flag is never cleared, so only the first start sets the counter here. The limit keeps a
    // huge discard from turning negative: 3000000000 becomes 2147483647.
    if (!_DiscardCounterSet) {
        _Sorter.DiscardCounterSet(
            static_cast<std::int32_t>(std::min<std::uint32_t>(_Settings.Get(A::Discard), INT32_MAX)));
        _DiscardCounterSet = true;
    }
    if (_Codes.empty()) {
        // Nothing to scan: no scan runs and every pass returns at once.
        Debug("No probe to scan.\n");
        return;
    }
    const std::uint16_t device = _Settings.Get(A::DeviceNumber);
    // The pass relies on this choice: it starts with the first probe already selected and compares
    // later probes with _CurrentChannel and _CurrentCode to see what must be sent.
    const std::uint8_t first = _Codes.begin()->second;
    _CurrentChannel = static_cast<std::uint8_t>(A::ChannelOf(first));
    _CurrentCode = first;
    _Sorter.Start(first);
    std::uint8_t status = 0;
    // Channel and multiplexer are set before the scan starts, so the stream begins on the probe
    // the sorter expects.
    _EntryGet<AD_USB_SendChan>(SendChan)(device, _CurrentChannel, &status);
    _EntryGet<AD_USB_SendDigOut>(SendDigOut)(device, _CurrentCode, &status);
    _ScanTime.Acquire();
    _TimerFrequency = CounterFrequency;
    // On failure _Scanning is still false, because both callers ended the old scan first; _ScanEnd
    // will then not end a scan that never ran.
    if (_EntryGet<AD_USB_StartScan>(StartScan)(device, _ScanBlock.data(), 0) == 0) throw Failure{StartFailure};
    // Taken after the start call, so the time that call needs does not shorten the first probe's
    // period.
    _TimerBase = CounterNow();
    _Scanning = true;
}

// May be called repeatedly: without a running scan the library is not called.
void CConverter301::_ScanEnd()
{
    if (_Scanning && _Library()) _EntryGet<AD_USB_EndScan>(EndScan)(_Settings.Get(A::DeviceNumber));
    _Scanning = false;
}

// A stop leaves before the scan is touched, and a sign-on that ended in simulation ends the old
// scan without starting another.
void CConverter301::_Restart()
{
    _SignOn();
    if (_StopRequested()) return;
    _ScanEnd();
    if (!_Simulation) _ScanStart();
}

// ---- Acquisition ------------------------------------------------------------------------

double CConverter301::_SimulatedWaitGet() const
{
    // Milliseconds to wait in simulation, where a pass returns at once. A real pass is paced by
    // its own deadlines and needs no extra wait.
    return _Simulation ? _IntervalLocked() * 1000.0 : 0.0;
}

void CConverter301::_ScannedAcquire()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    try {
        if (_Simulation) {
            _FakeScan();
            return;
        }
        // The restart takes up the whole pass and publishes nothing. The flag is cleared first, so
        // a Failure thrown by the restart goes on to a reconfiguration without leaving a restart
        // pending.
        if (_RestartPending) {
            _RestartPending = false;
            _Restart();
            return;
        }
        _TimeBasedScan();
    } catch (const Failure& failure) {
        Debug("AD301: " + failure.text + "\n");
        StatusUpdate(failure.text + "\r\n");
        // The failure does not reach the calling thread; a reconfiguration is requested, which
        // signs on and starts the scan afresh.
        _ReconfigureRequest();
    }
}

void CConverter301::_FakeScan()
{
    _ScanTime.Acquire();
    ++_ScanCount;
    // The probes simulated are the ones that have a value.
    for (const auto& [key, code] : _Codes) {
        _CurrentChannel = static_cast<std::uint8_t>(key.channel);
        _CurrentCode = code;
        // A reference to the stored value, so the steps add up from pass to pass. A remainder of 0
        // moves it by -0.005 mV, 9999 by +0.004999 mV.
        double& value = _Values[key];
        value += (_Random.Next() % 10000) / 1e6 - 0.005;
        _ValueStore(key, value, _ScanTime);
    }
    DebugText(" Fake scan ", _ScanCount, " completed.\r\n");
    Host::Post(Host::ScanIntervalMessage{static_cast<float>(_IntervalLocked())});
}

CConverter301::Fetched CConverter301::_FetchAndSort()
{
    const auto read = _EntryGet<AD_USB_ReadScanDataWithDigin>(ReadScanDataWithDigin);
    const std::uint16_t device = _Settings.Get(A::DeviceNumber);
    std::uint8_t error = 0;
    // A maximum of 0 fetches no readings; the call only brings the waiting count and the scan
    // status in the scan block up to date.
    std::uint8_t result = read(device, _Counts.data(), _DigitalIn.data(), &error, 0, _ScanBlock.data());
    // A bad result alone does not end the fetch; the scan status decides whether it counts as an
    // error.
    if ((result != 1 || error != 0) && _ReadErrorCheck(error)) return Fetched::Restarted;
    const std::uint32_t waiting = _ScanBlock.Get(A::Waiting);
    if (waiting == 0) return Fetched::Nothing;
    // With 200 readings waiting, 80 are taken now and the rest by later calls. The limit is also
    // the size of both receive arrays.
    const auto wanted = static_cast<std::uint16_t>(std::min<std::uint32_t>(waiting, A::FetchMaximum));
    error = 0;
    result = read(device, _Counts.data(), _DigitalIn.data(), &error, wanted, _ScanBlock.data());
    if ((result != 1 || error != 0) && _ReadErrorCheck(error)) return Fetched::Restarted;
    const AD301Settings& settings = _Settings;
    _Sorter.Sort(
        _Counts.data(), _DigitalIn.data(), wanted, settings.Get(A::Averaging), settings.Get(A::Discard),
        [&settings](std::uint32_t raw, std::uint16_t channel) { return CountsConvert(settings, raw, channel); },
        _Completion());
    return Fetched::Readings;
}

// True means the restart path has run and the pass must be abandoned: its timer base, scan count
// and sorter state may no longer belong to the running scan.
bool CConverter301::_ReadErrorCheck(std::uint8_t error)
{
    const std::uint32_t status = _ScanBlock.Get(A::ScanStatus);
    if (status < A::ScanStatusNormalEnd) return false;
    std::ostringstream lines;
    lines << "AD301 Data Read Error: " << status << " " << static_cast<unsigned>(error) << "\r\n";
    ScanErrorWrite(lines, status);
    Debug(lines.str());
    _Restart();
    return true;
}

CProbeSorter::Completion CConverter301::_Completion()
{
    return [this](std::uint8_t code, std::optional<double> average) { _ProbeComplete(code, average); };
}

void CConverter301::_ProbeComplete(std::uint8_t code, std::optional<double> average)
{
    // Every reading discarded: no reference is updated from nothing.
    if (!average) return;
    // The code alone identifies the probe: 0x3A gives channel 3 and, with the low nibble inverted,
    // sub-channel 5.
    const std::uint16_t channel = A::ChannelOf(code);
    const std::uint16_t subchannel = A::SubchannelOf(code);
    _Measured.insert({channel, subchannel});
    const std::int16_t zero0 = _Settings.Get(A::Zero0Subchannel);
    const std::int16_t zero1 = _Settings.Get(A::Zero1Subchannel);
    // Zero drift is kept in three places: 2 for the common zero channel, 0 and 1 for the zero
    // probes of those A/D channels.
    if (channel == A::ZeroChannel) _Drift.ZeroUpdate(*average, 2, _ScanCount);
    if ((channel == 0 && zero0 >= 0 && subchannel == static_cast<std::uint16_t>(zero0)) ||
        (channel == 1 && zero1 >= 0 && subchannel == static_cast<std::uint16_t>(zero1)))
        _Drift.ZeroUpdate(*average, channel, _ScanCount);
    // An unset reference of -1 becomes 65535 in the cast and matches no decoded channel, as those
    // end at 15. The common zero drift is taken off before the full-scale reading is recorded.
    if (channel == A::FullScaleChannel ||
        (channel == static_cast<std::uint16_t>(_Settings.Get(A::FullScaleReferenceChannel)) &&
         subchannel == static_cast<std::uint16_t>(_Settings.Get(A::FullScaleReferenceSubchannel))))
        _Drift.FullScaleUpdate(*average - _Drift.ZeroDriftGet(2), _ScanCount);
    // Kept without drift correction; the correction is applied at publishing, so it never
    // accumulates in the stored value.
    _Values[{channel, subchannel}] = *average;
}

void CConverter301::_TimeBasedScan()
{
    if (!_Scanning || _Codes.empty()) return;
    ++_ScanCount;
    _Sorter.ReceivedReset();
    // Clears the status left by an earlier read, so an old error is not taken for one of this
    // pass.
    _ScanBlock.Set(A::ScanStatus, std::uint32_t{0});

    const std::uint16_t device = _Settings.Get(A::DeviceNumber);
    // Seconds per probe: the pass's share of each (a second shared by all
    // without a rate).
    const double seconds = _IntervalLocked() / static_cast<double>(_Codes.size());
    // The limit keeps the result within 64 bits; converting a larger double to an integer would be
    // undefined.
    const auto period = static_cast<std::int64_t>(
        std::min(seconds * static_cast<double>(_TimerFrequency), static_cast<double>(INT64_MAX / 4)));
    std::int64_t deadline = _TimerBase + period;
    std::vector<std::uint8_t> codes;
    codes.reserve(_Codes.size());
    for (const auto& [key, code] : _Codes)
        codes.push_back(code);

    // Probe 0 is already selected when a pass begins. With three probes the deadlines select 1, 2
    // and then 0 again, which ends the loop and prepares the next pass.
    std::size_t position = 1;
    while (position != 0) {
        if (_StopRequested()) return;
        const Fetched fetched = _FetchAndSort();
        if (fetched == Fetched::Restarted) return;
        if (CounterNow() >= deadline) {
            if (position >= codes.size()) position = 0;
            const std::uint8_t code = codes[position];
            const auto channel = static_cast<std::uint8_t>(A::ChannelOf(code));
            std::uint8_t status = 0;
            // The blank code goes out before channel and multiplexer move, so readings taken
            // during the change are not credited to either probe.
            if (channel != _CurrentChannel || code != _CurrentCode)
                _EntryGet<AD_USB_SendDigOut>(SendDigOut)(device, A::BlankCode, &status);
            if (channel != _CurrentChannel) {
                _EntryGet<AD_USB_SendChan>(SendChan)(device, channel, &status);
                _CurrentChannel = channel;
            }
            if (code != _CurrentCode) {
                _EntryGet<AD_USB_SendDigOut>(SendDigOut)(device, code, &status);
                _CurrentCode = code;
            }
            if (position == 0) {
                const double cycle =
                    static_cast<double>(CounterNow() - _TimerBase) / static_cast<double>(_TimerFrequency);
                Host::Post(Host::ScanIntervalMessage{static_cast<float>(cycle)});
                DebugText("Scan driven in ", cycle, " seconds.\r\n");
                // The next pass counts from the planned deadline, not from the current time, so
                // lateness in one pass does not add up over many.
                _TimerBase = deadline;
            }
            std::this_thread::sleep_for(ProbeChangePause);
            deadline += period;
            // Position 0 is left alone, as it is what ends the loop.
            if (position != 0) ++position;
        } else if (fetched == Fetched::Nothing) {
            std::this_thread::sleep_for(IdlePause);
        }
    }

    // Drain until the last probe of the cycle is complete: a single probe once
    // the buffer holds its averaging, otherwise when the first probe's code
    // comes back. Bounded, so a silent converter never holds the lock long.
    const auto bound =
        CounterNow() + std::max<std::int64_t>(DrainPeriods * period, std::chrono::nanoseconds(DrainMinimum).count());
    const std::size_t averaging = _Settings.Get(A::Averaging);
    // Averaging may have been edited since the buffer was allocated; waiting for more readings
    // than it holds would never succeed.
    const std::size_t needed = std::min(averaging, _Sorter.CapacityGet());
    // With several probes the expected code is already the first one when the pass begins, so the
    // received count must also show that probes were completed since then.
    const auto complete = [&] {
        if (codes.size() == 1) return _Sorter.BufferCountGet() >= needed;
        return _Sorter.ReceivedGet() >= averaging && _Sorter.ExpectedGet() == codes.front();
    };
    while (!complete()) {
        if (_StopRequested()) return;
        if (CounterNow() >= bound) {
            const std::uint8_t expected = _Sorter.ExpectedGet();
            const std::string text = Text("AD301: no readings of probe (", A::ChannelOf(expected), ",",
                                          A::SubchannelOf(expected), ") within the scan; restarting the scan.");
            Debug(text + "\n");
            StatusUpdate(text + "\r\n");
            // The partial readings are dropped and the pass publishes nothing. The restart is left
            // to the next pass, so the lock is released first.
            _Sorter.BufferClear();
            _RestartPending = true;
            return;
        }
        const Fetched fetched = _FetchAndSort();
        if (fetched == Fetched::Restarted) return;
        if (fetched == Fetched::Nothing) std::this_thread::sleep_for(ProbeChangePause);
    }
    // A single probe never changes: nothing is discarded after it.
    if (codes.size() == 1) _Sorter.Complete(codes.front(), false, _Settings.Get(A::Discard), _Completion());

    // Publish.
    const std::int16_t zero0 = _Settings.Get(A::Zero0Subchannel);
    const std::int16_t zero1 = _Settings.Get(A::Zero1Subchannel);
    const ChannelKey fullScaleReference{static_cast<std::uint16_t>(_Settings.Get(A::FullScaleReferenceChannel)),
                                        static_cast<std::uint16_t>(_Settings.Get(A::FullScaleReferenceSubchannel))};
    // Read once, so every value of this pass is scaled alike.
    const double scale = _Drift.ScaleGet();
    for (const auto& [key, value] : _Values) {
        // Only what was measured: channels 8 and above, sub-channels 16 and
        // above and probes not averaged yet have no value.
        if (_Measured.count(key) == 0) continue;
        const bool zeroReference = (key.channel == 0 && zero0 >= 0 && key.subchannel == zero0) ||
                                   (key.channel == 1 && zero1 >= 0 && key.subchannel == zero1);
        const bool reference = key.channel == A::FullScaleChannel || key.channel == A::ZeroChannel || zeroReference ||
                               key == fullScaleReference;
        // Reference probes are published as measured; corrected by their own drift, they would
        // hide it.
        if (reference) {
            _ValueStore(key, value, _ScanTime);
            continue;
        }
        // Channels 0 and 1 use their own zero probe when one is set, otherwise the common zero. A
        // value of 2501 with a zero of 1 and a scale of 1.002 is published as 2505.
        double zero = _Drift.ZeroDriftGet(2);
        if (key.channel == 0 && zero0 != -1) zero = _Drift.ZeroDriftGet(0);
        if (key.channel == 1 && zero1 != -1) zero = _Drift.ZeroDriftGet(1);
        _ValueStore(key, (value - zero) * scale, _ScanTime);
    }
    // Renewed only after publishing: the values above carry the time taken when their pass began,
    // and this one is for the next pass.
    _ScanTime.Acquire();
    DebugText("Receive scan data ", _ScanCount, " complete.  Received ", _Sorter.ReceivedGet(), " readings.\r\n");
}

} // namespace Orvik::HAL::Implementation
