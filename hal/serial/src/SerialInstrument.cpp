/*
 * Turns the bytes an instrument sends into stored channel values. Sign-on in _ConfigRecalculate
 * opens a CSerialPort with the line settings from _Settings; its monitor thread then feeds
 * _SerialAcquire, which assembles lines and passes finished ones to _LineParse to start a scan or
 * store a value. That thread and the callers share the settings, values and scan state, so these
 * are used under _Lock. Stopping the port joins the monitor and must happen without _Lock.
 */
#include "HAL/Serial/SerialInstrument.h"

#include <algorithm>
#include <fstream>

#include "HAL/HostServices.h"
#include "HAL/Model201/AD201Layout.h"
#include "HAL/Model201/HardwareSettingsFile.h"
#include "HAL/Serial/SerialPort.h"
#include "Plintho/Debug.h"
#include "Plintho/Sync/Lock.h"

namespace Orvik::HAL::Implementation {

namespace S = Serial;
using Plintho::System::Time::CTime;

namespace {

/// Instruments send readings unasked, at channel 0.
constexpr std::uint16_t InstrumentChannel = 0;

} // namespace

// Values pass unchanged: an instrument sends what its inputs expect.
CSerialInstrument::CSerialInstrument(IID::Type type) : AAnalogInput(type, IID::InputUnits(type)) {}

// The qualified call runs this class's _Stop while _Line and the other members still exist, since
// the monitor uses them until it is joined. A derived class with its own _LineParse has to stop
// earlier, in its own destructor.
CSerialInstrument::~CSerialInstrument()
{
    CSerialInstrument::_Stop();
}

void CSerialInstrument::_Stop()
{
    AAnalogInput::_Stop();
    if (!_Port) return;
    _Port->MonitorStop();
    _Port.reset();
}

// ---- Public operations ------------------------------------------------------------

void CSerialInstrument::EditSettings() {}

double CSerialInstrument::GetScanInterval()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return _ScanPeriod;
}

// An empty path brings back the line settings saved by _SettingsApply; any other path supplies a
// new baud index. A file that cannot be opened changes nothing. When no valid index is read, the
// present one stays, but the path is still recorded and a reconfiguration requested.
void CSerialInstrument::LoadSettings(const std::string& path)
{
    if (path.empty()) {
        {
            Plintho::Sync::CLock lock(_Lock, -1);
            // Field by field, because the COM port and the last value received keep their present
            // contents.
            _Settings.Set(S::BaudIndex, _SettingsCopy.Get(S::BaudIndex));
            _Settings.Set(S::DataBits, _SettingsCopy.Get(S::DataBits));
            _Settings.Set(S::StopBits, _SettingsCopy.Get(S::StopBits));
            _Settings.Set(S::Reserved10, _SettingsCopy.Get(S::Reserved10));
            _SettingsPath.clear();
        }
        _ReconfigureRequest();
        return;
    }
    std::ifstream file;
    if (!CHardwareSettingsFile::Open(path, file)) return;
    // Only the first value (the baud index) concerns an instrument.
    CHardwareSettingsFile reader(file);
    std::int32_t baudIndex = 0;
    if (reader.IntegerRead(baudIndex, 0, S::BaudIndexMaximum)) {
        Plintho::Sync::CLock lock(_Lock, -1);
        _Settings.Set(S::BaudIndex, static_cast<std::uint16_t>(baudIndex));
    }
    Host::Send(Host::SettingsFileMessage{path});
    {
        Plintho::Sync::CLock lock(_Lock, -1);
        _SettingsPath = path;
    }
    _ReconfigureRequest();
}

const std::string& CSerialInstrument::GetSettingsFile()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return _SettingsPath;
}

bool CSerialInstrument::ChangeProperty(const std::string& type, unsigned short index)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return AAnalogInput::ChangeProperty(type, index);
}

SerialSettings CSerialInstrument::SettingsGet() const
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return _Settings;
}

// ---- Settings -----------------------------------------------------------------------

void CSerialInstrument::_SettingsApply(const std::vector<char>& parameters, const ChannelValues& values,
                                       const ChannelValues&)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    // An unusable image gives baud index 1 (4800 baud), 8 data bits and 1 stop bit.
    if (!_Settings.ImageRead(parameters)) {
        _Settings.Set(S::BaudIndex, S::BaudIndexDefault);
        _Settings.Set(S::DataBits, S::DataBitsDefault);
        _Settings.Set(S::StopBits, S::StopBitsDefault);
        _Settings.Set(S::Reserved10, std::uint16_t{0});
    }
    // The profile decides the port, whatever the block held. The clamp keeps it within the 16-bit
    // field: -1 becomes 0, 70000 becomes 65535.
    const std::int32_t port = Host::ProfileIntegerGet(Host::Profile::ComPort, Host::Profile::ComPortDefault);
    _Settings.Set(S::ComPort, static_cast<std::uint16_t>(std::clamp(port, 0, 0xFFFF)));
    _Values = values;
    _ScanCount = 0;
    _SettingsCopy = _Settings;
}

void CSerialInstrument::_SettingsApply(const std::vector<char>& parameters, const ChannelValues& values)
{
    _SettingsApply(parameters, values, ChannelValues());
}

void CSerialInstrument::_SettingsExport(std::vector<char>& parameters)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    parameters = _Settings.ImageGet();
}

double CSerialInstrument::_UnitConvert(Orvik::Unit::Type, double value)
{
    return value;
}

void CSerialInstrument::_ScannedAcquire() {}

void CSerialInstrument::_PolledAcquire(const Channels&)
{
    Plintho::Debug::Output("ERROR: Unused function _PolledAcquire()\n");
}

// ---- Sign-on --------------------------------------------------------------------------

void CSerialInstrument::_ConfigRecalculate(const Channels&)
{
    // A repeated sign-on (a new baud rate from a settings file): the earlier
    // monitor ends and its port closes first, so that the new port can take
    // the device. Not under the device lock: that monitor may wait for it.
    if (_Port) {
        _Port->MonitorStop();
        _Port.reset();
    }
    // No monitor exists at this point, so _Line needs no lock; a partial line from the earlier
    // connection is discarded.
    _Line.Clear();
    std::uint16_t com;
    std::uint16_t baudIndex;
    std::uint16_t dataBits;
    std::uint16_t stopBits;
    {
        // The settings are copied out so that the lock is released before PortOpen, which must not
        // be called with it held.
        Plintho::Sync::CLock lock(_Lock, -1);
        _Subchannel = 0;
        com = _Settings.Get(S::ComPort);
        baudIndex = _Settings.Get(S::BaudIndex);
        dataBits = _Settings.Get(S::DataBits);
        stopBits = _Settings.Get(S::StopBits);
    }
    _Port = std::make_unique<CSerialPort>();
    Plintho::Debug::Output("Signing on...\n");
    const int portNumber = com + 1;
    const std::int32_t baud = AD201::BaudRate(baudIndex);
    StatusUpdate("Signing on COM" + std::to_string(portNumber) + " at " + std::to_string(baud) + " baud " + "at " +
                 CTime(true).str() + "...");
    if (!_Port->PortOpen(*this, portNumber, baud, 'N', dataBits, stopBits, SerialEvent::Cts | SerialEvent::RxChar)) {
        // Which port, which device file and why, as on the status line.
        const std::string failure = _Port->FailureGet();
        // Without a port, a later _Stop or sign-on has nothing to end.
        _Port.reset();
        Host::MessageShow({"Serial port error\n" + failure, "", Host::Buttons::Ok, Host::Icon::None, Host::Answer::Ok});
        return;
    }
    // Posted before the monitor starts, so both messages go out ahead of any scan message caused
    // by the first bytes.
    Host::Post(Host::SimulationStateMessage{false, {}});
    Host::Post(Host::ConnectionMessage{Host::ConnectionKind::Com, portNumber, std::string()});
    if (!_Port->MonitorStart()) Plintho::Debug::Output("Serial monitor thread could not be started.\n");
}

// ---- Lines ------------------------------------------------------------------------------

void CSerialInstrument::_SerialAcquire(char character)
{
    switch (_Line.Feed(character)) {
    case CLineAssembler::Event::Line:
        _LineParse(_Line.Text());
        break;
    case CLineAssembler::Event::Dropped:
        StatusUpdate("Line longer than " + std::to_string(SerialLine::LineLimit) + " characters dropped.\r\n");
        break;
    case CLineAssembler::Event::None:
        break;
    }
}

// Values are placed by order of arrival, not by key: after "S/N=123", "T1=20.5" goes to subchannel
// 0 and "T2=O/R" puts -5000 in subchannel 1. A line without '=' counts as a value too. Values
// before the first scan line are ignored.
void CSerialInstrument::_LineParse(const std::string& line)
{
    const CTime now(true);
    const SerialLine::KeyValue parts = SerialLine::KeyValueSplit(line);
    Plintho::Sync::CLock lock(_Lock, -1);
    if (parts.key == SerialLine::ScanKey) {
        // Has to come before _ScanStart, which overwrites the previous start time this needs.
        _PeriodMeasure(now);
        _Started = true;
        _ScanStart(now);
        return;
    }
    if (_Started) _ValueNext(SerialLine::ValueRead(parts.value), now);
}

// With "20.5", "nan" and "7" after a scan start, subchannel 0 gets 20.5, subchannel 1 keeps its
// old value and subchannel 2 gets 7. _LineParse already holds _Lock when it calls this, so the
// lock must be re-entrant; the same goes for _PeriodMeasure and _ScanStart.
void CSerialInstrument::_ValueNext(std::optional<double> value, const CTime& now)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    // No reading: the subchannel keeps what it had, the next value still
    // goes to the next one.
    if (value) {
        const ChannelKey key{InstrumentChannel, _Subchannel};
        _Settings.Set(S::LastValue, *value);
        _Values[key] = *value;
        _ValueStore(key, *value, now);
    }
    ++_Subchannel;
}

void CSerialInstrument::_PeriodMeasure(const CTime& now)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    if (_LastScanStart.TickCount() == 0) return;
    _ScanPeriod = static_cast<float>((now - _LastScanStart).DecimalSeconds());
    Host::Post(Host::ScanIntervalMessage{_ScanPeriod});
}

void CSerialInstrument::_ScanStart(const CTime& now)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    ++_ScanCount;
    _Subchannel = 0;
    _LastScanStart = now;
    Host::Post(Host::ScanStartMessage{_LastScanStart});
}

} // namespace Orvik::HAL::Implementation
