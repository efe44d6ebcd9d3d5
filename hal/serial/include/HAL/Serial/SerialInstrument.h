// CSerialInstrument: an instrument that sends its readings unasked as text
// lines over a COM port ("S/N=123" at the start of each scan, then one
// "key=value" line per probe, "O/R" for over range). The device opens the
// port at sign-on and never writes to it; the port's monitor thread hands
// over every byte, and each value goes into the readings of channel 0, one
// subchannel per value of a scan, with its time of arrival. The acquisition
// passes only notify "update".
//
// The line settings come from the 20-byte block of SerialLayout.h, the COM
// port from the profile, and a hardware settings file may change the baud
// index (its first value). There is no settings dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HAL/Implementation/AnalogInput.h"
#include "HAL/Serial/SerialLayout.h"
#include "HAL/Serial/SerialLine.h"
#include "Plintho/System/Time.h"

namespace Orvik::HAL::Implementation {

class CSerialPort;

class CSerialInstrument : public AAnalogInput {
public:
    /// Nothing is opened; the settings block is zero-filled. `type` is the
    /// device type code of the instrument.
    explicit CSerialInstrument(IID::Type type = IID::SerialInstrument);
    /// Stops the acquisition thread, then the port's monitor thread, then
    /// closes the port.
    ~CSerialInstrument() override;

    /// There is no settings dialog.
    void EditSettings() override;
    /// Seconds between the last two scan starts; 0 until measured.
    double GetScanInterval() override;
    /// Takes the baud index from a hardware settings file (clamped to 0-5)
    /// and asks for a new sign-on; an empty path restores the line settings
    /// last applied from the configuration.
    void LoadSettings(const std::string& path) override;
    const std::string& GetSettingsFile() override;
    bool ChangeProperty(const std::string& type, unsigned short index) override;

    /// A copy of the live settings block.
    SerialSettings SettingsGet() const;

protected:
    /// Sign-on: ends a monitor of an earlier sign-on and closes its port,
    /// then opens the port and starts monitoring it.
    void _ConfigRecalculate(const Channels& channels) override;
    /// One received byte, on the port's monitor thread.
    void _SerialAcquire(char character) override;
    void _SettingsApply(const std::vector<char>& parameters, const ChannelValues& values,
                        const ChannelValues& secondValues) override;
    void _SettingsApply(const std::vector<char>& parameters, const ChannelValues& values) override;
    /// Replaces the block's image with the 20-byte settings.
    void _SettingsExport(std::vector<char>& parameters) override;
    /// The instrument sends what the input expects: values pass unchanged.
    double _UnitConvert(Orvik::Unit::Type units, double value) override;
    /// Values arrive through _SerialAcquire: nothing to do.
    void _ScannedAcquire() override;
    void _PolledAcquire(const Channels& channels) override;
    /// Ends the acquisition thread, then the monitor thread (without the
    /// device lock), then closes the port.
    void _Stop() override;

    /// One complete line, on the monitor thread: "S/N" starts a scan, any
    /// other key is a value once a scan has started.
    virtual void _LineParse(const std::string& line);

    /// Under the device lock: `value` is the reading of the next subchannel
    /// of channel 0 (none: that subchannel keeps what it had).
    void _ValueNext(std::optional<double> value, const Plintho::System::Time::CTime& now);
    /// Under the device lock: the scan period since the last scan start,
    /// posted; nothing when no scan has started yet.
    void _PeriodMeasure(const Plintho::System::Time::CTime& now);
    /// Under the device lock: a scan starts now (posted); the next value goes
    /// to subchannel 0.
    void _ScanStart(const Plintho::System::Time::CTime& now);

    // Guarded by _Lock.
    std::string _SettingsPath;
    /// The last value per position: the configuration's, then the lines'.
    ChannelValues _Values;
    std::uint32_t _ScanCount = 0;
    /// A scan start was seen (generic), or the period was posted (Tarvelo).
    bool _Started = false;
    /// Not set (all fields 0) until the first scan starts.
    Plintho::System::Time::CTime _LastScanStart;
    std::uint16_t _Subchannel = 0;
    float _ScanPeriod = 0.0f;
    SerialSettings _Settings;
    /// The settings as last applied from the configuration.
    SerialSettings _SettingsCopy;

private:
    /// The received line: used by the monitor thread only, and by a sign-on
    /// once the monitor of the earlier one has ended.
    CLineAssembler _Line;
    /// Created at sign-on on the acquisition thread; closed by the next
    /// sign-on or by _Stop once that thread has ended.
    std::unique_ptr<CSerialPort> _Port;
};

} // namespace Orvik::HAL::Implementation
