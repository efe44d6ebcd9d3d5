/*
 * Drives a converter through a library loaded at run time, or imitates one when simulating.
 * _SettingsApply loads the library and takes the settings block, _ConfigRecalculate turns the
 * chosen channels into scan codes and signs on, and then each pass of _Acquire waits for the scan
 * interval before _ScannedAcquire scans, converts, corrects and stores the readings. The library
 * works directly on this object's block and scan buffer, so its calls run under BindingMutex with
 * the library pointed at the right object. _ScanCount ties the parts together: it is reset on
 * reconfiguration, counts scans from 1 and selects the slot in the reference rings.
 */
#include "HAL/Model201/Converter201.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "HAL/HostServices.h"
#include "HAL/Implementation/DriftRings.h"
#include "HAL/Implementation/Text.h"
#include "HAL/Model201/AD201Dialog.h"
#include "HAL/Model201/HardwareSettingsFile.h"
#include "HAL/Specifications.h"
#include "Plintho/Debug.h"
#include "Plintho/Sync/Lock.h"
#include "xstl/exceptions.h"

namespace Orvik::HAL::Implementation {

namespace A = AD201;

// A channel code holds a range of the sub-channels the device's type scans
// (AAnalogInput::_SubchannelScanned), one nibble each end.
static_assert(A::SubchannelCount == IID::SubchannelsScanned(IID::Converter201) &&
              A::SubchannelCount == IID::SubchannelsScanned(IID::Simulator));

namespace {

/// A hardware or library failure inside the class: its text goes to the
/// debug output and, where the pass reports it, to "status".
struct Failure {
    // Only the pointer is carried, so the text must outlive the throw; the constants below do.
    const char* text;
};

constexpr char LoadFailure[] = "Error Loading \"LB00201.DLL\".";
constexpr char CorruptLibrary[] = "Corrupt Library, \"LB00201.DLL\"";
constexpr char ConfigFailure[] = "AD201Config () failed.";
constexpr char NoChannels[] = "No channels selected.";
constexpr char SignOnFailed[] = "sign on failed.\r\n";
constexpr char FramingFailure[] = "End scan framing failure.";

// The library exists once per process and holds the blocks of the last
// SetPtrs. Lock order: a device lock first, then BindingMutex, held around
// every run of library calls that works on the blocks, never across a
// question, a message or a notification.
std::mutex BindingMutex; // guards BoundConverter, the library's pointers and every library call on the blocks
/// The object whose blocks the library holds; null when none (or unknown).
const CConverter201* BoundConverter = nullptr;

/// The longest wait for a scan: what a time-out in milliseconds can express.
constexpr double ScanWaitMaximumSeconds = INT32_MAX / 1000.0;

/// "Offset Values" beyond this is taken as this: only the last 8 entries of
/// a history are ever used.
constexpr std::int32_t OffsetValuesMaximum = 1024;

void Debug(std::string_view text)
{
    Plintho::Debug::Output(text);
}

// Milliseconds of the steady clock cut to 32 bits. The step through an unsigned type makes the
// count wrap: after 2147483647 comes -2147483648, roughly 25 days into the clock. Good for a debug
// line, not for measuring long spans.
std::int32_t TickMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}

} // namespace

// Both kinds use the converter's input units; only the type identifier differs. The library is not
// loaded here but in _SettingsApply.
CConverter201::CConverter201(bool simulation)
    : AAnalogInput(simulation ? IID::Simulator : IID::Converter201, IID::InputUnits(IID::Converter201)),
      _Simulation(simulation)
{
}

CConverter201::~CConverter201()
{
    // Comes before the device lock is taken: the acquisition needs the same lock, so a stop that
    // waits for it while holding the lock could never finish.
    _Stop();
    Plintho::Sync::CLock lock(_Lock, -1);
    {
        std::lock_guard binding(BindingMutex);
        // Binding first makes sure that the stop and sleep calls work on this object's blocks,
        // even if another object used the library last.
        if (!_Simulation && _LibraryBindLocked(false)) {
            _Entries.StopScanning();
            Debug("Putting AD201 to sleep.\n");
            _Entries.GotoSleep();
            _Entries.CloseDevice();
        }
        // The blocks go with this object. Without the library (a later load
        // failed) there is nothing to call: the next object to use it points
        // it at its own blocks first anyway.
        if (BoundConverter == this) {
            // The library must not go on pointing into a block and a buffer that are about to be
            // destroyed.
            if (_Library()) _Entries.SetPtrs(nullptr, nullptr);
            BoundConverter = nullptr;
        }
    }
    // The entry pointers lead into the library, so they are cleared before it is freed.
    _Entries = Entries();
    _Loader.Free();
}

// ---- Static helpers ---------------------------------------------------------------

double CConverter201::RobustMean(const double* values, std::size_t count)
{
    return Implementation::RobustMean(values, count);
}

// Writes only the fields named here; the rest of the block, such as the scan interval, keeps its
// contents. _SettingsApply sets the port afterwards from the host's profile.
void CConverter201::DefaultsWrite(AD201Settings& settings)
{
    settings.Set(A::LibrarySetting, A::LibrarySettingDefault);
    settings.Set(A::LibraryFlag, A::LibraryFlagDefault);
    settings.Set(A::Filter, A::FilterDefault);
    settings.Set(A::Gain, A::GainDefault);
    settings.Set(A::ScanRate, A::ScanRateDefault);
    settings.Set(A::BaudIndex, A::BaudIndexDefault);
    settings.Set(A::LibraryWord80, std::uint16_t{0});
    settings.Set(A::LibraryWord82, std::uint16_t{0});
    settings.Set(A::Averaging, A::AveragingDefault);
    settings.Set(A::LibraryLong92, A::LibraryLong92Default);
    settings.Set(A::BufferSize, A::BufferSizeDefault);
    // Beyond the library's defaults, what a zero-filled block lacks to work:
    // divisors of 1, the converter's internal references, no zero channels.
    settings.Set(A::Scale, 1.0);
    for (std::size_t c = 0; c < A::ChannelCount; ++c) {
        settings.Set(A::ChannelScale, c, 1.0);
        settings.Set(A::ZeroSubchannel, c, std::int16_t{-1});
    }
    settings.Set(A::ReferenceMode, A::InternalReferenceMode);
    settings.Set(A::ZeroReferenceChannel, std::int16_t{-1});
    settings.Set(A::ZeroReferenceSubchannel, std::int16_t{-1});
    settings.Set(A::FullScaleReferenceChannel, std::int16_t{-1});
    settings.Set(A::FullScaleReferenceSubchannel, std::int16_t{-1});
}

// Checks the values that _NominalFullScale and _ReadingConvert divide by. Zero, infinity and NaN
// are refused, a negative scale is not, and a single bad channel scale is enough to make the whole
// block unusable.
bool CConverter201::DivisorsUnusable(const AD201Settings& settings)
{
    const auto unusable = [](double divisor) { return divisor == 0.0 || !std::isfinite(divisor); };
    if (settings.Get(A::Gain) == 0 || unusable(settings.Get(A::Scale))) return true;
    for (std::size_t c = 0; c < A::ChannelCount; ++c)
        if (unusable(settings.Get(A::ChannelScale, c))) return true;
    return false;
}

// The input that reaches full scale after amplification: doubling the gain halves it. Gain and
// scale must not be zero, which _SettingsApply ensures before its first call by way of
// DivisorsUnusable.
double CConverter201::_NominalFullScale() const
{
    return A::FullScaleMillivolts / (_Settings.Get(A::Gain) * _Settings.Get(A::Scale));
}

// ---- Public operations ------------------------------------------------------------

AD201Settings CConverter201::SettingsGet() const
{
    Plintho::Sync::CLock lock(_Lock, -1);
    // A copy, so the dialog's constructor can read many fields from one consistent state without
    // holding the lock.
    return _Settings;
}

bool CConverter201::SimulationGet() const
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return _Simulation;
}

bool CConverter201::FileIntervalGet() const
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return _FileInterval;
}

void CConverter201::RandomSeed(std::uint32_t seed)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    _Random.Seed(seed);
}

// No device lock is held while the dialog is open; the dialog takes it for short moments itself,
// so the acquisition can go on meanwhile.
void CConverter201::EditSettings()
{
    CAD201Dialog dialog(*this);
    Host::DialogRun(dialog);
}

double CConverter201::GetScanInterval()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    // The interval in use, which can differ from the block's own field, for example after Abort in
    // _SignOn sets it to 0.
    return _ScanInterval;
}

// An empty path goes back to the baud index, averaging, filter, gain and scan rate that
// _SettingsApply saved; port and scan interval are not restored. Any other path is read into a
// local copy first, so the lock is not held during file access, and a file that cannot be opened
// changes nothing.
void CConverter201::LoadSettings(const std::string& path)
{
    if (path.empty()) {
        {
            Plintho::Sync::CLock lock(_Lock, -1);
            _Settings.Set(A::BaudIndex, _SettingsBackup.Get(A::BaudIndex));
            _Settings.Set(A::Averaging, _SettingsBackup.Get(A::Averaging));
            _Settings.Set(A::Filter, _SettingsBackup.Get(A::Filter));
            _Settings.Set(A::Gain, _SettingsBackup.Get(A::Gain));
            _Settings.Set(A::ScanRate, _SettingsBackup.Get(A::ScanRate));
            _SettingsPath.clear();
        }
        _ReconfigureRequest();
        return;
    }
    std::ifstream file;
    if (!CHardwareSettingsFile::Open(path, file)) return;
    HardwareSettings read;
    const std::size_t count = CHardwareSettingsFile::Read(file, read);
    {
        // Only the values the file held: the acquisition thread may have
        // moved the baud index meanwhile.
        Plintho::Sync::CLock lock(_Lock, -1);
        // The count tells how far the reading got. With a count of 2, baud index and averaging are
        // replaced, while filter and scan rate keep their present values and not the defaults in
        // the local copy.
        if (count > 0) _Settings.Set(A::BaudIndex, static_cast<std::uint16_t>(read.baudIndex));
        if (count > 1) _Settings.Set(A::Averaging, read.averaging);
        if (count > 2) _Settings.Set(A::Filter, static_cast<std::uint16_t>(read.filter));
        if (count > 3) _Settings.Set(A::ScanRate, read.scanRate);
        // Set for every file that could be opened, even one from which no value was read.
        _Settings.Set(A::LibraryFlag, std::uint16_t{1});
        _FileInterval = read.scanInterval.has_value();
        if (read.scanInterval) _Settings.Set(A::ScanInterval, *read.scanInterval);
    }
    // Sent between two lock spans, because a receiver that calls back into this object from
    // another thread would otherwise have to wait for the lock. Until the call returns,
    // GetSettingsFile still gives the previous path.
    Host::Send(Host::SettingsFileMessage{path});
    {
        Plintho::Sync::CLock lock(_Lock, -1);
        _SettingsPath = path;
    }
    _ReconfigureRequest();
}

const std::string& CConverter201::GetSettingsFile()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return _SettingsPath;
}

bool CConverter201::ChangeProperty(const std::string& type, unsigned short index)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return AAnalogInput::ChangeProperty(type, index);
}

// ---- Settings -----------------------------------------------------------------------

void CConverter201::_CreateDllFunctionMap()
{
    // Cleared first, so that a failed load cannot leave pointers from an earlier one behind. The
    // new ones are filled in only after all names were found.
    _Entries = Entries();
    if (!_LibraryOpen(_Loader, A::LibraryName)) throw Failure{LoadFailure};
    // Resolved one after the other in the order of EntryNames; the first
    // one missing frees the library.
    std::array<void*, LB00201_ENTRY_COUNT> found{};
    if (!_Loader.EntriesResolve(A::EntryNames, found)) throw Failure{CorruptLibrary};
    std::size_t next = 0;
    // Gives the next found address the type of the slot it is put into. The addresses carry no
    // type, so the take calls below must stand in exactly the order of EntryNames; two swapped
    // lines would compile and then call the wrong entry.
    const auto take = [&](auto& slot) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(found[next++]);
    };
    Entries& e = _Entries;
    take(e.SetPtrs);
    take(e.SignOn);
    take(e.RemoteAvg);
    take(e.Counts2Volts);
    take(e.GetDigIn);
    take(e.GetVer);
    take(e.SetDigOut);
    take(e.FullScaleCal);
    take(e.OffsetCal);
    take(e.SysCal);
    take(e.GetConversion);
    take(e.SetChanCode);
    take(e.GetOneScan);
    take(e.StartScanning);
    take(e.StopScanning);
    take(e.Gconv);
    take(e.RemFromBuffer);
    take(e.SendADMode);
    take(e.SetFilter);
    take(e.GetCheckSum);
    take(e.CloseDevice);
    take(e.GotoSleep);
    take(e.FilterDelay);
    take(e.CheckScanTime);
    take(e.GetComHandle);
    // Catches a take call that was left out, but not two that changed places.
    if (next != LB00201_ENTRY_COUNT) throw std::logic_error("LB00201 entry table");
}

// Points the library at this object's blocks unless it is already there. The caller must hold
// BindingMutex. Passing true for "again" forces the call, which _SettingsApply needs after
// loading: BoundConverter may still name this object although the freshly loaded library has been
// given no pointers. False means that there is no library or that it refused.
bool CConverter201::_LibraryBindLocked(bool again)
{
    if (!_Library()) return false;
    if (!again && BoundConverter == this) return true;
    if (_Entries.SetPtrs(_Settings.data(), _ScanBuffer.data()) == 0) return false;
    BoundConverter = this;
    return true;
}

// Runs a group of library calls with the blocks bound for the whole group, and throws Failure when
// they cannot be bound. The mutex is not recursive, so nothing called inside may use _LibraryUse
// or _ScanTimeCheck again; that is why _ScanConvert calls the entries directly.
template <class Calls> auto CConverter201::_LibraryUse(Calls&& calls)
{
    std::lock_guard binding(BindingMutex);
    if (!_LibraryBindLocked(false)) throw Failure{ConfigFailure};
    return calls();
}

// Reports a library that cannot be bound by its result and not by a Failure, and then leaves both
// arguments untouched. The maximum comes first, as in the library's entry.
bool CConverter201::_ScanTimeCheck(double& maximum, double& minimum)
{
    std::lock_guard binding(BindingMutex);
    return _LibraryBindLocked(false) && _Entries.CheckScanTime(&maximum, &minimum) != 0;
}

// Loads and binds the library, then takes the block from the document. A library failure is
// recorded but does not end the method, because the settings must be kept in any case. The nominal
// full scale is computed late, when the divisors are known to be usable, and the backup is made
// last so that it holds the final values.
void CConverter201::_SettingsApply(const std::vector<char>& parameters, const ChannelValues& values,
                                   const ChannelValues& secondValues)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    try {
        _CreateDllFunctionMap();
        std::lock_guard binding(BindingMutex);
        if (!_LibraryBindLocked(true)) throw Failure{ConfigFailure};
    } catch (const Failure& failure) {
        // The settings are still taken: the device keeps them for its
        // configuration document.
        _LibraryFailed(failure.text, _Loader);
    }
    if (_Simulation && !_FaultGet()) {
        _Settings.Set(A::BaudIndex, std::uint16_t{0});
        Host::Post(Host::SimulationStateMessage{true, {}});
    }
    if (_Settings.ImageRead(parameters)) {
        // Every document made in the configuration editor has a zero-filled
        // block, which would divide by zero.
        if (DivisorsUnusable(_Settings)) DefaultsWrite(_Settings);
    } else {
        DefaultsWrite(_Settings);
    }
    const std::int32_t port = Host::ProfileIntegerGet(Host::Profile::ComPort, Host::Profile::ComPortDefault);
    // The port belongs to the computer and not to the document, so the profile's value replaces
    // the one in the image. The clamp keeps a negative number from turning into a large port in
    // the 16-bit field.
    _Settings.Set(A::ComPort, static_cast<std::uint16_t>(std::clamp(port, 0, 0xFFFF)));
    _Values = values;
    _SecondValues = secondValues;
    // Starting values for the two reference channels. A simulated reading builds on the value
    // already stored, so without them a simulated full scale would start at 0.
    _Values[{A::ZeroChannel, 0}] = 0.0;
    _Values[{A::FullScaleChannel, 0}] = _NominalFullScale();
    _ScanInterval = _Settings.Get(A::ScanInterval);
    _ScanCount = 0;
    // What LoadSettings goes back to when it is given an empty path.
    _SettingsBackup = _Settings;
}

void CConverter201::_SettingsApply(const std::vector<char>& parameters, const ChannelValues& values)
{
    _SettingsApply(parameters, values, ChannelValues());
}

// The baud index is set to 0 in the live block too, not just in the exported image, so the next
// sign-on starts at 9600 baud.
void CConverter201::_SettingsExport(std::vector<char>& parameters)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    _Settings.Set(A::BaudIndex, std::uint16_t{0});
    parameters = _Settings.ImageGet();
}

// Values are held in millivolts: 2500 stays 2500 in millivolts and becomes 2.5 in volts. Any other
// unit throws invalid_argument, which _ConfigRecalculate and _ScannedAcquire turn into bad_object
// when it reaches them.
double CConverter201::_UnitConvert(Orvik::Unit::Type units, double value)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    if (units == Orvik::Unit::Millivolts) return value;
    if (units == Orvik::Unit::Volts) return value / 1000.0;
    throw std::invalid_argument("Unit");
}

void CConverter201::_SerialAcquire(char)
{
    Debug("ERROR: Unused function _SerialAcquire()\n");
}

void CConverter201::_PolledAcquire(const Channels&)
{
    Debug("ERROR: Unused function _PolledAcquire()\n");
}

// ---- Reconfiguration and sign-on ----------------------------------------------------

void CConverter201::_ScanIntervalUpdate()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    double maximum = 0.0;
    double minimum = 0.0;
    // Without a library both limits stay 0, no file interval can lie between them, and the
    // interval becomes 0.
    _ScanTimeCheck(maximum, minimum);
    const double fromSettings = _Settings.Get(A::ScanInterval);
    // Both comparisons are strict. With limits of 0.5 and 8 seconds, a file interval of 2 is kept,
    // while 8 or 9 is replaced by 0.5. An interval that did not come from a file is replaced by
    // the minimum in any case.
    if (_FileInterval && minimum < fromSettings && fromSettings < maximum) {
        _ScanInterval = fromSettings;
    } else {
        // Written back to the block as well, so that the library and a dialog opened later see the
        // interval in use.
        _Settings.Set(A::ScanInterval, minimum);
        _ScanInterval = minimum;
    }
    Host::Post(Host::ScanIntervalMessage{static_cast<float>(_ScanInterval)});
}

// Tries to reach the converter, moving one baud index further after each Retry until it answers or
// the index gets to BaudIndexCount. It can end in four ways: signed on, switched to simulation by
// Ignore or Abort, returned without a connection because the device is stopping, or with a Failure
// once the rates are used up. The caller has to tell these apart through _StopRequested and
// _Simulation.
void CConverter201::_SignOn()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    Debug("Signing on...\n");
    // Past 6 the walk would count up through every 16-bit index before it
    // ends: a block from elsewhere with such an index starts at 9600 baud.
    if (_Settings.Get(A::BaudIndex) > A::BaudIndexCount) _Settings.Set(A::BaudIndex, A::BaudIndexDefault);
    _Settings.Set(A::SignOnStatus, -1);
    StatusUpdate(Text("Signing on COM", _Settings.Get(A::ComPort) + 1, " at ", A::BaudRate(_Settings.Get(A::BaudIndex)),
                      " baud ", "at ", Plintho::System::Time::CTime(true).str(), "..."));
    // The block is read afresh on every round: while the question is open the
    // device lock is let go, and the dialog or LoadSettings may change it (and
    // another object may point the library elsewhere).
    const auto answered = [this] { return _LibraryUse([this] { return _Entries.SignOn() != 0; }); };
    // The index is tested first, so the library is never asked to sign on with the end value.
    // Starting at 4, one Retry leads to 5 and a second to 6, where the loop ends without another
    // attempt.
    while (_Settings.Get(A::BaudIndex) != A::BaudIndexCount && !answered()) {
        StatusUpdate("failed!\r\n");
        const std::string text =
            Text(_ScanCount != 0 ? "Hardware connection was lost" : "Could not connect to hardware", " on COM",
                 _Settings.Get(A::ComPort) + 1,
                 ".  Please check that hardware has power and cable is properly seated.  If you wish to change the "
                 "com port, exit Quorvane and run QVSettings.  Choose Abort to exit, Retry to attempt to reconnect, "
                 "or Ignore to run in simulation mode.");
        const Host::Answer answer =
            _QuestionAsk({text, "", Host::Buttons::AbortRetryIgnore, Host::Icon::Warning, Host::Answer::Retry});
        switch (answer) {
        case Host::Answer::Ignore:
            StatusUpdate("Continuing in simulation mode.\r\n");
            // Takes back the steps of the walk, so the interval limits are worked out for 9600
            // baud and not for the last rate tried.
            _Settings.Set(A::BaudIndex, std::uint16_t{0});
            _ScanIntervalUpdate();
            _Simulation = true;
            Host::Post(Host::SimulationStateMessage{true, {}});
            return;
        case Host::Answer::Abort:
            // Only asks the program to close. Until it does, the device counts as simulated, so no
            // further library scan is started.
            Host::Post(Host::CloseRequestMessage{});
            _Simulation = true;
            _ScanInterval = 0.0;
            return;
        case Host::Answer::None:
            // The device is being stopped.
            return;
        default:
            // The limits of the scan interval depend on the baud rate, so they are renewed before
            // the next attempt.
            _Settings.Set(A::BaudIndex, static_cast<std::uint16_t>(_Settings.Get(A::BaudIndex) + 1));
            _ScanIntervalUpdate();
            StatusUpdate(Text("Trying ", A::BaudRate(_Settings.Get(A::BaudIndex)), " baud..."));
            break;
        }
    }
    // Reached when the walk has used up its rates, not when the converter answered. The index goes
    // back to 0 so that the next reconfiguration begins at 9600 baud again, and the Failure is
    // handled in _ConfigRecalculate.
    if (_Settings.Get(A::BaudIndex) == A::BaudIndexCount) {
        _Settings.Set(A::BaudIndex, std::uint16_t{0});
        StatusUpdate("failed!\r\n");
        StatusUpdate("Please ensure that hardware has power & cable is seated properly.\r\n");
        throw Failure{SignOnFailed};
    }
    // Only a real answer leads here, so a device that was simulating until now leaves that state.
    _Simulation = false;
    _SignedOn(_Loader);
    Host::Post(Host::ConnectionMessage{Host::ConnectionKind::Com, _Settings.Get(A::ComPort) + 1, std::string()});
}

// Rebuilds the scan from the chosen channels: empties the histories, stops a running scan, codes
// and counts the sub-channels, presets the references, and then signs on and starts the converter
// unless it is simulated. A Failure on the way goes to _ReconfigureFailed. The order matters,
// because the interval limits and the library calls depend on the codes and the count already
// being in the block.
void CConverter201::_ConfigRecalculate(const Channels& channels)
{
    // Read before the device lock: the host's profile may live on the
    // user-interface thread, which may itself wait for the lock. A history
    // shorter than the ring of 8 would be overrun.
    const std::int32_t offsets =
        std::clamp(Host::ProfileIntegerGet(Host::Profile::OffsetValues, Host::Profile::OffsetValuesDefault),
                   static_cast<std::int32_t>(RingSize), OffsetValuesMaximum);
    Plintho::Sync::CLock lock(_Lock, -1);
    try {
        for (auto& history : _ZeroHistories)
            history = std::vector<double>();
        // Cleared before anything can fail, so that _DriftUpdate does not index histories that are
        // empty.
        _HistoriesAllocated = false;
        // The binding is made even when there is no scan to stop, so a library that cannot be
        // bound ends the reconfiguration here, for a simulated device too.
        _LibraryUse([this] {
            if (_ScanCount > 0) _Entries.StopScanning();
        });
        // Starts the rings at slot 0 again and reopens the first eight scans, in which
        // _FullScaleUpdate sets the initial full scale.
        _ScanCount = 0;
        // The empty time point means that no scan has been made yet, so _Acquire does not wait
        // before the first one.
        _ScanDue = {};

        _Settings.Set(A::ScanChannelCount, std::uint16_t{0});
        for (std::size_t c = 0; c < A::ChannelCount; ++c)
            _Settings.Set(A::ChannelCode, c, A::NothingToScan);
        for (const auto& [key, active] : channels) {
            if (!active || key.channel >= A::ChannelCount) continue;
            // A sub-channel beyond the multiplexer's cannot be coded.
            if (!_SubchannelScannable(key)) continue;
            // A code keeps the first sub-channel in its upper four bits and the last in its lower
            // four, and each chosen one widens the range. With 2 to 4 chosen the code is 0x24;
            // adding 6 makes it 0x26, so 5 is scanned too although nobody chose it.
            const std::uint16_t code = _Settings.Get(A::ChannelCode, key.channel);
            unsigned first = std::min<unsigned>(code >> 4 & 0x0F, key.subchannel);
            unsigned last = std::max<unsigned>(code & 0x0F, key.subchannel);
            const std::int16_t zero = _Settings.Get(A::ZeroSubchannel, key.channel);
            // The channel's zero sub-channel must be scanned as well, or its drift could not be
            // followed: a zero at 0 widens 0x26 to 0x06. A negative number means that the channel
            // has none.
            if (zero >= 0 && _SubchannelScanned(static_cast<std::uint16_t>(zero))) {
                first = std::min<unsigned>(first, static_cast<unsigned>(zero));
                last = std::max<unsigned>(last, static_cast<unsigned>(zero));
            }
            const auto widened = static_cast<std::uint16_t>(first << 4 | last);
            _Settings.Set(A::ChannelCode, key.channel, widened);
            DebugText("Adding channel ", key.channel, ", subchannel ", key.subchannel, " to scan: true\n",
                      " channel code: ", Hex(widened), "\n");
        }
        unsigned count = 0;
        for (std::size_t c = 0; c < A::ChannelCount; ++c) {
            const std::uint16_t code = _Settings.Get(A::ChannelCode, c);
            DebugText(c, " channel code: ", Hex(code), "\n");
            const unsigned first = code >> 4 & 0x0F;
            const unsigned last = code & 0x0F;
            // A range whose first sub-channel lies above its last is empty and adds nothing. The
            // code 0x26 adds 6 - 2 + 1 = 5 readings.
            if (last >= first) count += last - first + 1;
        }
        _Settings.Set(A::ScanChannelCount, static_cast<std::uint16_t>(count));
        // The count is written before the throw, so the block does not keep the number from an
        // earlier selection.
        if (count == 0) throw Failure{NoChannels};

        const double nominal = _NominalFullScale();
        _FullScaleRing.fill(nominal);
        for (auto& history : _ZeroHistories)
            history.assign(static_cast<std::size_t>(offsets), 0.0);
        _ZeroDrift.fill(0.0);
        // Set only now that every history has its full length, since _DriftUpdate relies on this
        // flag alone.
        _HistoriesAllocated = true;
        // Equal values make the correction factor in _ScanConvert 1 until a full-scale reading
        // comes in.
        _FullScaleNow = _FullScaleInitial = nominal;

        _ScanIntervalUpdate();
        if (!_Simulation) {
            _SignOn();
            // _SignOn also returns when the device is being stopped, and then there may be no
            // connection to calibrate.
            if (_StopRequested()) return;
            // Asked a second time because _SignOn may have switched to simulation after Ignore or
            // Abort.
            if (!_Simulation) {
                StatusUpdate("done\r\n\t * Calibrating System...\r\n");
                _LibraryUse([this] { _Entries.SysCal(); });
                StatusUpdate("\t * Setting Averaging...\r\n");
                // One group, so that no other object can point the library elsewhere between
                // setting the averaging and starting the scan.
                _LibraryUse([this] {
                    _Entries.RemoteAvg();
                    if (_Settings.Get(A::ReferenceMode) == A::SingleReadingMode) _Entries.SetChanCode();
                    Debug("Initializing Scan...\n");
                    if (!_Polled) _Entries.StartScanning();
                });
            }
        }
    } catch (const Failure& failure) {
        Debug(std::string("Orvik::HAL::Imp::AAnalogInput::_ConfigRecalculate (). Exception: ") + failure.text + "\n");
        // The frame retries, paced.
        _ReconfigureFailed(failure.text);
    } catch (const std::invalid_argument&) {
        // Callers of this method see a unit or argument error as bad_object; _ScannedAcquire
        // translates it the same way.
        throw xstl::bad_object();
    }
}

// ---- Acquisition ----------------------------------------------------------------------

void CConverter201::_Acquire(const Channels& channels)
{
    if (_StopRequested()) return;
    // A scan takes the scan interval: the simulated one from pass to pass, the
    // converter's from one scan to the next. Waited for here, without the
    // device lock and before the library is called, so that the device stays
    // usable and a stop ends the wait.
    double seconds = 0.0;
    {
        Plintho::Sync::CLock lock(_Lock, -1);
        if (_Simulation)
            seconds = _ScanInterval;
        else if (_ScanDue != std::chrono::steady_clock::time_point{})
            seconds = std::chrono::duration<double>(_ScanDue - std::chrono::steady_clock::now()).count();
    }
    if (seconds > 0.0) {
        // Rounded up so that the scan is not asked for too early: 0.0123 s becomes 13 ms. The cap
        // keeps a huge interval within the 32-bit time-out. A due time that has already passed
        // gives a negative number and no wait at all.
        const double milliseconds = std::min(std::ceil(seconds * 1000.0), static_cast<double>(INT32_MAX));
        if (_StopWait(static_cast<std::int32_t>(milliseconds))) return;
    }
    AAnalogInput::_Acquire(channels);
}

// Turns the error code the library left in the block into a line for the status and the debug
// output. A code not listed adds nothing, so the user then sees only the "failure!" that
// _ScannedAcquire has already reported.
void CConverter201::_ScanErrorReport(std::int32_t error)
{
    switch (error) {
    case A::StartFramingError:
        StatusUpdate("\terror: start scan framing failure.\r\n");
        Debug("\n\tFailure: Start Scan Framing Failure.\r\n");
        break;
    case A::NotEnoughDataError:
        StatusUpdate("\terror: not enough data, possible communications error.\r\n");
        Debug("\n\tFailure: Not enough data, possible communications error.\r\n");
        break;
    case A::ComOverflowError:
        StatusUpdate("\terror: COM port overflow.\r\n");
        Debug("\n\tFailure: COM port overflow.\r\n");
        break;
    case A::ScanTooFastError:
        StatusUpdate("\terror: scan rate too fast.\r\n");
        Debug("\n\tFailure: Scan rate too fast.\r\n");
        break;
    default:
        break;
    }
}

// Makes one scan and converts it while holding the device lock. A scan the library refuses is
// reported and leads to a reconfiguration; a Failure thrown on the way is reported only, and the
// pass then ends in the normal way.
void CConverter201::_ScannedAcquire()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    // Wraps into the frozen range instead of overflowing.
    _ScanCount = _ScanCount == INT32_MAX ? static_cast<std::int32_t>(RingSize) + 1 : _ScanCount + 1;
    Debug("Scanning...");
    // Taken once before the scan, so every value stored from it carries the same time.
    _ScanTime.Acquire();
    Host::Post(Host::ScanStartMessage{_ScanTime});
    try {
        if (_Simulation) {
            _ScanConvert();
        } else {
            // From the scan to its last reading the library works on this
            // object's buffer: no other object may point it elsewhere.
            const bool done = _LibraryUse([this] {
                if (_Entries.GetOneScan() == 0) return false;
                // Capped before the conversion to clock ticks, where a huge interval would
                // overflow.
                const double interval = std::min(_ScanInterval, ScanWaitMaximumSeconds);
                // The next scan is due one interval after this one was delivered, and the time
                // spent on converting counts toward the wait. A failed scan leaves the due time as
                // it was.
                _ScanDue = std::chrono::steady_clock::now();
                if (interval > 0.0)
                    _ScanDue += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(interval));
                _ScanConvert();
                return true;
            });
            if (!done) {
                Debug("failure!\n");
                StatusUpdate("failure!\r\n");
                _ScanErrorReport(_Settings.Get(A::ScanError));
                _ReconfigureRequest();
                return;
            }
        }
    } catch (const Failure& failure) {
        Debug(std::string("\tAcquisition error: ") + failure.text + "\n");
        StatusUpdate(std::string("\tAcquisition error: ") + failure.text + ".\r\n");
    } catch (const std::invalid_argument&) {
        throw xstl::bad_object();
    }
    Debug("done\n");
    DebugText("ScannedAcquire complete at ", TickMilliseconds(), " ms.\n");
    // Once a scan, as every converter does: the status bar counts a device's
    // interval only while the device keeps reporting it.
    Host::Post(Host::ScanIntervalMessage{static_cast<float>(_ScanInterval)});
}

// Takes the readings out of the buffer one by one, updates the references from them and stores the
// corrected values. For a real converter the caller must already hold the binding, since Gconv and
// RemFromBuffer are called directly. The readings carry no channel here, so the order of the
// _ReadingConvert calls alone decides which channel a reading goes to.
void CConverter201::_ScanConvert()
{
    Debug("\tdone.\n\tConverting...");
    try {
        const std::int16_t mode = _Settings.Get(A::ReferenceMode);
        // A single reading is stored as converted, without reference correction and without
        // looking for an end token.
        if (mode == A::SingleReadingMode) {
            const ChannelKey key{_Settings.Get(A::SingleChannel), _Settings.Get(A::SingleSubchannel)};
            _ReadingConvert(key);
            _ValueStore(key, _Settings.Get(A::Conversion), _ScanTime);
            return;
        }
        if (mode == A::InternalReferenceMode) {
            // The internal references come ahead of the channels, zero before full scale. The last
            // history, at ReferenceCount - 1, belongs to this common zero; the channels use their
            // own number as index.
            _ReadingConvert({A::ZeroChannel, 0});
            _DriftUpdate(_Settings.Get(A::Conversion), ReferenceCount - 1);
            _ReadingConvert({A::FullScaleChannel, 0});
            _FullScaleUpdate(_Settings.Get(A::Conversion));
        }
        // The order the library fills the buffer in.
        for (std::uint16_t c = 0; c < A::ChannelCount; ++c) {
            const std::uint16_t code = _Settings.Get(A::ChannelCode, c);
            const unsigned first = code >> 4 & 0x0F;
            const unsigned last = code & 0x0F;
            const std::int16_t zero = _Settings.Get(A::ZeroSubchannel, c);
            // Must run over the same range that _ConfigRecalculate counted. An empty range, with
            // first above last, makes no pass.
            for (unsigned s = first; s <= last; ++s) {
                _ReadingConvert({c, static_cast<std::uint16_t>(s)});
                if (static_cast<int>(s) == zero) _DriftUpdate(_Settings.Get(A::Conversion), c);
            }
        }
        // External references are ordinary channels, so they can be looked up only after the loop
        // above has converted them. A reference that has no value counts as 0, and a channel of -1
        // means that there is none.
        if (mode != A::InternalReferenceMode) {
            const auto valueOf = [this](std::int16_t channel, std::int16_t subchannel) {
                auto found =
                    _Values.find({static_cast<std::uint16_t>(channel), static_cast<std::uint16_t>(subchannel)});
                return found != _Values.end() ? found->second : 0.0;
            };
            if (_Settings.Get(A::ZeroReferenceChannel) != -1)
                _DriftUpdate(valueOf(_Settings.Get(A::ZeroReferenceChannel), _Settings.Get(A::ZeroReferenceSubchannel)),
                             ReferenceCount - 1);
            if (_Settings.Get(A::FullScaleReferenceChannel) != -1)
                _FullScaleUpdate(valueOf(_Settings.Get(A::FullScaleReferenceChannel),
                                         _Settings.Get(A::FullScaleReferenceSubchannel)));
        }
        // A reference that read 0 while the initial full scale was taken
        // would make every later reading infinite.
        const double scale = _FullScaleNow != 0.0 && _FullScaleInitial != 0.0 ? _FullScaleNow / _FullScaleInitial : 1.0;
        // Takes off the second value, if the channel has one, and then applies the full-scale
        // ratio. With an initial full scale of 5000 and a present one of 4950 the factor is 0.99,
        // so a raw 1000 with a second value of 10 becomes 990 x 0.99 = 980.1. _Values keeps the
        // raw number, so corrections do not pile up from scan to scan.
        for (const auto& [key, raw] : _Values) {
            auto second = _SecondValues.find(key);
            const double corrected = (raw - (second != _SecondValues.end() ? second->second : 0.0)) * scale;
            DebugText("  Raw reading on channel (", key.channel, ",", key.subchannel, ") is ", raw, ".\n");
            DebugText("  Corrected reading on channel (", key.channel, ",", key.subchannel, ") is ", corrected, ".\n");
            _ValueStore(key, corrected, _ScanTime);
        }
    } catch (...) {
        Debug("failure!\n");
        throw;
    }
    if (!_Simulation) {
        // Once the last reading has been taken, the end token must be at the front of the buffer;
        // anything else means that readings and channels did not line up. The token is then
        // removed so that the next scan begins with its own first reading.
        if (_ScanBuffer[0] != A::EndToken) throw Failure{FramingFailure};
        _Entries.RemFromBuffer(1);
    }
}

// Leaves its result in two places: the block's Conversion field, which the callers read back at
// once, and _Values, where it stays for the correction and for external references.
void CConverter201::_ReadingConvert(const ChannelKey& key)
{
    double conversion;
    if (_Simulation) {
        // Adds a small step to the previous value, so a simulated channel wanders instead of
        // jumping: a remainder of 0 gives -0.005 and 9999 gives +0.004999. A channel without a
        // value yet starts from 0.
        conversion = _Values[key] + (_Random.Next() % 10000) / 1000000.0 - 0.005;
    } else {
        _Entries.Gconv();
        // A converted 5000 with a gain of 10 and a scale of 1 becomes 500, and a channel scale of
        // 2 then makes it 250. Channels from ChannelCount upward have no scale of their own and
        // skip the second step.
        conversion = _Settings.Get(A::Conversion) / (_Settings.Get(A::Gain) * _Settings.Get(A::Scale));
        if (key.channel < A::ChannelCount) conversion /= _Settings.Get(A::ChannelScale, key.channel);
    }
    _Settings.Set(A::Conversion, conversion);
    _Values[key] = conversion;
}

void CConverter201::_DriftUpdate(double value, std::size_t index)
{
    // Without histories (the last reconfiguration failed) there is nothing
    // to update.
    if (!_HistoriesAllocated) return;
    std::vector<double>& history = _ZeroHistories[index];
    // Scan 1 writes slot 0, scan 8 slot 7, and scan 9 overwrites slot 0. The count must be at
    // least 1, which _ScannedAcquire ensures by raising it before the conversion.
    history[static_cast<std::size_t>(_ScanCount - 1) % RingSize] = value;
    // During the first seven scans only the slots already written are averaged, so the zeros the
    // history was filled with do not pull the mean down.
    _ZeroDrift[index] = RobustMean(history.data(), std::min<std::size_t>(_ScanCount, RingSize));
    DebugText("Update 0 drift (", index, "), with value ", value, ", ", _ScanCount,
              " offsets, avg = ", _ZeroDrift[index], ".\n");
}

// Follows the full-scale reference with the same ring scheme as _DriftUpdate, but needs no
// allocation check because its ring is not emptied on reconfiguration.
void CConverter201::_FullScaleUpdate(double value)
{
    _FullScaleRing[static_cast<std::size_t>(_ScanCount - 1) % RingSize] = value;
    _FullScaleNow = RobustMean(_FullScaleRing.data(), std::min<std::size_t>(_ScanCount, RingSize));
    // The initial full scale can change only during the first eight scans. With internal
    // references it is the nominal value; otherwise it follows the mean, which keeps the
    // correction factor at 1, and then stays. If it stops at 5000 and the mean later falls to
    // 4900, the factor becomes 0.98.
    if (_ScanCount <= static_cast<std::int32_t>(RingSize))
        _FullScaleInitial =
            _Settings.Get(A::ReferenceMode) == A::InternalReferenceMode ? _NominalFullScale() : _FullScaleNow;
}

} // namespace Orvik::HAL::Implementation
