// The converter behind our stand-in for LB00201: a model 201 with six A/D
// channels of sixteen sub-channels each and its two internal references
// (6 = full scale, 7 = zero), driven by a scenario instead of a serial line.
//
// Every settings block it is pointed at is a converter of its own, with its
// own connection: SetPtrs only chooses which one the next entries talk to, so
// pointing the library at another caller's blocks and back never disturbs a
// converter that is signed on and scanning. The scenario (inputs, references,
// errors) is shared by all of them.
//
// What it does with the settings block and the scan buffer (AD201Layout.h):
// - SetPtrs(null, null) lets go of both areas and closes the connection of
//   the block held; until the next SetPtrs every entry that needs them
//   refuses (result 0) and writes nothing.
// - SignOn answers when the block's baud index equals the scenario's and, if
//   the scenario names one, its COM port matches; it writes the sign-on status
//   (0 answered, 1 silent) at offset 84.
// - StartScanning programs the block's reference mode, channel codes and
//   single key; each GetOneScan then writes the programmed readings: mode 0 the
//   single key; mode 2 the zero reference (7,0), the full-scale reference (6,0)
//   and the channel ranges; other modes the channel ranges only. A reading of
//   channel c < 6 is the scenario's input x gain x scale x channel scale[c], of
//   6 and 7 the scenario's references, as signed 24-bit counts of 1/1024 mV.
//   The end token follows the last reading. After every scan the references
//   move by the scenario's drift.
// - Scan errors: 2 when not signed on or not scanning, 3 when the block's
//   buffer size cannot hold the scan, and whatever the scenario queues.
// - With pacing on, GetOneScan waits until the scan interval the block held
//   at StartScanning has passed since the previous scan, but never longer
//   than 2 s per call, so a device being stopped never waits long for its
//   last scan.
//
// CheckScanTime (seconds), from the block, each value brought into its range
// (rate 10-1027 Hz, averaging 1-32768, filter 0-2, baud index 0-5):
//   per reading  r = averaging / rate + 1 / (4 x 10^filter) + 30 / baud
//   minimum      = (scan channel count + 2) x r
//   maximum      = 3600 (the converter's scan timer runs at most an hour)
// so a high averaging at a low rate gives a minimum above the maximum
// (32768 samples at 10 Hz: 2 x 3276.8 s > 3600 s even with no channel).
//
// Scenario file (text, C locale, '#' starts a comment, one command a line):
//   signon <baud index | -1 for silent> [COM port, zero-based]
//   input <channel 0-5> <sub-channel 0-15> <millivolts>
//   reference <full scale mV> <zero mV>      (defaults 5000 and 0)
//   drift <full scale per scan> <zero per scan>
//   error <scan error code> <number of scans>
//   endtoken-drop <number of scans>
//   pacing on|off
//   swing <channel 0-5> <sub-channel 0-15> <millivolts> <scans>
// Inputs not named read 1 + channel + sub-channel / 16 mV. A swinging input
// moves from its value to the swing's millivolts in <scans> scans of its
// converter and back in as many, along half a cosine each way, again and
// again.
#pragma once

#include <chrono>
#include <cstdint>
#include <istream>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "HAL/Model201/AD201Layout.h"

namespace Orvik::HAL::StandIn {

class CEmulatedConverter {
public:
    CEmulatedConverter();

    // ---- Library entries ----------------------------------------------------
    std::uint16_t SetPtrs(void* settings, void* scanBuffer);
    std::uint16_t SignOn();
    std::uint16_t Calibrate(const char* entry); // SysCal, FullScaleCal, OffsetCal
    std::uint16_t RemoteAvg();
    std::uint16_t SetChanCode();
    std::uint16_t StartScanning();
    std::uint16_t StopScanning();
    std::uint16_t GetOneScan();
    std::uint16_t Gconv();
    std::uint16_t RemFromBuffer(std::uint16_t count);
    std::uint16_t CheckScanTime(double* maximum, double* minimum);
    std::uint16_t GotoSleep();
    std::uint16_t CloseDevice();
    /// Entries nothing calls: logged, answer 1.
    std::uint16_t Other(const char* entry);

    // ---- Scenario -------------------------------------------------------------
    void Reset();
    /// Reset, then the commands of the file; false (with a line on stderr) at
    /// the first bad line, whose predecessors stay applied.
    bool Load(const std::string& path);
    bool Load(std::istream& in, const std::string& name);
    void SignOnSet(int baudIndex, int comPort);
    void InputSet(int channel, int subchannel, double millivolts);
    void ReferenceSet(double fullScale, double zero);
    void DriftSet(double fullScalePerScan, double zeroPerScan);
    void ScanErrorQueue(int code, int count);
    void EndTokenDrop(int count);
    void PacingSet(bool on);
    /// `scans` above 0.
    void SwingSet(int channel, int subchannel, double millivolts, int scans);

    /// Names of the entries called, oldest first, separated by spaces (the
    /// last 256; Gconv is not logged).
    std::string CallLog() const;
    void CallLogClear();

private:
    using Key = std::pair<std::uint16_t, std::uint16_t>;

    void _Log(const char* entry);
    Implementation::AD201Settings* _Block() const { return static_cast<Implementation::AD201Settings*>(_settings); }

    mutable std::mutex
        _mutex; // guards every member: entries come from the acquisition and dialog threads, the scenario from tests

    /// One converter: what it was told and what its scan buffer holds.
    struct Connection {
        std::uint8_t* buffer = nullptr;
        bool signedOn = false;
        bool scanning = false;
        std::int16_t programmedMode = 0;
        std::uint16_t programmedCodes[Implementation::AD201::ChannelCount] = {};
        Key programmedSingle{0, 0};
        double programmedInterval = 0.0;
        std::size_t readingsLeft = 0;
        std::size_t bytesValid = 0;
        std::chrono::steady_clock::time_point lastScan{};
        std::uint64_t scans = 0; // scans made, for the swings
    };

    std::vector<Key> _ScanOrder(const Connection& connection) const;
    double _AdcMillivolts(const Key& key, const Connection& connection) const;

    /// Every converter the library was pointed at, by settings block.
    std::map<void*, Connection> _connections;
    /// The block the library points at, and its converter (null with it).
    void* _settings = nullptr;
    Connection* _current = nullptr;

    int _signOnBaud = 0;
    int _signOnPort = -1;
    std::map<Key, double> _inputs;
    struct Swing {
        double millivolts;
        int scans;
    };
    std::map<Key, Swing> _swings;
    double _fullScale = Implementation::AD201::FullScaleMillivolts;
    double _zero = 0.0;
    double _fullScaleDrift = 0.0;
    double _zeroDrift = 0.0;
    std::int32_t _errorCode = 0;
    int _errorCount = 0;
    int _endTokenDrops = 0;
    bool _pacing = true;

    std::vector<std::string> _calls;
};

} // namespace Orvik::HAL::StandIn
