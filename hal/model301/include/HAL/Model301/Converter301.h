// CConverter301: the model 301/302 USB A/D converter, driven through its
// vendor library AD_USB (AD_USB.h, loaded at run time). The converter streams
// readings on its own at its rate; the class steps the A/D channel and the
// external multiplexer (the digital output byte) from probe to probe on a
// time schedule, recognises each reading's probe by the digital input byte
// that comes back with it, averages each probe's readings robustly, corrects
// them for zero and full-scale drift and stores one value per probe and pass,
// in millivolts.
//
// When the converter cannot be reached the user may go on in simulation: the
// values then wander slowly without the library being called.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "HAL/Implementation/DriftRings.h"
#include "HAL/Implementation/VendorConverter.h"
#include "HAL/Model301/AD301Layout.h"
#include "HAL/Model301/AD_USB.h"
#include "HAL/Model301/ProbeSorter.h"
#include "Plintho/System/Time.h"

namespace Orvik::HAL::Implementation {

class CAD301Dialog;

class CConverter301 : public AVendorConverter {
public:
    /// Nothing loaded; working default settings (averaging 1, 10 Hz, gains 1).
    explicit CConverter301(bool simulation = false);
    /// Stops the acquisition thread, ends a running scan, frees the library.
    ~CConverter301() override;

    /// The settings dialog (template 226), modally.
    void EditSettings() override;

    AD301Settings SettingsGet() const;

    /// One line per set status bit of a failed sign-on ("No error." for 0).
    static void DeviceStatusWrite(std::ostream& out, std::uint32_t status);
    /// One line per set scan error bit.
    static void ScanErrorWrite(std::ostream& out, std::uint32_t status);
    /// Averaging 1, 10 Hz, gains 1, no zero or full-scale reference probes.
    static void DefaultsWrite(AD301Settings& settings);
    /// Falls back field by field: a rate that cannot divide becomes 0 (no
    /// rate), a gain 1, an averaging of 0 or beyond any real setting 1; the
    /// device number, the reference probes and the rest stay as stored.
    static CSettingsRepair SettingsRepair(AD301Settings& settings);
    /// Seconds per pass: probes x (averaging + discard) / rate; 1.0 at rate 0
    /// (no rate).
    static double IntervalOf(std::size_t probes, std::uint32_t averaging, std::uint32_t discard, double rate);
    /// Millivolts of a raw count on A/D channel `channel` with these gains.
    static double CountsConvert(const AD301Settings& settings, std::uint32_t raw, std::uint16_t channel);

protected:
    double _SimulatedWaitGet() const override;
    void _ConfigRecalculate(const Channels& channels) override;
    void _SettingsApply(const std::vector<char>& parameters, const ChannelValues& values,
                        const ChannelValues& secondValues) override;
    void _SettingsApply(const std::vector<char>& parameters, const ChannelValues& values) override;
    std::vector<char> _SettingsImageLocked() const override;
    double _UnitConvert(Orvik::Unit::Type units, double value) override;
    void _ScannedAcquire() override;

private:
    friend class CAD301Dialog;

    enum Entry : std::size_t {
        DisableDialog = 0,
        GetLastInitStat = 4,
        InitAllDevices = 6,
        SendChan = 8,
        SendDigOut = 9,
        StartScan = 10,
        EndScan = 11,
        ReadScanDataWithDigin = 13,
        SendRate = 14,
    };
    template <class F> F _EntryGet(Entry entry) const { return reinterpret_cast<F>(_Entries[entry]); }

    /// What a fetch ended with.
    enum class Fetched { Nothing, Readings, Restarted };

    void _CreateDllFunctionMap();
    /// IntervalOf the probes scanned and the settings.
    double _IntervalLocked() const override;
    void _SignOn();
    void _ScanStart();
    void _ScanEnd();
    /// Signs on again and restarts the scan (read errors, a silent converter).
    void _Restart();
    void _FakeScan();
    void _TimeBasedScan();
    /// Fetches what waits (at most 80 readings) and sorts it.
    Fetched _FetchAndSort();
    bool _ReadErrorCheck(std::uint8_t error);
    /// A probe is complete: its average becomes its value and updates the
    /// references it is one of.
    void _ProbeComplete(std::uint8_t code, std::optional<double> average);
    CProbeSorter::Completion _Completion();
    void _SettingsTake(AD301Settings settings);

    // Everything below is guarded by _Lock; the library writes the scan block
    // only while a thread holding _Lock calls it.
    ChannelValues _Values;
    /// The probes averaged since the last reconfiguration: the others have
    /// no value to publish.
    std::set<ChannelKey> _Measured;
    std::map<ChannelKey, std::uint8_t> _Codes;
    CProbeSorter _Sorter;
    Plintho::System::Time::CTime _ScanTime;
    std::uint8_t _CurrentChannel = 0;
    std::uint8_t _CurrentCode = 0;
    std::uint32_t _ScanCount = 0;
    std::int64_t _TimerBase = 0;
    std::int64_t _TimerFrequency = 1;
    CDriftRings _Drift;
    std::array<void*, AD_USB_ENTRY_COUNT> _Entries{};
    AD301Settings _Settings;
    AD301ScanBlock _ScanBlock;
    bool _DiscardCounterSet = false;
    /// A scan runs (started and not ended).
    bool _Scanning = false;
    /// The last pass gave up on a silent converter: the next one restarts.
    bool _RestartPending = false;
    std::array<std::uint32_t, AD301::FetchMaximum> _Counts{};
    std::array<std::uint8_t, AD301::FetchMaximum> _DigitalIn{};
};

} // namespace Orvik::HAL::Implementation
