/*
 * Checks the file format from both sides: the bytes Write produces, and what the readers make of
 * good, damaged and shortened bytes. Demo is an empty manager and OvenRun adds one record with two
 * ids; most tests start from these and change single bytes at fixed offsets. Those offsets follow
 * from the field sizes and the lengths of the sample texts, so a change to either shifts them.
 * Parse calls PathRead and BodyRead in the order the format needs.
 */
#include "LogManager/LogManagerFile.h"

#include <gtest/gtest.h>

#include <sstream>

#include "xstl/exceptions.h"

namespace {

using Orvik::Quorvane::Database::CLogManagerFile;
using Orvik::Quorvane::Database::LogManagerContent;
using Orvik::Quorvane::Database::LogRecord;
using Plintho::System::Time::CRelativeTime;
using Plintho::System::Time::CTime;

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that a byte such as 0xFF gives index 15 after the shift and not a negative one.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Bytes(const LogManagerContent& content)
{
    std::ostringstream stream;
    CLogManagerFile::Write(stream, content);
    return stream.str();
}

LogManagerContent Parse(const std::string& bytes)
{
    std::istringstream stream(bytes);
    // With this mask a short read would throw the stream's own exception; the tests expect
    // io_error, or no exception at all when only the widths are cut.
    stream.exceptions(std::ios::failbit | std::ios::badbit); // as the document framework reads
    LogManagerContent content;
    content.configurationPath = CLogManagerFile::PathRead(stream);
    CLogManagerFile::BodyRead(stream, content);
    return content;
}

CTime Thursday()
{
    CTime time;
    time.year = 2024;
    time.month = 3;
    time.dayOfWeek = 4;
    time.day = 7;
    time.hour = 14;
    time.minute = 5;
    time.second = 9;
    return time;
}

LogManagerContent Demo()
{
    LogManagerContent content;
    content.configurationPath = "/data/demo.qvc";
    return content;
}

LogManagerContent OvenRun()
{
    LogManagerContent content = Demo();
    LogRecord log;
    log.path = "/data/run1.qvd";
    log.description = "Oven run";
    log.start = Thursday();
    log.stop = Thursday();
    log.ids = {3, 7};
    content.logs.push_back(log);
    return content;
}

// The placement (44 bytes) is the document framework's; the rest is here.
constexpr std::size_t PlacementSize = 44;

TEST(LogManagerFile, EmptyManagerMatchesItsGoldenBytes)
{
    const std::string bytes = Bytes(Demo());
    // The 43 bytes after the placement are 1 + 14 for the path, 4 for the log count, 20 for the
    // default interval and 4 for the width count.
    EXPECT_EQ(bytes.size() + PlacementSize, 87u);
    EXPECT_EQ(Hex(bytes),
              "0E" + Hex("/data/demo.qvc") + "00000000" + "0000000000000000010000000000000000000000" + "00000000");
}

TEST(LogManagerFile, RecordMatchesItsGoldenBytes)
{
    const std::string bytes = Bytes(OvenRun());
    // The record adds 199 bytes to the 43 of an empty manager: 173 fixed, 14 + 8 of text and 2 ids
    // of 2 bytes.
    ASSERT_EQ(bytes.size() + PlacementSize, 286u);
    // The record starts at offset 19, after the length byte, the 14 bytes of the path and the log
    // count.
    const std::size_t record = 1 + 14 + 4;
    EXPECT_EQ(bytes.substr(record, 26), "/data/run1.qvd\r\nOven run\r\n");
    EXPECT_EQ(Hex(bytes.substr(record + 26, 8)), "0000000001000000") << "not active, aliases unchanged";
    // Eight little-endian 32-bit values: E8070000 is 2024, then month 3, day of week 4, day 7,
    // 14:05:09 and a last zero.
    EXPECT_EQ(Hex(bytes.substr(record + 34, 32)), "E8070000030000000400000007000000"
                                                  "0E000000050000000900000000000000");
    // Interval, bath, no delayed start or stop, then the two ids.
    EXPECT_EQ(Hex(bytes.substr(record + 98, 21)), std::string(42, '0'));
    // Offset 119 is 98 plus 20 bytes of interval and 1 of bath; the stop flag follows 36 bytes
    // later, after this flag and its 32-byte time.
    EXPECT_EQ(Hex(bytes.substr(record + 119, 4)), "00000000");
    EXPECT_EQ(Hex(bytes.substr(record + 155, 4)), "00000000");
    // The channel count at 191 and the two ids fill the last 8 bytes of the record.
    EXPECT_EQ(Hex(bytes.substr(record + 191, 8)), "0200000003000700");
}

TEST(LogManagerFile, EverythingRoundTrips)
{
    LogManagerContent content = OvenRun();
    LogRecord& log = content.logs.front();
    log.active = true;
    log.aliasesUnchanged = false;
    log.interval = CRelativeTime(0, 0, 0, 2, 500);
    log.bath = 1;
    log.schedule.startSet = true;
    log.schedule.start = Thursday() + CRelativeTime(1);
    log.schedule.stopSet = true;
    log.schedule.stop = Thursday() + CRelativeTime(2);
    // 0xFFFF covers the top of the unsigned range; an id must not come back negative or cut.
    log.ids = {1, 0xFFFF};
    // A default record behind a full one shows that empty texts and an empty id list keep the
    // reader in step.
    content.logs.push_back(LogRecord{});
    content.defaultInterval = CRelativeTime(0, 0, 0, 0, 250);
    content.widths = {10, 20, 130, 220, 100, 300};
    // 300 characters do not fit a one-byte length, so this takes a longer form of the counted
    // text.
    content.configurationPath = std::string(300, 'c');
    EXPECT_EQ(Parse(Bytes(content)), content);
}

// Damage: each case changes the bytes of a good file; the reader must refuse
// it with io_error, whatever the stream's own exception mask is.
struct DamageCase {
    const char* name;
    std::string (*damage)(std::string bytes);
};

std::string Replace(std::string bytes, std::size_t offset, const std::string& with)
{
    return bytes.replace(offset, with.size(), with);
}

constexpr std::size_t RecordStart = 1 + 14 + 4;

// The cuts are placed by field: RecordStart + 60 lies 26 bytes into the 32-byte start time, and
// size - 24 + 5 leaves 5 of the 20 bytes of the default interval.
const DamageCase DamageCases[] = {
    {"HugeLogCountWithTenBytesLeft",
     [](std::string) { return Bytes(Demo()).substr(0, 15) + "\xFF\xFF\xFF\x7F" + std::string(10, '\0'); }},
    {"ChannelCountPastTheEnd",
     [](std::string b) { return Replace(b, RecordStart + 191, std::string("\x10\x00\x00\x00", 4)); }},
    {"NegativeChannelCount",
     [](std::string b) { return Replace(b, RecordStart + 191, std::string("\xFF\xFF\xFF\xFF", 4)); }},
    {"CutInsideThePath", [](std::string b) { return b.substr(0, RecordStart + 5); }},
    {"NoLineFeedAtTheEnd", [](std::string b) { return b.substr(0, RecordStart + 14); }},
    {"ConfigurationPathLongerThanTheFile", [](std::string b) { return Replace(b, 0, "\xF0"); }},
    {"CutInTheTimes", [](std::string b) { return b.substr(0, RecordStart + 60); }},
    {"CutBeforeTheDefaultInterval", [](std::string b) { return b.substr(0, b.size() - 24 + 5); }},
};

TEST(LogManagerFile, DamagedFilesAreRefused)
{
    const std::string good = Bytes(OvenRun());
    for (const DamageCase& damage : DamageCases) {
        SCOPED_TRACE(damage.name);
        EXPECT_THROW(Parse(damage.damage(good)), xstl::io_error);
    }
}

TEST(LogManagerFile, MissingOrImpossibleWidthsLeaveThemEmpty)
{
    LogManagerContent content = OvenRun();
    content.widths = {1, 2, 3, 4, 5, 6};
    const std::string bytes = Bytes(content);
    // Six widths take 24 bytes and their count 4, so this offset is where the default interval
    // ends.
    const std::size_t tail = bytes.size() - 4 - 24; // the width count
    const std::string cases[] = {
        bytes.substr(0, tail),                                    // an older file: no widths at all
        bytes.substr(0, tail + 2),                                // cut in the count
        Replace(bytes, tail, std::string("\xFF\xFF\xFF\xFF", 4)), // K = -1
        Replace(bytes, tail, std::string("\x07\x00\x00\x00", 4)), // more than the file holds
        bytes.substr(0, bytes.size() - 2),                        // cut in the last width
    };
    for (const std::string& damaged : cases) {
        const LogManagerContent read = Parse(damaged);
        EXPECT_TRUE(read.widths.empty());
        ASSERT_EQ(read.logs.size(), 1u);
        // Bad widths must not cost the user the logs: the record in front of them is still read in
        // full.
        EXPECT_EQ(read.logs.front().ids, (std::vector<std::uint16_t>{3, 7}));
    }
}

TEST(LogManagerFile, ReadsFlagsAsStoredFilesHoldThem)
{
    LogManagerContent content = OvenRun();
    content.logs.front().schedule.start = Thursday();
    std::string bytes = Bytes(content);
    // Lines ending in LF alone, active 2, delayed start 2, delayed stop 1.
    bytes.replace(RecordStart, 26, "/data/run1.qvd\nOven run\n");
    // The texts now take 24 bytes instead of 26, as both CRs are gone, and every later field moves
    // up by 2.
    const std::size_t fields = RecordStart + 24;
    bytes = Replace(bytes, fields, std::string("\x02\x00\x00\x00", 4));
    // Skips the two flags (8), the start and stop times (64), and the interval with the bath byte
    // (21) to reach the delayed start flag.
    bytes = Replace(bytes, fields + 8 + 64 + 21, std::string("\x02\x00\x00\x00", 4));
    bytes = Replace(bytes, fields + 8 + 64 + 21 + 36, std::string("\x01\x00\x00\x00", 4));
    const LogRecord log = Parse(bytes).logs.front();
    EXPECT_EQ(log.path, "/data/run1.qvd");
    EXPECT_EQ(log.description, "Oven run");
    EXPECT_TRUE(log.active);
    // The 2 that made the log active does not set the delayed start, yet its time is kept.
    EXPECT_FALSE(log.schedule.startSet);
    EXPECT_EQ(log.schedule.start, Thursday());
    EXPECT_TRUE(log.schedule.stopSet);
}

} // namespace
