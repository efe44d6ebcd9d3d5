// The model 301's coding rules and texts, without a converter.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>

#include "HAL/Model301/Converter301.h"

namespace {

namespace A = Orvik::HAL::Implementation::AD301;
using Orvik::HAL::Implementation::AD301Settings;
using Orvik::HAL::Implementation::CConverter301;

// The low four bits count down from 15, so sub-channel 0 gives F and sub-channel 15 gives 0.
// Channel 7, sub-channel 15 is therefore 0x70, which comes back reversed as 0x0E.
TEST(Layout301, ProbeCodesAndTheirBitReversal)
{
    struct Case {
        std::uint16_t channel, subchannel;
        std::uint8_t code, digitalIn;
    };
    const Case cases[] = {
        {0, 0, 0x0F, 0xF0}, {0, 1, 0x0E, 0x70}, {1, 2, 0x1D, 0xB8}, {6, 0, 0x6F, 0xF6}, {7, 15, 0x70, 0x0E},
    };
    for (const Case& c : cases) {
        // The cast makes the trace show a number, since an 8-bit value would be printed as a
        // character.
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(A::CodeOf(c.channel, c.subchannel), c.code);
        EXPECT_EQ(A::ChannelOf(c.code), c.channel);
        EXPECT_EQ(A::SubchannelOf(c.code), c.subchannel);
        // The input byte is the output byte wired in reverse, both ways.
        EXPECT_EQ(A::BitsReversed(c.code), c.digitalIn);
        EXPECT_EQ(A::BitsReversed(c.digitalIn), c.code);
    }
    // All ones read the same in both directions, so the blank code can be recognised in the input
    // byte without reversing it. Its high bits would mean channel 15, so it cannot collide with a
    // probe on channels 0-7.
    EXPECT_EQ(A::BitsReversed(A::BlankCode), A::BlankCode);
}

// The value is (raw - 0x800000) * 10000 / 16777216 mV, divided by the gains. The default gains are
// 1, so the first cases show the bare scale.
TEST(Layout301, CountsAreOffsetBinaryOverTenVolts)
{
    AD301Settings settings;
    CConverter301::DefaultsWrite(settings);
    struct Case {
        std::uint32_t raw;
        std::uint16_t channel;
        double millivolts;
    };
    // Mid-scale is 0 mV and raw 0 is -5000 mV, but the top count stays one step short of +5000 mV.
    // The fourth case lies 1677722 counts below the middle, about -1000 mV.
    const Case cases[] = {
        {0x800000, 0, 0.0},
        {0x000000, 0, -5000.0},
        {0xFFFFFF, 2, 5000.0 - 10000.0 / 16777216.0},
        {0x800000 - 1677722, 3, -1677722 * 10000.0 / 16777216.0},
        // Only the low 24 bits carry the reading.
        {0xFF800000, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_DOUBLE_EQ(CConverter301::CountsConvert(settings, c.raw, c.channel), c.millivolts);
    }
    // The A/D gain divides every channel, the channel gains only theirs.
    settings.Set(A::Gain, 2.0);
    settings.Set(A::Channel0Gain, 4.0);
    settings.Set(A::Channel1Gain, 5.0);
    // Raw 0 is -5000 mV. Channel 0 divides it by 2 * 4 to -625 mV, channel 1 by 2 * 5 to -500 mV,
    // and channel 2 by the A/D gain alone to -2500 mV.
    EXPECT_DOUBLE_EQ(CConverter301::CountsConvert(settings, 0, 0), -5000.0 / 8.0);
    EXPECT_DOUBLE_EQ(CConverter301::CountsConvert(settings, 0, 1), -5000.0 / 10.0);
    EXPECT_DOUBLE_EQ(CConverter301::CountsConvert(settings, 0, 2), -5000.0 / 2.0);
}

TEST(Layout301, StatusAndScanErrorTextsInTheirOrder)
{
    const auto device = [](std::uint32_t status) {
        std::ostringstream out;
        CConverter301::DeviceStatusWrite(out, status);
        return out.str();
    };
    const auto scan = [](std::uint32_t status) {
        std::ostringstream out;
        CConverter301::ScanErrorWrite(out, status);
        return out.str();
    };
    // A device status of 0 still gets a line of text, whereas a scan status of 0 below writes
    // nothing.
    EXPECT_EQ(device(0), "\tNo error.\r\n");
    // 0x40011 has three bits set, 0x1, 0x10 and 0x40000, and gives one line for each.
    EXPECT_EQ(device(0x40011),
              "\tDevice not found.\r\n\tDevice has no power.\r\n\tDevice failed system calibration.\r\n");
    EXPECT_EQ(scan(0), "");
    // 0x100 is written before 0x80.
    EXPECT_EQ(scan(0x1F8), "\tScan Error: scan has halted.\r\n\tScan Error: checksum error.\r\n"
                           "\tScan Error: dll voltage buffer overflow.\r\n"
                           "\tScan Error: hardware voltage buffer overflow.\r\n"
                           "\tScan Error: scan device disconnected.\r\n\tScan Error: hardware I/O error.\r\n");
}

TEST(Layout301, ScanIntervalRules)
{
    // Without a rate the interval is a fixed second, whatever the probes and averaging; this also
    // avoids a division by zero.
    EXPECT_EQ(CConverter301::IntervalOf(3, 4, 2, 0.0), 1.0);
    EXPECT_EQ(CConverter301::IntervalOf(0, 4, 2, 100.0), 0.0);
    // 3 probes * (4 averaged + 2 discarded) / 100 Hz = 0.18 s.
    EXPECT_DOUBLE_EQ(CConverter301::IntervalOf(3, 4, 2, 100.0), 0.18);
}

TEST(Layout301, UnusableFieldsFallBackOneByOne)
{
    AD301Settings good;
    CConverter301::DefaultsWrite(good);
    AD301Settings repaired = good;
    // Usable settings must pass through unchanged and without text, or every configuration would
    // report a replacement.
    EXPECT_EQ(CConverter301::SettingsRepair(repaired).TextGet(), "");
    EXPECT_TRUE(repaired == good);
    // Each field alone: the text names it, the other fields stay.
    const auto with = [&](auto field, auto value) {
        // Works on a copy, so a value spoiled in one check does not carry over into the next.
        AD301Settings s = good;
        s.Set(field, value);
        return CConverter301::SettingsRepair(s).TextGet();
    };
    const auto max = Orvik::HAL::Implementation::CSettingsRepair::AveragingMaximum;
    EXPECT_EQ(with(A::Averaging, std::uint32_t{0}), "Unusable setting replaced: averaging 0 -> 1.\r\n");
    EXPECT_EQ(with(A::Averaging, max + 1), "Unusable setting replaced: averaging 65537 -> 1.\r\n");
    // The maximum itself, 65536, is still accepted; the line above is the first value beyond it.
    EXPECT_EQ(with(A::Averaging, max), "");
    EXPECT_EQ(with(A::Rate, -10.0), "Unusable setting replaced: rate -10 Hz -> none (one pass a second).\r\n");
    EXPECT_EQ(with(A::Rate, std::numeric_limits<double>::quiet_NaN()),
              "Unusable setting replaced: rate nan Hz -> none (one pass a second).\r\n");
    EXPECT_EQ(with(A::Gain, std::numeric_limits<double>::infinity()),
              "Unusable setting replaced: A/D gain inf -> 1.\r\n");
    EXPECT_EQ(with(A::Channel1Gain, 0.0), "Unusable setting replaced: channel 1 gain 0 -> 1.\r\n");
    // A zero-filled block: every divisor and the averaging, each said.
    AD301Settings zero;
    // The block is repaired in place, so the checks after this one read the repaired values from
    // `zero`.
    const std::string text = CConverter301::SettingsRepair(zero).TextGet();
    // Five lines: averaging, rate, A/D gain and the gains of channels 0 and 1.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
    EXPECT_EQ(zero.Get(A::Averaging), 1u);
    EXPECT_EQ(zero.Get(A::Rate), 0.0);
    // Zero is a valid device number and sub-channel, so these fields stay as stored and add no
    // line to the text.
    EXPECT_EQ(zero.Get(A::DeviceNumber), 0u);
    EXPECT_EQ(zero.Get(A::Zero0Subchannel), 0);
}

} // namespace
