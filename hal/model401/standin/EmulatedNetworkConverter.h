// The converters behind our stand-in for M40x: model 401s on the network,
// driven by a scenario. They open no socket: Pub_OpenConnection only checks
// the address it is given (four numbers 0-255 separated by dots).
//
// Every library block handed over with Pub_PtrTransfer is a converter of its
// own, with its own connection, scan ranges, rate and rows; every later call
// finds it through the block it names, so several converter objects side by
// side each get the rows of their own scan. Pub_Exit, which takes no block,
// ends none of them. The scenario (inputs, references, connection failures,
// results) is shared by all of them.
//
// - Pub_GetLastError gives 23 until the block's connection is open, then 0;
//   a scenario that names another value has the library hold a connection
//   for every block from the start. Pub_OpenConnection fails while the
//   scenario has failures left or the address is not one.
// - One raw row per scan at the rate (from Pub_ResetScanDataObj), waiting in
//   the library up to 1000 rows; with pacing off, exactly one row waits at
//   every read. The library never averages: that is the class's work.
// - Rows (AD401Layout.h): an extended scan reads A/D channel 0 sub-channels
//   AD0 first..last, channel 1 sub-channels AD1 first..last (a first of -1:
//   none; sub-channels 0-15), then full scale and zero. A standard scan
//   knows only its last channel: sub-channel 0 of channel 0, of channel 1
//   when the last channel is 1 or above, then full scale and zero.
//   Pub_ReadExScanDataDbl delivers the one scan due plus up to the number
//   asked for, as many as 400 readings hold, and always writes the delivered
//   and waiting counts; Pub_ReadScanData fills the block's scan data area
//   (6172 readings at most) and writes the count at block offset 1320.
// - An input reads its volts plus its step per scan x the scan's number (the
//   scans of the block's converter).
//
// Scenario file (text, C locale, '#' starts a comment, one command a line;
// numbers must be finite):
//   connect <failures before it answers | -1 never> [last error, default 23]
//   input <channel 0-1> <sub-channel 0-15> <volts> [volts per scan]
//   reference <full scale V> <zero V>        (defaults 5 and 0)
//   result <entry> <value>                    (see ResultSet)
//   pacing on|off
// Inputs not named read 0.001 x (1 + channel + sub-channel / 16) V.
#pragma once

#include <chrono>
#include <cstdint>
#include <istream>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "HAL/StandIn/Scenario.h"

namespace Orvik::HAL::StandIn {

class CEmulatedNetworkConverter {
public:
    // ---- Library entries (each names its library block) ----------------------
    std::uint8_t PtrTransfer(void* scanData, void* block);
    std::int32_t LastError(void* block);
    std::uint8_t OpenConnection(void* block, const char* address, std::int32_t port);
    void CloseConnection(void* block);
    void SelfTest(char* text);
    std::int32_t SetRate(double* rate);
    std::int32_t Calibrate(const char* entry, double* value);
    void ResetScanDataObj(void* block, std::uint8_t scanType, std::uint8_t lastChannel, std::uint8_t averaging,
                          double rate);
    void StartScan(void* block, std::uint8_t scanType, std::uint8_t lastChannel);
    std::uint8_t ExtendedScan(void* block, std::int32_t ad0First, std::int32_t ad0Last, std::int32_t ad1First,
                              std::int32_t ad1Last, std::uint8_t channel6, std::uint8_t channel7,
                              std::uint8_t extended, std::uint8_t muxInverted);
    std::int32_t ReadExtended(void* block, double* readings, std::int32_t wanted, std::int32_t* delivered,
                              std::int32_t* waiting);
    std::int32_t ReadStandard(void* block, std::int32_t* maximum);
    std::int32_t EndScan(void* block);
    void Exit();
    /// Entries nothing relies on: logged, answer 1.
    std::int32_t Other(const char* entry);

    // ---- Scenario -------------------------------------------------------------
    /// The scenario's defaults; every converter disconnected and idle.
    void Reset();
    bool Load(const std::string& path);
    bool Load(std::istream& in, const std::string& name);
    void ConnectSet(int failures, int lastError);
    /// Values that are no finite numbers are refused: the input keeps its own.
    void InputSet(int channel, int subchannel, double volts, double voltsPerScan);
    void ReferenceSet(double fullScale, double zero);
    void PacingSet(bool on);
    /// What an entry answers from now on: Pub_SetRate, Pub_OfsCal, Pub_FsCal
    /// their result; Pub_PtrTransfer and Pub_ExtendedScan 0 to refuse;
    /// Pub_EndScan how many calls report pending data; Pub_GetSelfTestRst 1
    /// for a text without terminator; Pub_ReadExScanDataDbl and
    /// Pub_ReadScanData the scan count written (as a broken library might).
    /// False for another entry.
    bool ResultSet(const std::string& entry, int result);

    /// The entries called, oldest first, separated by spaces (the last 1024;
    /// reads are not logged), some with their arguments after colons.
    std::string CallLog() const;
    void CallLogClear();

private:
    using Key = std::pair<std::uint16_t, std::uint16_t>;
    /// One converter: its scan data area, connection, scan and rows.
    struct Converter {
        void* scanData = nullptr;
        bool connected = false;
        bool scanning = false;
        bool extended = false;
        std::uint8_t lastChannel = 0;
        std::int32_t ad0First = -1;
        std::int32_t ad0Last = -1;
        std::int32_t ad1First = -1;
        std::int32_t ad1Last = -1;
        double rate = 10.0;
        std::chrono::steady_clock::time_point scanStart{};
        std::uint64_t taken = 0;
    };

    void _Log(std::string entry);
    /// The converter of a block (a new one at its first call).
    Converter& _Converter(void* block) { return _converters[block]; }
    bool _Connected(const Converter& converter) const;
    /// Rows waiting now.
    std::int64_t _Waiting(Converter& converter) const;
    std::vector<double> _Row(const Converter& converter, std::uint64_t scan) const;
    double _Input(std::uint16_t channel, std::uint16_t subchannel, std::uint64_t scan) const;
    bool _Command(const std::vector<std::string>& words);

    mutable std::mutex _mutex; // guards every member: entries come from the acquisition and user-interface threads, the
                               // scenario from tests

    /// Every converter a call named, by library block.
    std::map<void*, Converter> _converters;

    int _failures = 0;
    int _lastError = 23;
    std::map<Key, std::pair<double, double>> _inputs;
    double _fullScale = 5.0;
    double _zero = 0.0;
    bool _pacing = true;
    std::map<std::string, int> _results;

    CCallLog _calls;
};

} // namespace Orvik::HAL::StandIn
