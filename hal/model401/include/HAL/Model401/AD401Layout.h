// Byte layouts shared by the model 401 converter class and the M40x library.
//
// Settings (88 bytes, stored in the configuration's hardware block):
//   18 char[16] IP address, zero-terminated (replaced from the profile at
//   every sign-on), 36 i32 scan type (0 standard, 4 extended), 40 f64 rate
//   (Hz), 48 f64 A/D gain, 56/64 f64 gains of A/D channels 0 and 1, 72 i32
//   averaging (scans per stored value; its low byte goes to the library).
//   Everything else is reserved.
//
// Library block (1332 bytes, zero-filled, its address kept by the library):
//   1275 u8 scan type code (135 standard, 163 extended), 1277 u8 readings per
//   row to list in the debug output, 1278 u8 averaging, 1292 f64 rate, 1300 f64
//   rate (copy), 1308 u8 set before the pointers are handed over, 1310 u8 set
//   when the settings are applied, 1320 i32 standard scans delivered
//   (library), 1328 u8 cleared after every pass.
//
// Scan data area (49376 bytes = 6172 f64, its address kept by the library):
//   the rows of the standard scans last read, one after the other.
//
// A row holds one scan's readings in volts, in this order: A/D channel 0
// sub-channels AD0 first..last, A/D channel 1 sub-channels AD1 first..last,
// then full scale (channel 6) and zero (channel 7). Extended scans always end
// with both references. A standard scan knows only its last channel: it reads
// sub-channel 0 of A/D channel 0, of A/D channel 1 when the last channel is 1
// or above, then both references.
#pragma once

#include <cstddef>
#include <cstdint>

#include "HAL/ByteBlock.h"

namespace Orvik::HAL::Implementation {

namespace AD401 {

using Orvik::HAL::ArrayField;
using Orvik::HAL::Field;

inline constexpr std::uint16_t ChannelCount = 8;
inline constexpr std::uint16_t FullScaleChannel = 6;
inline constexpr std::uint16_t ZeroChannel = 7;

// ---- Settings -------------------------------------------------------------------
inline constexpr std::size_t IpAddressSize = 16;
/// Characters of an IP address text at most (the field keeps its terminator).
inline constexpr std::size_t IpAddressLength = IpAddressSize - 1;
inline constexpr ArrayField<char, 18, IpAddressSize> IpAddress{};
inline constexpr Field<std::int32_t, 36> ScanType{};
inline constexpr Field<double, 40> Rate{};
inline constexpr Field<double, 48> Gain{};
inline constexpr Field<double, 56> Channel0Gain{};
inline constexpr Field<double, 64> Channel1Gain{};
inline constexpr Field<std::int32_t, 72> Averaging{};
inline constexpr std::size_t SettingsSize = 88;

inline constexpr std::int32_t StandardScan = 0;
inline constexpr std::int32_t ExtendedScan = 4;
inline constexpr double RateDefault = 10.0;
inline constexpr std::int32_t AveragingDefault = 1;
/// Nominal full scale x A/D gain.
inline constexpr double FullScaleNominal = 5000.0;

// ---- Library block ---------------------------------------------------------------
inline constexpr Field<std::uint8_t, 1275> ScanTypeCode{};
inline constexpr Field<std::uint8_t, 1277> ListCount{};
inline constexpr Field<std::uint8_t, 1278> AveragingByte{};
inline constexpr Field<double, 1292> BlockRate{};
inline constexpr Field<double, 1300> BlockRateCopy{};
inline constexpr Field<std::uint8_t, 1308> PointersFlag{};
inline constexpr Field<std::uint8_t, 1310> AppliedFlag{};
inline constexpr Field<std::int32_t, 1320> StandardScansDelivered{};
inline constexpr Field<std::uint8_t, 1328> PassFlag{};
inline constexpr std::size_t LibraryBlockSize = 1332;

inline constexpr std::uint8_t StandardCode = 135;
inline constexpr std::uint8_t ExtendedCode = 163;

// ---- Scan areas ---------------------------------------------------------------------
inline constexpr std::size_t ScanDataSize = 49376;
inline constexpr std::size_t ScanDataReadings = ScanDataSize / sizeof(double);
inline constexpr ArrayField<double, 0, ScanDataReadings> ScanReading{};
inline constexpr std::size_t ExtendedReadings = 400;
/// Standard scans asked of Pub_ReadScanData at most.
inline constexpr std::int32_t StandardScansWanted = 256;
/// Extended scans asked for beyond the one delivered at most.
inline constexpr std::int32_t ExtendedScansWanted = 10;
inline constexpr std::size_t SelfTestSize = 4096;

// ---- Library results ---------------------------------------------------------------
/// Pub_GetLastError: no connection is open.
inline constexpr std::int32_t NotConnected = 23;
/// The converter's port for Pub_OpenConnection.
inline constexpr std::int32_t Port = 23;
/// Pub_EndScan: scan data is still pending.
inline constexpr std::int32_t DataPending = 13;

/// DLL_Error_msg: the texts of the results of Pub_SetRate, Pub_OfsCal and
/// Pub_FsCal, ending with a null entry.
inline constexpr const char* ErrorMessages[] = {
    "No error",          "Not connected", "Rate out of range", "Converter did not answer", "Calibration failed",
    "Invalid parameter", nullptr,
};
inline constexpr std::size_t ErrorMessageCount = sizeof ErrorMessages / sizeof ErrorMessages[0] - 1;

} // namespace AD401

/// The 88-byte settings block (layout above).
using AD401Settings = Orvik::HAL::ByteBlock<AD401::SettingsSize>;
/// The 1332-byte library block (layout above).
using AD401LibraryBlock = Orvik::HAL::ByteBlock<AD401::LibraryBlockSize>;
/// The 49376-byte scan data area (layout above).
using AD401ScanData = Orvik::HAL::ByteBlock<AD401::ScanDataSize>;

static_assert(sizeof(AD401Settings) == AD401::SettingsSize);
static_assert(sizeof(AD401LibraryBlock) == AD401::LibraryBlockSize);
static_assert(sizeof(AD401ScanData) == AD401::ScanDataSize);
static_assert(AD401::ScanDataReadings == 6172 && AD401::ScanDataReadings * sizeof(double) == AD401::ScanDataSize);
static_assert(AD401::IpAddress.offset + AD401::IpAddressSize == 34);
static_assert(AD401::Averaging.offset + sizeof(std::int32_t) + 12 == AD401::SettingsSize);
static_assert(AD401::PassFlag.offset + 4 == AD401::LibraryBlockSize);

} // namespace Orvik::HAL::Implementation
