// Byte layouts shared by the model 201 converter class and the LB00201
// library: the 180-byte settings block that both read and write while the
// converter runs, and the scan buffer that the library fills.
//
// The settings block is little-endian with no padding; several doubles sit at
// offsets that are not multiples of 8, so every field is read and written
// with memcpy at its named offset, never through a struct.
//
// Scan buffer: after GetOneScan it holds one 3-byte reading per programmed
// position, in the order the class converts them, followed by the end token.
// Each Gconv takes the reading at byte 0 and moves the rest forward, so after
// the last Gconv the end token sits at byte 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "HAL/ByteBlock.h"

namespace Orvik::HAL::Implementation {

namespace AD201 {

using Orvik::HAL::ArrayField;
using Orvik::HAL::Field;

/// A/D channels of the converter (0-5); 6 and 7 are its references.
inline constexpr std::size_t ChannelCount = 6;
inline constexpr std::uint16_t FullScaleChannel = 6;
inline constexpr std::uint16_t ZeroChannel = 7;
inline constexpr std::uint16_t SubchannelCount = 16;

/// Channel code of a channel with nothing to scan: first 15, last 0.
inline constexpr std::uint16_t NothingToScan = 0x00F0;

// Reference modes (offset 14).
inline constexpr std::int16_t SingleReadingMode = 0;
inline constexpr std::int16_t InternalReferenceMode = 2;

// Scan errors the library writes at offset 60 when GetOneScan fails.
inline constexpr std::int32_t StartFramingError = 1;
inline constexpr std::int32_t NotEnoughDataError = 2;
inline constexpr std::int32_t ComOverflowError = 3;
inline constexpr std::int32_t ScanTooFastError = 10;

/// Baud indexes 0-5 (9600 down to 300 baud); 6 is where the retry walk ends.
inline constexpr std::uint16_t BaudIndexCount = 6;

/// 300 x 2^(5 - index): 9600, 4800, 2400, 1200, 600, 300; index 6 gives 150.
/// Any index is answered (a stored block may hold anything): 0 where the
/// formula leaves the integers, never a shift beyond the type.
constexpr std::int32_t BaudRate(std::int32_t index)
{
    if (index < 0 || index > 5 + 8) return 0;
    return index <= 5 ? 300 << (5 - index) : 300 >> (index - 5);
}

/// Nominal full scale of the converter's input stage, before gain and scale.
inline constexpr double FullScaleMillivolts = 5000.0;

// ---- Settings block fields ------------------------------------------------
inline constexpr Field<std::uint16_t, 0> ComPort{};
inline constexpr Field<double, 4> ScanInterval{};
inline constexpr Field<std::uint16_t, 12> ScanChannelCount{};
inline constexpr Field<std::int16_t, 14> ReferenceMode{};
inline constexpr ArrayField<std::uint16_t, 16, ChannelCount> ChannelCode{};
inline constexpr Field<std::uint16_t, 34> SingleChannel{};
inline constexpr Field<std::uint16_t, 36> SingleSubchannel{};
inline constexpr Field<double, 44> Conversion{};
inline constexpr Field<std::uint16_t, 56> LibrarySetting{};
inline constexpr Field<std::uint16_t, 58> LibraryFlag{};
inline constexpr Field<std::int32_t, 60> ScanError{};
inline constexpr Field<std::uint16_t, 64> Filter{};
inline constexpr Field<std::uint16_t, 66> Gain{};
inline constexpr Field<float, 68> ScanRate{};
inline constexpr Field<std::uint16_t, 78> BaudIndex{};
inline constexpr Field<std::uint16_t, 80> LibraryWord80{};
inline constexpr Field<std::uint16_t, 82> LibraryWord82{};
inline constexpr Field<std::int32_t, 84> SignOnStatus{};
inline constexpr Field<std::int32_t, 88> Averaging{};
inline constexpr Field<std::int32_t, 92> LibraryLong92{};
inline constexpr Field<std::int32_t, 96> BufferSize{};
inline constexpr Field<std::int16_t, 104> ZeroReferenceChannel{};
inline constexpr Field<std::int16_t, 106> ZeroReferenceSubchannel{};
inline constexpr Field<std::int16_t, 108> FullScaleReferenceChannel{};
inline constexpr Field<std::int16_t, 110> FullScaleReferenceSubchannel{};
inline constexpr Field<double, 112> Scale{};
inline constexpr ArrayField<double, 120, ChannelCount> ChannelScale{};
inline constexpr ArrayField<std::int16_t, 168, ChannelCount> ZeroSubchannel{};

inline constexpr std::size_t SettingsSize = 180;

// Defaults written when a stored block cannot be used.
inline constexpr std::uint16_t LibrarySettingDefault = 3;
inline constexpr std::uint16_t LibraryFlagDefault = 1;
inline constexpr std::uint16_t FilterDefault = 2;
inline constexpr std::uint16_t GainDefault = 1;
inline constexpr float ScanRateDefault = 10.0f;
inline constexpr std::uint16_t BaudIndexDefault = 0;
inline constexpr std::int32_t AveragingDefault = 8;
inline constexpr std::int32_t LibraryLong92Default = 1024;

// Ranges of the acquisition settings (settings file and dialog).
inline constexpr std::int32_t AveragingMinimum = 1;
inline constexpr std::int32_t AveragingMaximum = 32768;
inline constexpr std::uint16_t FilterMaximum = 2;
inline constexpr float ScanRateMinimum = 10.0f;
inline constexpr float ScanRateMaximum = 1027.0f;

// ---- Scan buffer ------------------------------------------------------------
inline constexpr std::size_t ScanBufferSize = 32000;
inline constexpr std::int32_t BufferSizeDefault = static_cast<std::int32_t>(ScanBufferSize);
inline constexpr std::uint8_t EndToken = 0x0F;
/// One reading: a signed 24-bit count, little-endian.
inline constexpr std::size_t ReadingSize = 3;
/// Counts per millivolt at the converter's input stage (5000 mV = 5120000).
inline constexpr double CountsPerMillivolt = 1024.0;
inline constexpr std::int32_t CountMaximum = (1 << 23) - 1;
inline constexpr std::int32_t CountMinimum = -(1 << 23);

} // namespace AD201

/// The 180-byte settings block shared with LB00201 (layout above).
using AD201Settings = Orvik::HAL::ByteBlock<AD201::SettingsSize>;

static_assert(sizeof(AD201Settings) == AD201::SettingsSize);
static_assert(AD201::ZeroSubchannel.offset + AD201::ChannelCount * sizeof(std::int16_t) == AD201::SettingsSize);
static_assert(AD201::ChannelScale.offset + AD201::ChannelCount * sizeof(double) == AD201::ZeroSubchannel.offset);
static_assert(AD201::ChannelCode.offset + AD201::ChannelCount * sizeof(std::uint16_t) == 28);
static_assert(AD201::BaudRate(0) == 9600 && AD201::BaudRate(5) == 300 && AD201::BaudRate(6) == 150);
static_assert(AD201::BaudRate(13) == 1 && AD201::BaudRate(14) == 0 && AD201::BaudRate(65535) == 0);
static_assert(AD201::FullScaleMillivolts * AD201::CountsPerMillivolt < AD201::CountMaximum);

} // namespace Orvik::HAL::Implementation
