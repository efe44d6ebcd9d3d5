// The LB00201 stand-in: its scan-time formula, sign-on, the scan buffer with
// its end token, scan errors, drift and the scenario file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "HAL/Model201/AD201Layout.h"
#include "qvtest/StandIn.h"
#include "TempPath.h"

namespace {

using Orvik::HAL::Implementation::AD201Settings;
namespace A = Orvik::HAL::Implementation::AD201;

// Drives the library directly through the two areas it shares with the test. Settings go into the
// block, a call acts on them, and results come back in the block and the scan buffer. A scan needs
// its order: the areas handed over, sign-on, start, one scan, then one conversion for each reading
// until the end token stands at the front of the buffer.
class StandInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        block.Set(A::ScanRate, 10.0f);
        block.Set(A::Averaging, 8);
        block.Set(A::Filter, std::uint16_t{2});
        block.Set(A::BaudIndex, std::uint16_t{0});
        block.Set(A::Gain, std::uint16_t{1});
        block.Set(A::Scale, 1.0);
        // No channel is scanned unless a test gives it a code, and scales of 1 let the inputs come
        // through unchanged. A test then sets only what it is about.
        for (std::size_t c = 0; c < A::ChannelCount; ++c) {
            block.Set(A::ChannelScale, c, 1.0);
            block.Set(A::ChannelCode, c, A::NothingToScan);
        }
        block.Set(A::BufferSize, A::BufferSizeDefault);
        block.Set(A::ReferenceMode, A::InternalReferenceMode);
        // The library keeps these pointers, so tests can change the block later and the next call
        // sees the change without another SetPtrs.
        ASSERT_EQ(lib.SetPtrs(block.data(), buffer), 1);
    }
    // The areas go with the fixture.
    void TearDown() override { lib.SetPtrs(nullptr, nullptr); }

    // Returns 0 if either step fails, so one check for 1 covers both. Scanning is not started when
    // the sign-on got no answer.
    std::uint16_t SignOnAndStart()
    {
        if (!lib.SignOn()) return 0;
        return lib.StartScanning();
    }

    // Converts the reading at the front of the buffer and takes its value from the block. Each
    // call moves on by one, so the order of the calls in a test is the order of the conversions.
    double NextReading()
    {
        EXPECT_EQ(lib.Gconv(), 1);
        return block.Get(A::Conversion);
    }

    /// Loads a scenario file holding `text`.
    int ScenarioLoad(const std::string& text)
    {
        const std::string path = Model201Test::TempPath("scenario.txt");
        std::ofstream(path) << text;
        const int loaded = lib.Load(path.c_str());
        // The file can go at once because Load has read it by the time it returns.
        std::remove(path.c_str());
        return loaded;
    }

    qvtest::CStandIn lib;
    AD201Settings block;
    std::uint8_t buffer[A::ScanBufferSize] = {};
};

TEST_F(StandInTest, ScanTimeFollowsTheDocumentedFormula)
{
    struct Case {
        float rate;
        std::int32_t averaging;
        std::uint16_t filter;
        std::uint16_t baudIndex;
        std::uint16_t channels;
        double minimum;
    };
    // The first case is 2 x (0.8 + 0.0025 + 0.003125) = 1.61125 s. In the fifth, rate 2000 becomes
    // 1027, averaging 0 becomes 1, and filter and baud index 9 become 2 and 5. In the last, rate 0
    // becomes 10 and averaging 100000 becomes 32768, which gives 3276.8 s per channel.
    const Case cases[] = {
        // (channels + 2) x (averaging / rate + 1 / (4 x 10^filter) + 30 / baud)
        {10.0f, 8, 2, 0, 0, 2 * (0.8 + 0.0025 + 30.0 / 9600)},
        {10.0f, 16, 2, 0, 5, 7 * (1.6 + 0.0025 + 30.0 / 9600)},
        {100.0f, 1, 0, 5, 1, 3 * (0.01 + 0.25 + 30.0 / 300)},
        {1027.0f, 32768, 1, 2, 94, 96 * (32768 / 1027.0 + 0.025 + 30.0 / 2400)},
        // Out of range values are brought into range first.
        {2000.0f, 0, 9, 9, 0, 2 * (1 / 1027.0 + 0.0025 + 30.0 / 300)},
        {0.0f, 100000, 0, 0, 0, 2 * (3276.8 + 0.25 + 30.0 / 9600)},
    };
    for (const Case& c : cases) {
        block.Set(A::ScanRate, c.rate);
        block.Set(A::Averaging, c.averaging);
        block.Set(A::Filter, c.filter);
        block.Set(A::BaudIndex, c.baudIndex);
        block.Set(A::ScanChannelCount, c.channels);
        double maximum = 0.0, minimum = 0.0;
        ASSERT_EQ(lib.CheckScanTime(&maximum, &minimum), 1);
        // The tolerance is relative, since the minimums run from about 0.2 s to over 6500 s.
        EXPECT_NEAR(minimum, c.minimum, 1e-9 * c.minimum) << "rate " << c.rate << " averaging " << c.averaging;
        EXPECT_EQ(maximum, 3600.0);
    }
    // High averaging at a low rate puts the minimum above the maximum.
    block.Set(A::ScanRate, 10.0f);
    // 2 x 3276.8 s is already more than 6553 s, against a maximum of 3600 s. The library reports
    // both as they are, so a caller cannot rely on the minimum being the smaller one.
    block.Set(A::Averaging, 32768);
    block.Set(A::ScanChannelCount, std::uint16_t{0});
    double maximum = 0.0, minimum = 0.0;
    lib.CheckScanTime(&maximum, &minimum);
    EXPECT_GT(minimum, maximum);
}

TEST_F(StandInTest, SignsOnOnlyAtTheScenariosBaudAndPort)
{
    lib.SignOnAt(2, 3);
    struct Case {
        std::uint16_t baudIndex;
        std::uint16_t port;
        std::uint16_t answers;
    };
    // Wrong baud index, wrong port, then both right: one match alone is not enough.
    for (const Case& c : {Case{0, 3, 0}, Case{2, 0, 0}, Case{2, 3, 1}}) {
        block.Set(A::BaudIndex, c.baudIndex);
        block.Set(A::ComPort, c.port);
        // A value the library does not report here, so the check below proves that the sign-on
        // wrote the status.
        block.Set(A::SignOnStatus, -1);
        EXPECT_EQ(lib.SignOn(), c.answers);
        // The status runs opposite to the return value: 0 in the block means that the converter
        // answered.
        EXPECT_EQ(block.Get(A::SignOnStatus), c.answers ? 0 : 1);
    }
    lib.SignOnAt(-1, -1);
    block.Set(A::BaudIndex, std::uint16_t{0});
    // The block still holds port 3 from the last case, and even so nothing answers.
    EXPECT_EQ(lib.SignOn(), 0);
}

TEST_F(StandInTest, ScanBufferHoldsTheReadingsInConversionOrderThenTheEndToken)
{
    // Gain 2 and scale 0.5 cancel out, so channel 0 shows its plain inputs. Channel 1 has a
    // channel scale of 4 on top: -2.25 x 2 x 0.5 x 4 = -9.
    block.Set(A::Gain, std::uint16_t{2});
    block.Set(A::Scale, 0.5);
    block.Set(A::ChannelScale, 1, 4.0);
    // The high four bits name the first sub-channel and the low four the last: 0x37 scans 3 to 7,
    // and 0x22 just 2.
    block.Set(A::ChannelCode, 0, std::uint16_t{0x37});
    block.Set(A::ChannelCode, 1, std::uint16_t{0x22});
    lib.Input(0, 3, 1.5);
    lib.Input(1, 2, -2.25);
    lib.Reference(4000.0, 0.5);
    ASSERT_EQ(SignOnAndStart(), 1);
    ASSERT_EQ(lib.GetOneScan(), 1);
    EXPECT_EQ(block.Get(A::ScanError), 0);

    // Zero reference, full-scale reference, channel 0 sub-channels 3-7, then
    // channel 1 sub-channel 2 (input x gain x scale x channel scale).
    EXPECT_EQ(NextReading(), 0.5);
    EXPECT_EQ(NextReading(), 4000.0);
    EXPECT_EQ(NextReading(), 1.5);
    for (int s = 4; s <= 7; ++s)
        EXPECT_EQ(NextReading(), 1.0 + s / 16.0) << s;
    EXPECT_EQ(NextReading(), -2.25 * 4.0);
    // Two references, five readings and one more make eight conversions, after which the token has
    // moved to the front.
    EXPECT_EQ(buffer[0], A::EndToken);
    EXPECT_EQ(lib.Gconv(), 0) << "nothing is left to convert";
    EXPECT_EQ(lib.RemFromBuffer(1), 1);
}

TEST_F(StandInTest, SingleReadingModeScansTheSingleKeyOnly)
{
    block.Set(A::ReferenceMode, A::SingleReadingMode);
    block.Set(A::SingleChannel, std::uint16_t{4});
    block.Set(A::SingleSubchannel, std::uint16_t{9});
    // This code asks for all sixteen sub-channels of channel 0. In single reading mode it is
    // ignored, and so are the references: one conversion leads straight to the token.
    block.Set(A::ChannelCode, 0, std::uint16_t{0x0F});
    lib.Input(4, 9, 12.5);
    ASSERT_EQ(SignOnAndStart(), 1);
    ASSERT_EQ(lib.GetOneScan(), 1);
    EXPECT_EQ(NextReading(), 12.5);
    EXPECT_EQ(buffer[0], A::EndToken);
}

TEST_F(StandInTest, ScanErrors)
{
    // Code 0x00 is a real request, for sub-channel 0 alone. A channel that is not scanned needs
    // NothingToScan.
    block.Set(A::ChannelCode, 0, std::uint16_t{0x00});
    EXPECT_EQ(lib.GetOneScan(), 0) << "not signed on";
    EXPECT_EQ(block.Get(A::ScanError), A::NotEnoughDataError);

    ASSERT_EQ(SignOnAndStart(), 1);
    // The error is given out for two scans. The third one succeeds and also clears the error in
    // the block.
    lib.ScanError(A::ScanTooFastError, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lib.GetOneScan(), 0);
        EXPECT_EQ(block.Get(A::ScanError), A::ScanTooFastError);
    }
    EXPECT_EQ(lib.GetOneScan(), 1);
    EXPECT_EQ(block.Get(A::ScanError), 0);

    // Three readings and the token need 10 bytes.
    block.Set(A::BufferSize, 9);
    EXPECT_EQ(lib.GetOneScan(), 0);
    EXPECT_EQ(block.Get(A::ScanError), A::ComOverflowError);
    // The last good scan was never converted, yet ten bytes are enough: leftover readings do not
    // count against the next scan.
    block.Set(A::BufferSize, 10);
    EXPECT_EQ(lib.GetOneScan(), 1);

    // The scan itself still reports success. The missing token shows only after the three readings
    // are converted, which is why the loop below comes before the check.
    lib.EndTokenDrop(1);
    ASSERT_EQ(lib.GetOneScan(), 1);
    for (int i = 0; i < 3; ++i)
        NextReading();
    EXPECT_NE(buffer[0], A::EndToken);

    lib.StopScanning();
    // A stopped converter gives the same error as one that never signed on.
    EXPECT_EQ(lib.GetOneScan(), 0);
    EXPECT_EQ(block.Get(A::ScanError), A::NotEnoughDataError);
}

TEST_F(StandInTest, LetGoOfAreasAreNeverTouched)
{
    block.Set(A::ChannelCode, 0, std::uint16_t{0x00});
    ASSERT_EQ(SignOnAndStart(), 1);
    ASSERT_EQ(lib.GetOneScan(), 1);
    // One area without the other is refused and changes nothing.
    EXPECT_EQ(lib.SetPtrs(block.data(), nullptr), 0);
    // Had one of these half calls been taken, the conversion below would have lost its block or
    // its buffer.
    EXPECT_EQ(lib.SetPtrs(nullptr, buffer), 0);
    EXPECT_EQ(NextReading(), 0.0) << "the zero reference, still from the areas held";

    EXPECT_EQ(lib.SetPtrs(nullptr, nullptr), 1);
    // Copies of both areas are taken after the library let go, so any byte written by the calls
    // below shows in the comparison.
    const AD201Settings kept = block;
    std::uint8_t keptBuffer[sizeof buffer];
    std::memcpy(keptBuffer, buffer, sizeof buffer);
    // The limits start at -1, which CheckScanTime would overwrite if it worked anything out.
    double maximum = -1.0;
    double minimum = -1.0;
    EXPECT_EQ(lib.SignOn(), 0);
    EXPECT_EQ(lib.StartScanning(), 0);
    EXPECT_EQ(lib.SetChanCode(), 0);
    EXPECT_EQ(lib.GetOneScan(), 0);
    EXPECT_EQ(lib.Gconv(), 0);
    EXPECT_EQ(lib.RemFromBuffer(1), 0);
    EXPECT_EQ(lib.CheckScanTime(&maximum, &minimum), 0);
    EXPECT_EQ(maximum, -1.0);
    EXPECT_EQ(std::memcmp(kept.data(), block.data(), AD201Settings::Size), 0);
    EXPECT_EQ(std::memcmp(keptBuffer, buffer, sizeof buffer), 0);

    // The same areas can be handed over again, and scanning works after a new sign-on and start.
    ASSERT_EQ(lib.SetPtrs(block.data(), buffer), 1);
    ASSERT_EQ(SignOnAndStart(), 1);
    EXPECT_EQ(lib.GetOneScan(), 1);
}

TEST_F(StandInTest, ReferencesDriftByScan)
{
    lib.Drift(10.0, -0.25);
    ASSERT_EQ(SignOnAndStart(), 1);
    for (int scan = 0; scan < 3; ++scan) {
        ASSERT_EQ(lib.GetOneScan(), 1);
        // The first scan has no drift yet. By the third the zero is at -0.5 and the full scale at
        // 5020. Drift takes the full-scale step first, while the readings bring the zero first.
        EXPECT_EQ(NextReading(), -0.25 * scan);
        EXPECT_EQ(NextReading(), 5000.0 + 10.0 * scan);
    }
}

TEST_F(StandInTest, ScenarioFile)
{
    ASSERT_EQ(ScenarioLoad("# demo\n"
                           "signon 1 0\n"
                           "input 2 5 3.75   # a probe\n"
                           "reference 4500 1\n"
                           "\n"
                           "pacing off\n"),
              1);
    // Sub-channel 5 alone, the one the scenario gives an input. With the two references that makes
    // three readings.
    block.Set(A::ChannelCode, 2, std::uint16_t{0x55});
    EXPECT_EQ(lib.SignOn(), 0) << "answers at baud index 1 only";
    block.Set(A::BaudIndex, std::uint16_t{1});
    ASSERT_EQ(SignOnAndStart(), 1);
    ASSERT_EQ(lib.GetOneScan(), 1);
    EXPECT_EQ(NextReading(), 1.0);
    EXPECT_EQ(NextReading(), 4500.0);
    EXPECT_EQ(NextReading(), 3.75);

    // The first line is valid, but one unknown word makes the whole load report failure.
    EXPECT_EQ(ScenarioLoad("input 2 5 1\nbogus 1\n"), 0);
    EXPECT_EQ(lib.Load(Model201Test::TempPath("missing.scenario").c_str()), 0);
}

// A swing goes by the converter's scans, up and back along half a cosine
// each way, and again.
TEST_F(StandInTest, AScenarioSwingsAnInputAndBack)
{
    ASSERT_EQ(ScenarioLoad("input 0 0 1\n"
                           "swing 0 0 5 2   # up in two scans, down in two more\n"
                           "swing 0 1 -2 3\n"
                           "pacing off\n"),
              1);
    block.Set(A::ReferenceMode, std::int16_t{1}); // the channels only
    block.Set(A::ChannelCode, 0, std::uint16_t{0x01});
    ASSERT_EQ(SignOnAndStart(), 1);
    // From 1 to 5 in two scans, half a cosine passes the middle, 3, after one scan. The way back
    // mirrors it, and the fifth scan starts over at 1.
    const double swung[] = {1.0, 3.0, 5.0, 3.0, 1.0, 3.0};
    for (int scan = 0; scan < 6; ++scan) {
        ASSERT_EQ(lib.GetOneScan(), 1);
        EXPECT_NEAR(NextReading(), swung[scan], 1e-3) << "scan " << scan;
        // Not named by an input: it swings from 1 + 1/16 mV.
        const double way = (1.0 - std::cos(std::acos(-1.0) * (scan % 6) / 3.0)) / 2.0;
        // Three scans each way make a period of six. At scan 1 `way` is 0.25, so the reading is
        // 1.0625 - 3.0625 x 0.25, about 0.297; at scan 3 it is 1 and the reading is -2.
        EXPECT_NEAR(NextReading(), 1.0625 + (-2.0 - 1.0625) * way, 1e-3) << "scan " << scan;
    }

    // Refused are a duration that is zero, negative, fractional or left out, channel 6,
    // sub-channel 16, and a target that is not finite.
    for (const char* bad : {"swing 0 0 5 0\n", "swing 0 0 5 -1\n", "swing 0 0 5 1.5\n", "swing 0 0 5\n",
                            "swing 6 0 5 60\n", "swing 0 16 5 60\n", "swing 0 0 inf 60\n"})
        EXPECT_EQ(ScenarioLoad(bad), 0) << bad;
}

} // namespace
