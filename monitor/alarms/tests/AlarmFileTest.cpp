// The alarm settings file: the text written, round trips, and records that
// cannot be read (each dropped, the others kept).
#include "Alarms/AlarmFile.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Plintho/Debug.h"
#include "Shell/Units.h"

namespace {

using namespace Orvik::Quorvane;
namespace Unit = Orvik::Unit;

// Reads from memory; the path is not opened but appears in the error messages.
AlarmFileContent Parse(const std::string& text, const std::string& path = "/x/a.qva")
{
    std::istringstream stream(text);
    return AlarmFileParse(stream, path);
}

// Builds the set by assignment, so if a key came twice, the later record would win.
AlarmSet ToSet(const AlarmFileContent& content)
{
    AlarmSet set;
    for (const auto& [key, alarm] : content.alarms)
        set[key] = alarm;
    return set;
}

// Fifteen comment lines come before the four records, which makes 19. The records are ordered by
// type and then by id, so both Hi lines stand before the Low lines.
TEST(AlarmFile, TextOfADefaultSet)
{
    AlarmSet set;
    set[{AlarmType::High, 1}] = AlarmDefault(AlarmType::High, Unit::Celsius);
    set[{AlarmType::Low, 1}] = AlarmDefault(AlarmType::Low, Unit::Celsius);
    set[{AlarmType::High, 2}] = AlarmDefault(AlarmType::High, Unit::Volts);
    set[{AlarmType::Low, 2}] = AlarmDefault(AlarmType::Low, Unit::Volts);
    std::istringstream text(AlarmFileText(set));
    std::vector<std::string> lines;
    // getline splits at LF alone, so the CR of each line end stays in the string and is checked
    // too.
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[0], "; Quorvane Alarm Settings File\r");
    EXPECT_EQ(lines[12], ";\t\tNote that semicolons are the start-of-comment characters, so they may not be passed in "
                         "command arguments\r");
    EXPECT_EQ(lines[14], ";ID \tType  \tActive\tF_1x\tThreshold\tAction\t\t\t\tArguments\r");
    // An empty path is written as two quotes, and the tab before the empty arguments is kept.
    EXPECT_EQ(lines[15], "1\tHi\tfalse\tfalse\t100 \u00B0C\t2\t\"\"\t\r");
    EXPECT_EQ(lines[16], "2\tHi\tfalse\tfalse\t100 V\t2\t\"\"\t\r");
    EXPECT_EQ(lines[17], "1\tLow\tfalse\tfalse\t0 \u00B0C\t2\t\"\"\t\r");
    EXPECT_EQ(lines[18], "2\tLow\tfalse\tfalse\t0 V\t2\t\"\"\t\r");
}

TEST(AlarmFile, RoundTrip)
{
    AlarmSet set;
    std::uint16_t id = 1;
    // Every unit, None included.
    for (int units = Unit::Boolean; units <= Unit::None; ++units) {
        Alarm alarm = AlarmDefault(AlarmType::High, static_cast<Unit::Type>(units));
        // Gives each unit a different threshold, some of them negative, under its own id, so two
        // records that were swapped would not compare equal.
        alarm.threshold = units - 40.5;
        set[{AlarmType::High, id++}] = alarm;
    }
    Alarm alarm = AlarmDefault(AlarmType::Low, Unit::Celsius);
    alarm.on = true;
    alarm.fireOnce = true;
    alarm.threshold = -40.0;
    alarm.action = AlarmAction::Sound;
    alarm.actionPath = "/home/me/my sounds/ring.wav";
    set[{AlarmType::Low, 1}] = alarm;
    alarm.threshold = 0.5;
    alarm.fireOnce = false;
    alarm.action = AlarmAction::Command;
    alarm.actionPath = "/opt/my tools/notify";
    // Holds quotes, % codes and a tab. The tab also separates the fields, so the reader has to
    // take the arguments as the whole rest of the line.
    alarm.arguments = "\"quoted arg\" %a %v %y\tafter a tab 50%";
    set[{AlarmType::Low, 2}] = alarm;
    // Still a command, now with arguments but no path: the empty path has to hold its place, or
    // "-x" would be read as the path.
    alarm.actionPath.clear();
    alarm.arguments = "-x";
    set[{AlarmType::Low, 3}] = alarm;

    const AlarmFileContent read = Parse(AlarmFileText(set));
    EXPECT_TRUE(read.errors.empty());
    EXPECT_EQ(ToSet(read), set);

    // The fired flags are not stored.
    AlarmSet fired = set;
    for (auto& [key, entry] : fired)
        entry.fired = true;
    EXPECT_EQ(ToSet(Parse(AlarmFileText(fired))), set);
}

// Checks the values first and the written text afterwards. 1.0000001e-07 needs eight significant
// digits, and 4294967295 is 2^32 - 1, the largest unsigned 32-bit number.
TEST(AlarmFile, EveryValueTheReaderTakesIsWrittenBackAsRead)
{
    // Thresholds with more than 6 digits, and action numbers beyond the i32
    // field (2^31 and more), which read back as what was written.
    const std::string text = "1\tHi\ttrue\tfalse\t25.1234567891 \u00B0C\t2\t\"/bin/x\"\t-a\r\n"
                             "2\tHi\tfalse\tfalse\t1.0000001e-07 V\t2147483648\t\"\"\t\r\n"
                             "3\tHi\tfalse\ttrue\t-123456789.125 mV\t4294967295\t\"\"\t\r\n"
                             "4\tLow\tfalse\tfalse\t0.1 \u00B0F\t3\t\"\"\t\r\n";
    const AlarmFileContent read = Parse(text);
    ASSERT_TRUE(read.errors.empty()) << read.errors.front();
    const AlarmSet set = ToSet(read);
    EXPECT_EQ(set.at({AlarmType::High, 1}).threshold, 25.1234567891);
    const AlarmFileContent again = Parse(AlarmFileText(set));
    EXPECT_TRUE(again.errors.empty()) << (again.errors.empty() ? "" : again.errors.front());
    EXPECT_EQ(ToSet(again), set);
    std::istringstream written(AlarmFileText(set));
    std::string line;
    std::vector<std::string> records;
    // ReadContentLine passes over the comment lines of the header and cuts white space at the end,
    // so the expected records lack the last tab and the CR of the lines above.
    while (ReadContentLine(written, line))
        records.push_back(line);
    EXPECT_EQ(records, (std::vector<std::string>{"1\tHi\ttrue\tfalse\t25.1234567891 \u00B0C\t2\t\"/bin/x\"\t-a",
                                                 "2\tHi\tfalse\tfalse\t1.0000001e-07 V\t2147483648\t\"\"",
                                                 "3\tHi\tfalse\ttrue\t-123456789.125 mV\t4294967295\t\"\"",
                                                 "4\tLow\tfalse\tfalse\t0.1 \u00B0F\t3\t\"\""}));
}

// Lines that end in LF alone, empty lines and comments after blanks are all accepted, and so is a
// last line without a line end.
TEST(AlarmFile, LineEndsCommentsAndTheOldDegreeSign)
{
    // The degree sign is the single byte B0 here, as in Latin-1, not the two bytes of UTF-8. The
    // literal is split behind it because the F would otherwise count as a further hexadecimal
    // digit of the escape.
    const std::string text = "; comment\n"
                             "\n"
                             "   ; indented comment\n"
                             "3\tHi\ttrue\tfalse\t50 \xB0"
                             "F\t0\t\"\"\t ; trailing comment\n"
                             "4\tLow\tfalse\ttrue\t-1.5 mV\t1\t\"/s/a.wav\"\t";
    const AlarmSet set = ToSet(Parse(text));
    ASSERT_EQ(set.size(), 2u) << "the last line has no line end";
    const Alarm& high = set.at({AlarmType::High, 3});
    EXPECT_TRUE(high.on);
    EXPECT_EQ(high.thresholdUnit, Unit::Fahrenheit);
    EXPECT_EQ(high.threshold, 50.0);
    // The comment is cut off first and the blank before it trimmed, which leaves no arguments.
    EXPECT_EQ(high.arguments, "");
    const Alarm& low = set.at({AlarmType::Low, 4});
    EXPECT_TRUE(low.fireOnce);
    EXPECT_EQ(low.thresholdUnit, Unit::Millivolts);
    EXPECT_EQ(low.actionPath, "/s/a.wav");
}

// The bad line stands between two good ones. One error and two alarms show that the reader drops
// just that line and goes on with the next.
TEST(AlarmFile, BadRecordsAreDroppedAndReadingGoesOn)
{
    const std::string good1 = "1\tHi\ttrue\tfalse\t100 V\t2\t\"/bin/true\"\targ\r\n";
    const std::string good2 = "2\tLow\tfalse\tfalse\t0 V\t2\t\"\"\t\r\n";
    const std::string in = " for probe 3 in \"/x/a.qva\"";
    // The cases fail one field after the other, in the order of the record. "nan" and "-inf" are
    // refused although the C library reads them as numbers, "1 Volt" because a unit must match
    // whole, and a path because a quote is absent. In the last case the id itself cannot be read,
    // so its message names no probe.
    const struct {
        const char* line;
        std::string message;
    } cases[] = {
        {"3", "Error: could not read alarm type" + in},
        {"3\tHigh\ttrue", "Error: could not understand alarm type \"High\"" + in},
        {"3\tHi\tyes\tfalse\t1 V\t2\t\"\"", "Error: could not read alarm state" + in},
        {"3\tHi\ttrue\t1\t1 V\t2\t\"\"", "Error: could not read alarm \"fire once\" setting" + in},
        {"3\tHi\ttrue\tfalse\tabc V\t2\t\"\"", "Error: could not read alarm threshold" + in},
        {"3\tHi\ttrue\tfalse\tnan V\t2\t\"\"", "Error: could not read alarm threshold" + in},
        {"3\tHi\ttrue\tfalse\t-inf V\t2\t\"\"", "Error: could not read alarm threshold" + in},
        {"3\tHi\ttrue\tfalse\t1", "Error: could not read alarm threshold units" + in},
        {"3\tHi\ttrue\tfalse\t1 Volt\t2\t\"\"", "Error: could not read alarm threshold units" + in},
        {"3\tHi\ttrue\tfalse\t1 V\t-1\t\"\"", "Error: could not read alarm action type" + in},
        {"3\tHi\ttrue\tfalse\t1 V\t2\t/bin/true", "Error: could not read path for alarm action" + in},
        {"3\tHi\ttrue\tfalse\t1 V\t2\t\"/bin/true", "Error: could not read path for alarm action" + in},
        {"x\tHi", "Error: could not read alarm id in \"/x/a.qva\""},
    };
    for (const auto& c : cases) {
        const AlarmFileContent read = Parse(good1 + c.line + "\r\n" + good2);
        EXPECT_EQ(read.errors, std::vector<std::string>{c.message}) << c.line;
        EXPECT_EQ(read.alarms.size(), 2u) << c.line;
    }
}

} // namespace
