// CConverter201: the model 201 A/D converter on a serial port, driven through
// its vendor library LB00201 (loaded at run time, LB00201.h). Six A/D channels
// of up to sixteen sub-channels, plus the converter's full-scale (6) and zero
// (7) references. Each scan converts every programmed sub-channel, corrects it
// for full-scale drift and stores it as millivolts into the readings table.
//
// When the converter cannot be reached the user may go on in simulation: the
// values then wander slowly without the converter, but the library is still
// loaded (it computes the scan interval).
//
// The library exists once per process and keeps the block pointers of the
// last SetPtrs, while every object has blocks of its own (a configuration may
// hold a simulated and a real converter, or several real ones). So every run
// of library calls that works on the blocks (a scan from GetOneScan to its
// last Gconv, a sign-on, a calibration) happens under one process-wide
// binding lock, with the library pointed at the caller's blocks first
// whenever another object pointed it elsewhere since; the object it points at
// lets go of it before it is destroyed.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "HAL/Implementation/AnalogInput.h"
#include "HAL/Implementation/Random.h"
#include "HAL/LibraryLoader.h"
#include "HAL/Model201/AD201Layout.h"
#include "HAL/Model201/LB00201.h"
#include "Plintho/System/Time.h"

namespace Orvik::HAL::Implementation {

class CAD201Dialog;

class CConverter201 : public AAnalogInput {
public:
    /// Nothing is loaded yet; the settings block is zero-filled.
    explicit CConverter201(bool simulation = false);
    /// Stops the acquisition thread; puts a connected converter to sleep and
    /// closes it; frees the library.
    ~CConverter201() override;

    /// The "Hardware Configuration" dialog (template 174), modally.
    void EditSettings() override;
    /// Seconds between scans as last settled.
    double GetScanInterval() override;
    /// Reads a hardware settings file into the settings block; an empty path
    /// restores the acquisition settings last applied from the configuration.
    /// Then raises the reconfigure request.
    void LoadSettings(const std::string& path) override;
    const std::string& GetSettingsFile() override;
    bool ChangeProperty(const std::string& type, unsigned short index) override;

    /// A copy of the live settings block.
    AD201Settings SettingsGet() const;
    /// The device runs without the converter.
    bool SimulationGet() const;
    /// The scan interval came from a hardware settings file.
    bool FileIntervalGet() const;
    /// Seeds the random source of the simulation (tests).
    void RandomSeed(std::uint32_t seed);

    /// Mean of the first `count` values, leaving out those more than three
    /// sample standard deviations from it; the first value when count <= 1 or
    /// when every value is left out.
    static double RobustMean(const double* values, std::size_t count);
    /// The settings that work, written when a stored block cannot be used.
    static void DefaultsWrite(AD201Settings& settings);
    /// True when a block would divide by zero or by something not finite.
    static bool DivisorsUnusable(const AD201Settings& settings);

protected:
    /// The wait until the next scan is due (in simulation the scan interval),
    /// before the device lock and woken by a stop request; then the pass under
    /// the lock.
    void _Acquire(const Channels& channels) override;
    void _ConfigRecalculate(const Channels& channels) override;
    void _SerialAcquire(char character) override;
    void _SettingsApply(const std::vector<char>& parameters, const ChannelValues& values,
                        const ChannelValues& secondValues) override;
    void _SettingsApply(const std::vector<char>& parameters, const ChannelValues& values) override;
    /// Replaces the block's image with the 180-byte settings, baud index 0.
    void _SettingsExport(std::vector<char>& parameters) override;
    double _UnitConvert(Orvik::Unit::Type units, double value) override;
    void _ScannedAcquire() override;
    void _PolledAcquire(const Channels& channels) override;

private:
    friend class CAD201Dialog;

    /// The library's entries, resolved by name in the order of
    /// AD201::EntryNames.
    struct Entries {
        LB00201_SetPtrs SetPtrs = nullptr;
        LB00201_SignOn SignOn = nullptr;
        LB00201_RemoteAvg RemoteAvg = nullptr;
        LB00201_Counts2Volts Counts2Volts = nullptr;
        LB00201_GetDigIn GetDigIn = nullptr;
        LB00201_GetVer GetVer = nullptr;
        LB00201_SetDigOut SetDigOut = nullptr;
        LB00201_FullScaleCal FullScaleCal = nullptr;
        LB00201_OffsetCal OffsetCal = nullptr;
        LB00201_SysCal SysCal = nullptr;
        LB00201_GetConversion GetConversion = nullptr;
        LB00201_SetChanCode SetChanCode = nullptr;
        LB00201_GetOneScan GetOneScan = nullptr;
        LB00201_StartScanning StartScanning = nullptr;
        LB00201_StopScanning StopScanning = nullptr;
        LB00201_Gconv Gconv = nullptr;
        LB00201_RemFromBuffer RemFromBuffer = nullptr;
        LB00201_SendADMode SendADMode = nullptr;
        LB00201_SetFilter SetFilter = nullptr;
        LB00201_GetCheckSum GetCheckSum = nullptr;
        LB00201_CloseDevice CloseDevice = nullptr;
        LB00201_GotoSleep GotoSleep = nullptr;
        LB00201_FilterDelay FilterDelay = nullptr;
        LB00201_CheckScanTime CheckScanTime = nullptr;
        LB00201_GetComHandle GetComHandle = nullptr;
    };

    /// Entries of the zero histories: 0-5 the A/D channels, 6 the converter's
    /// zero reference.
    static constexpr std::size_t ReferenceCount = 7;
    /// The rings of the robust means hold the last 8 readings.
    static constexpr std::size_t RingSize = 8;

    void _CreateDllFunctionMap();
    /// Points the library at this object's blocks unless it holds them
    /// already (`again` points it anyway); false when no library is loaded or
    /// it refuses. Device lock and binding lock held.
    bool _LibraryBindLocked(bool again);
    /// Runs `calls` under the binding lock with the library pointed at this
    /// object's blocks; "AD201Config () failed." when it cannot be. Device
    /// lock held; `calls` neither asks the user nor notifies.
    template <class Calls> auto _LibraryUse(Calls&& calls);
    /// The library's scan-time limits for this object's block; false when it
    /// could not be asked or did not answer. Device lock held.
    bool _ScanTimeCheck(double& maximum, double& minimum);
    void _ScanIntervalUpdate();
    void _SignOn();
    /// Steps 4-11 of a scan that is done: the readings converted and stored,
    /// the end token checked. Device lock held; for the converter also the
    /// binding lock.
    void _ScanConvert();
    void _ReadingConvert(const ChannelKey& key);
    void _DriftUpdate(double value, std::size_t index);
    void _FullScaleUpdate(double value);
    void _ScanErrorReport(std::int32_t error);
    double _NominalFullScale() const;
    bool _Library() const { return _Loader.IsLoaded(); }

    // Everything below is guarded by _Lock; the library reads and writes
    // _Settings and _ScanBuffer only while a thread holding _Lock calls it
    // (and only while they are the ones it was last pointed at).
    std::string _SettingsPath;
    bool _Simulation;
    ChannelValues _Values;
    ChannelValues _SecondValues;
    double _ScanInterval = 0.0;
    std::int32_t _ScanCount = 0;
    std::array<std::vector<double>, ReferenceCount> _ZeroHistories;
    std::array<double, ReferenceCount> _ZeroDrift{};
    std::array<double, RingSize> _FullScaleRing{};
    double _FullScaleInitial = 0.0;
    double _FullScaleNow = 0.0;
    bool _FileInterval = false;
    bool _HistoriesAllocated = false;
    Entries _Entries;
    CLibraryLoader _Loader;
    std::array<std::uint8_t, AD201::ScanBufferSize> _ScanBuffer{};
    AD201Settings _Settings;
    AD201Settings _SettingsBackup;
    CRandom _Random;
    /// When the last scan started; messages carry a copy.
    Plintho::System::Time::CTime _ScanTime;
    /// When the converter's next scan is due; the epoch (at once) until a
    /// scan arrived after the converter started scanning.
    std::chrono::steady_clock::time_point _ScanDue{};
};

} // namespace Orvik::HAL::Implementation
