// Byte layouts shared by the model 301 converter class and the AD_USB
// library, and the converter's coding rules.
//
// Settings (56 bytes, stored in the configuration's hardware block):
//   0 u16 USB device number, 4 f64 scan rate (readings per second), 16 f64
//   A/D gain, 24/32 f64 gains of A/D channels 0 and 1, 40 u32 averaging
//   (readings per probe), 44 u32 discard (readings dropped after a probe
//   change), 48/50 i16 zero-reference sub-channel of A/D channels 0 and 1
//   (-1 none), 52/54 i16 full-scale reference channel and sub-channel.
//
// Scan block (52 bytes, handed to the start and read calls): 0 u32 always 4,
// 4 f64 rate, 16 u32 readings waiting (library), 20 u32 scan status
// (library: 0-2 normal, else the scan error bits), 48 u32 always 1.
//
// Probes: the digital output byte selects a probe, high nibble the A/D
// channel, low nibble the multiplexer sub-channel in inverted logic:
// code = (channel x 16 + sub-channel) XOR 0x0F. Every reading comes with the
// digital input byte, which is wired bit-reversed to the output byte: reversing
// it gives the code that was out when the reading was taken. 0xFF is the blank
// code sent between probe changes.
//
// Readings are 24-bit offset-binary counts over a 10 V span: 0x800000 is 0 V.
#pragma once

#include <cstddef>
#include <cstdint>

#include "HAL/ByteBlock.h"

namespace Orvik::HAL::Implementation {

namespace AD301 {

using Orvik::HAL::Field;

/// A/D channels 0-7; 6 is the full-scale and 7 the zero reference.
inline constexpr std::uint16_t ChannelCount = 8;
inline constexpr std::uint16_t FullScaleChannel = 6;
inline constexpr std::uint16_t ZeroChannel = 7;
inline constexpr std::uint8_t BlankCode = 0xFF;

constexpr std::uint8_t CodeOf(std::uint16_t channel, std::uint16_t subchannel)
{
    return static_cast<std::uint8_t>(((channel * 16 + subchannel) ^ 0x0F) & 0xFF);
}
constexpr std::uint16_t ChannelOf(std::uint8_t code)
{
    return code >> 4;
}
constexpr std::uint16_t SubchannelOf(std::uint8_t code)
{
    return static_cast<std::uint16_t>(~code & 0x0F);
}
/// The digital input byte of a reading <-> the output code it was taken with.
constexpr std::uint8_t BitsReversed(std::uint8_t byte)
{
    std::uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (byte & (1u << bit)) reversed = static_cast<std::uint8_t>(reversed | (0x80u >> bit));
    return reversed;
}

// ---- Readings -----------------------------------------------------------------
inline constexpr std::uint32_t CountZero = 0x800000;
inline constexpr std::uint32_t CountMask = 0xFFFFFF;
inline constexpr double CountSpan = 16777216.0;
inline constexpr double SpanMillivolts = 10.0 * 1000.0;

/// Millivolts of a count at an overall gain (A/D gain x channel gain).
constexpr double CountsToMillivolts(std::uint32_t raw, double gain)
{
    const auto signedCount = static_cast<std::int64_t>(raw & CountMask) - static_cast<std::int64_t>(CountZero);
    return static_cast<double>(signedCount) * SpanMillivolts / (gain * CountSpan);
}

// ---- Settings -------------------------------------------------------------------
inline constexpr Field<std::uint16_t, 0> DeviceNumber{};
inline constexpr Field<double, 4> Rate{};
inline constexpr Field<double, 16> Gain{};
inline constexpr Field<double, 24> Channel0Gain{};
inline constexpr Field<double, 32> Channel1Gain{};
inline constexpr Field<std::uint32_t, 40> Averaging{};
inline constexpr Field<std::uint32_t, 44> Discard{};
inline constexpr Field<std::int16_t, 48> Zero0Subchannel{};
inline constexpr Field<std::int16_t, 50> Zero1Subchannel{};
inline constexpr Field<std::int16_t, 52> FullScaleReferenceChannel{};
inline constexpr Field<std::int16_t, 54> FullScaleReferenceSubchannel{};
inline constexpr std::size_t SettingsSize = 56;

// Working values of a settings block nobody filled in.
inline constexpr double RateDefault = 10.0;
inline constexpr std::uint32_t AveragingDefault = 1;

// ---- Scan block -------------------------------------------------------------------
inline constexpr Field<std::uint32_t, 0> ScanKind{};
inline constexpr Field<double, 4> ScanRate{};
inline constexpr Field<std::uint32_t, 16> Waiting{};
inline constexpr Field<std::uint32_t, 20> ScanStatus{};
inline constexpr Field<std::uint32_t, 48> ScanFlag{};
inline constexpr std::size_t ScanBlockSize = 52;
inline constexpr std::uint32_t ScanKindValue = 4;
inline constexpr std::uint32_t ScanFlagValue = 1;
/// Scan statuses below this are normal.
inline constexpr std::uint32_t ScanStatusNormalEnd = 3;

// ---- Sign-on lists -------------------------------------------------------------------
inline constexpr std::size_t DeviceListSize = 64;
inline constexpr std::size_t RateListSize = 256;

/// Readings fetched per call at most.
inline constexpr std::uint16_t FetchMaximum = 80;

// ---- Status texts ---------------------------------------------------------------------
struct BitText {
    std::uint32_t bit;
    const char* text;
};

inline constexpr BitText DeviceStatusTexts[] = {
    {0x1, "\tDevice not found.\r\n"},
    {0x2, "\tDevice failed to enumerate.\r\n"},
    {0x4, "\tDLL initialization error.\r\n"},
    {0x8, "\tDevice owned by another process.\r\n"},
    {0x10, "\tDevice has no power.\r\n"},
    {0x20, "\tDevice had no power; recovered.\r\n"},
    {0x40, "\tDevice could not be read.\r\n"},
    {0x80, "\tDevice read failure; recovered.\r\n"},
    {0x100, "\tDevice could not be written.\r\n"},
    {0x200, "\tDevice write failure; recovered.\r\n"},
    {0x400, "\tDevice system calibration error.\r\n"},
    {0x800, "\tDevice failed system calibration, recovered.\r\n"},
    {0x1000, "\tDevice ioctl reset in progress.\r\n"},
    {0x2000, "\tDevice ioctl reset succeeded.\r\n"},
    {0x4000, "\tDevice reset in progress.\r\n"},
    {0x8000, "\tDevice reset succeeded.\r\n"},
    {0x10000, "\tDevice sign-on succeeded.\r\n"},
    {0x20000, "\tDevice sign-on in progress.\r\n"},
    {0x40000, "\tDevice failed system calibration.\r\n"},
};
inline constexpr char NoError[] = "\tNo error.\r\n";

/// In the order they are written: 0x100 comes before 0x80.
inline constexpr BitText ScanErrorTexts[] = {
    {0x8, "\tScan Error: scan has halted.\r\n"},
    {0x10, "\tScan Error: checksum error.\r\n"},
    {0x20, "\tScan Error: dll voltage buffer overflow.\r\n"},
    {0x40, "\tScan Error: hardware voltage buffer overflow.\r\n"},
    {0x100, "\tScan Error: scan device disconnected.\r\n"},
    {0x80, "\tScan Error: hardware I/O error.\r\n"},
};

} // namespace AD301

/// The 56-byte settings block (layout above).
using AD301Settings = Orvik::HAL::ByteBlock<AD301::SettingsSize>;
/// The 52-byte scan block shared with the library (layout above).
using AD301ScanBlock = Orvik::HAL::ByteBlock<AD301::ScanBlockSize>;

static_assert(sizeof(AD301Settings) == AD301::SettingsSize);
static_assert(sizeof(AD301ScanBlock) == AD301::ScanBlockSize);
static_assert(AD301::FullScaleReferenceSubchannel.offset + sizeof(std::int16_t) == AD301::SettingsSize);
static_assert(AD301::ScanFlag.offset + sizeof(std::uint32_t) == AD301::ScanBlockSize);
static_assert(AD301::CodeOf(0, 0) == 0x0F && AD301::CodeOf(1, 2) == 0x1D && AD301::CodeOf(7, 15) == 0x70);
static_assert(AD301::ChannelOf(0x1D) == 1 && AD301::SubchannelOf(0x1D) == 2);
static_assert(AD301::BitsReversed(0x01) == 0x80 && AD301::BitsReversed(0x1D) == 0xB8);
static_assert(AD301::CountsToMillivolts(AD301::CountZero, 1.0) == 0.0);

} // namespace Orvik::HAL::Implementation
