// CConverter401: the model 401 A/D converter on the network, driven through
// its vendor library M40x (M40x.h, loaded at run time), which owns the
// connection and its own network event thread. Each scan comes as a row of
// readings in volts (AD401Layout.h); the class spreads every row over the
// (channel, sub-channel) keys, tracks zero and full-scale drift from the
// converter's references, corrects the readings for full-scale drift,
// averages a fixed number of scans per key and stores the averages.
//
// When the converter cannot be reached the user may go on in simulation: the
// values then wander slowly without the converter being called.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HAL/Implementation/DriftRings.h"
#include "HAL/Implementation/VendorConverter.h"
#include "HAL/Model401/AD401Layout.h"
#include "HAL/Model401/M40x.h"
#include "Plintho/System/Time.h"

namespace Orvik::HAL::Implementation {

class CAD401Dialog;

class CConverter401 : public AVendorConverter {
public:
    /// Nothing loaded; working default settings (standard scan, averaging 1,
    /// 10 Hz, gains 1).
    explicit CConverter401(bool simulation = false);
    /// Stops the acquisition thread; ends the scan and closes the connection
    /// of a converter in use; lets the library exit and frees it.
    ~CConverter401() override;

    /// The "Hardware Configuration" dialog (template 1541), modally.
    void EditSettings() override;

    AD401Settings SettingsGet() const;
    AD401LibraryBlock LibraryBlockGet() const;

    /// Standard scan, averaging 1, 10 Hz, gains 1.
    static void DefaultsWrite(AD401Settings& settings);
    /// Falls back field by field: a rate that cannot divide becomes 0 (no
    /// rate), a gain 1, an averaging of 0, with a low byte of 0 or beyond any
    /// real setting 1; the rest stays as stored.
    static CSettingsRepair SettingsRepair(AD401Settings& settings);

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
    friend class CAD401Dialog;

    enum Entry : std::size_t {
        PtrTransfer = 0,
        OpenConnection = 1,
        CloseConnection = 2,
        OfsCal = 3,
        FsCal = 4,
        SetRate = 6,
        ResetScanDataObj = 9,
        StartScan = 10,
        EndScan = 11,
        Exit = 13,
        NetworkEventThread = 14,
        NoCallback = 15,
        ReadExScanDataDbl = 17,
        ExtendedScanEntry = 18,
        GetSelfTestRst = 19,
        ErrorMessages = 20,
        GetLastError = 22,
        ReadScanData = 24,
    };
    template <class F> F _EntryGet(Entry entry) const { return reinterpret_cast<F>(_Entries[entry]); }

    void _CreateDllFunctionMap();
    /// Averaging / rate as handed to the library (1.0 at rate 0), the rate
    /// shared by the probes in simulation.
    double _IntervalLocked() const override;
    /// The library's text for a result; "unknown error <r>" beyond its table.
    std::string _ErrorText(std::int32_t result) const;
    void _SignOn(const std::string& address);
    void _ScanEnd();
    void _FakeScan();
    /// Adds a corrected reading to the key's sum; every `averaging` scans the
    /// average, with the sum cleared.
    std::optional<double> _AverageAccumulate(const ChannelKey& key, double value);
    /// Readings of one scan row as the class takes them.
    std::size_t _RowLength(std::uint8_t code) const;

    // Everything below is guarded by _Lock; the library reads and writes the
    // library block and the scan data only while a thread holding _Lock calls
    // it.
    ChannelValues _Values;
    /// The keys a scan row held since the settings were applied or the scan
    /// was rebuilt: the others have no value to average or publish.
    std::set<ChannelKey> _Measured;
    ChannelValues _SecondValues;
    ChannelValues _Sums;
    std::map<ChannelKey, std::uint8_t> _Codes;
    Plintho::System::Time::CTime _ScanTime;
    std::uint8_t _CurrentChannel = 0;
    std::uint8_t _CurrentCode = 0;
    std::int32_t _ScanCount = 0;
    std::array<double, AD401::ExtendedReadings> _ExtendedReadings{};
    std::array<std::uint8_t, AD401::ExtendedReadings> _ExtendedStatus{};
    std::int32_t _ScansRequested = 1;
    CDriftRings _Drift;
    std::int32_t _AD0First = -1;
    std::int32_t _AD0Last = -1;
    std::int32_t _AD1First = -1;
    std::int32_t _AD1Last = -1;
    std::uint8_t _FlagAD6 = 0;
    std::uint8_t _FlagAD7 = 0;
    std::uint8_t _ExtendedFlag = 0;
    std::uint8_t _FlagMuxInverted = 0;
    std::array<void*, M40X_ENTRY_COUNT> _Entries{};
    AD401Settings _Settings;
    AD401LibraryBlock _Block;
    AD401ScanData _ScanData;
    AD401Settings _SettingsBackup;
};

} // namespace Orvik::HAL::Implementation
