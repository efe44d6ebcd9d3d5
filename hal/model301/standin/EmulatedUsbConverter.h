// The converters behind our stand-in for AD_USB: model 301s whose eight A/D
// channels each see sixteen multiplexed probes, driven by a scenario instead
// of a USB cable.
//
// Every USB device number named in a call is a converter of its own, with
// its own channel, digital output byte, rate and stream of readings, so
// several converter objects side by side each step and read only theirs.
// The scenario (inputs, sign-on failures, errors) is shared by all of them.
//
// Readings stream on their own at the rate (10-1024 Hz), from
// DLL_StartScan_DIO to SP_EndScan, and queue in the library (the oldest are
// dropped beyond 65536). Each reading is taken on the A/D channel and with
// the digital output code out at that moment: its count is the probe's input
// as a 24-bit offset-binary count over 10 V at gain 1 (the blank code 0xFF
// reads 0 mV), and its digital input byte is that code with its bits
// reversed.
//
// - SP_InitAllDevices signs the first device of its list on unless the
//   scenario has failures left; it then writes the converter's id (0x301)
//   over that device entry, 0 when it fails. SP_GetLastInitStat gives the
//   scenario's status bits.
// - SP_SendRate brings the rate into 10-1024 Hz.
// - DLL_ReadScanDataWithDigin writes the waiting count into the scan block;
//   a queued scan error fails the call (result 0, error byte 1) with the
//   scenario's status in the block.
//
// Scenario file (text, C locale, '#' starts a comment, one command a line;
// numbers must be finite):
//   signon <failures before it answers | -1 never> [status bits]
//   input <channel 0-7> <sub-channel 0-15> <millivolts>
//   silent on|off           (signed on, but no reading ever arrives)
//   error <scan status> <number of reads>
// Inputs not named read 1 + channel + sub-channel / 16 mV.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <istream>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "HAL/StandIn/Scenario.h"

namespace Orvik::HAL::StandIn {

class CEmulatedUsbConverter {
public:
    // ---- Library entries (each names its USB device) -----------------------
    std::uint8_t InitAllDevices(std::uint16_t* devices, std::int32_t* count, double* rates);
    std::uint8_t LastInitStatus(std::uint32_t* status);
    std::uint8_t SendRate(std::uint16_t device, double* rate);
    std::uint8_t SendChan(std::uint16_t device, std::uint8_t channel, std::uint8_t* status);
    std::uint8_t SendDigOut(std::uint16_t device, std::uint8_t code, std::uint8_t* status);
    std::uint8_t StartScan(std::uint16_t device, void* block);
    std::uint8_t EndScan(std::uint16_t device);
    std::uint8_t Read(std::uint16_t device, std::uint32_t* counts, std::uint8_t* digitalIn, std::uint8_t* error,
                      std::uint16_t maximum, void* block);
    /// Entries nothing relies on: logged, answer 1.
    std::uint8_t Other(const char* entry);

    // ---- Scenario -------------------------------------------------------------
    /// The scenario's defaults; every converter stops scanning.
    void Reset();
    /// Reset, then the commands of the file; false (with a line on stderr) at
    /// the first bad line, whose predecessors stay applied.
    bool Load(const std::string& path);
    bool Load(std::istream& in, const std::string& name);
    void SignOnSet(int failures, std::uint32_t status);
    /// A value that is no finite number is refused: the input keeps its own.
    void InputSet(int channel, int subchannel, double millivolts);
    void SilentSet(bool on);
    void ScanErrorQueue(std::uint32_t status, int count);

    /// The entries called, oldest first, separated by spaces (the last 1024;
    /// reads are not logged); SP_SendChan and SP_SendDigOut with their byte in
    /// hex ("SP_SendDigOut:0e").
    std::string CallLog() const;
    void CallLogClear();

private:
    using Key = std::pair<std::uint16_t, std::uint16_t>;
    struct Reading {
        std::uint32_t count;
        std::uint8_t digitalIn;
    };
    /// One converter: its settings and its stream of readings.
    struct Converter {
        bool scanning = false;
        std::chrono::steady_clock::time_point scanStart{};
        std::uint64_t taken = 0;
        std::deque<Reading> queue;
        double rate = 10.0;
        std::uint8_t channel = 0;
        std::uint8_t code = 0xFF;
    };

    void _Log(std::string entry);
    /// The converter of a device number (a new one at its first call).
    Converter& _Converter(std::uint16_t device) { return _converters[device]; }
    /// Queues the readings taken up to now with the present channel and code.
    void _Advance(Converter& converter);
    std::uint32_t _CountNow(const Converter& converter) const;
    bool _Command(const std::vector<std::string>& words);

    mutable std::mutex _mutex; // guards every member: entries come from the acquisition threads, the scenario from tests

    /// Every converter a call named, by device number.
    std::map<std::uint16_t, Converter> _converters;

    int _failures = 0;
    std::uint32_t _initStatus = 0;
    std::map<Key, double> _inputs;
    bool _silent = false;
    std::uint32_t _errorStatus = 0;
    int _errorCount = 0;

    CCallLog _calls;
};

} // namespace Orvik::HAL::StandIn
