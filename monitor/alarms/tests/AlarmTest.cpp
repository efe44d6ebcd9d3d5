// One alarm on its own: the fire rule across units, the actions, the
// %-codes and the splitting of the argument text.
#include "Alarms/Alarm.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <stdexcept>

#include "AlarmSupport.h"
#include "Alarms/CommandLine.h"
#include "Plintho/Debug.h"
#include "Plintho/Exceptions.h"
#include "qvtest/CommaLocale.h"
#include "qvtest/GuideTables.h"

namespace {

using namespace AlarmTest;

// The result is switched on but has no action set, so a test that leaves `action` alone gets the
// one AlarmDefault chose. The tests below rely on that being the start of a program: they set only
// `actionPath` and `arguments` and expect a Start call.
Alarm Make(std::int32_t type, double threshold, Unit::Type units, bool fireOnce = false)
{
    Alarm alarm = AlarmDefault(type, units);
    alarm.threshold = threshold;
    alarm.on = true;
    alarm.fireOnce = fireOnce;
    return alarm;
}

// A reading taken at 14:03:07 on 5 March 2024.
AlarmReading TimedReading(double value, Unit::Type units, const std::string& alias)
{
    // Reading fills in a time of its own. Every date and time field is then overwritten here, so
    // the text expected for %t depends only on the values below, giving 14:03:07 05 March, 2024.
    AlarmReading reading = Reading(value, units, alias);
    reading.time.hour = 14;
    reading.time.minute = 3;
    reading.time.second = 7;
    reading.time.day = 5;
    reading.time.month = 3;
    reading.time.year = 2024;
    return reading;
}

// One comparison: a reading of `value` in `units` against an alarm of `type` set at `threshold` in
// `thresholdUnit`. `what` only labels a failure.
struct CheckCase {
    const char* what;
    std::int32_t type;
    double threshold;
    Unit::Type thresholdUnit;
    double value;
    Unit::Type units;
    bool fires;
};

// These readings carry no `in` function, so the conversion has to come from the temperature rules
// alone. For example 212 Fahrenheit becomes (212 - 32) * 5 / 9 = 100 Celsius, and 373.15 Kelvin
// becomes 100 Celsius. The threshold itself counts as reached for both High and Low. Type 7 is
// tried with a value equal to the threshold, where either known type would fire, so only the type
// can be what stops it.
TEST(Alarm, CheckComparesInTheThresholdUnit)
{
    const CheckCase cases[] = {
        {"high at the threshold", AlarmType::High, 100.0, Unit::Celsius, 100.0, Unit::Celsius, true},
        {"high in Fahrenheit", AlarmType::High, 100.0, Unit::Celsius, 212.0, Unit::Fahrenheit, true},
        {"high in Kelvin", AlarmType::High, 100.0, Unit::Celsius, 373.15, Unit::Kelvin, true},
        {"high just below", AlarmType::High, 100.0, Unit::Celsius, 99.99, Unit::Celsius, false},
        {"low at the threshold", AlarmType::Low, 0.0, Unit::Celsius, 0.0, Unit::Celsius, true},
        {"low in Fahrenheit", AlarmType::Low, 0.0, Unit::Celsius, 32.0, Unit::Fahrenheit, true},
        {"low just above", AlarmType::Low, 0.0, Unit::Celsius, 0.01, Unit::Celsius, false},
        {"other type never", 7, 0.0, Unit::Celsius, 0.0, Unit::Celsius, false},
    };
    for (const CheckCase& c : cases) {
        EXPECT_EQ(Make(c.type, c.threshold, c.thresholdUnit).Check(Reading(c.value, c.units)), c.fires) << c.what;
        // The same case again with the alarm switched off: even a value that reaches the threshold
        // must then give false.
        Alarm off = Make(c.type, c.threshold, c.thresholdUnit);
        off.on = false;
        EXPECT_FALSE(off.Check(Reading(c.value, c.units))) << c.what << ", off";
    }
}

// Volts and Millivolts are not both temperatures, so Check has to ask the reading's `in` for the
// value in the threshold unit. The meter behind it gives 500 Millivolts for 0.5 Volts, which
// reaches the threshold, and 490 for 0.49, which does not.
TEST(Alarm, UnitsThatAreNotBothTemperaturesAreReadFromTheInput)
{
    const auto meter = Voltmeter(2);
    AlarmReading reading = Reading(0.5, Unit::Volts);
    // The lambda refers to `meter` and asks it at the moment of the call, so each Feed below
    // changes what the next Check sees. `reading.value` is a separate copy and has to be set along
    // with it.
    reading.in = [&](Unit::Type units) { return meter->Get(units).first; };

    Feed(meter, Unit::Volts, 0.5);
    reading.value = 0.5;
    EXPECT_TRUE(Make(AlarmType::High, 500.0, Unit::Millivolts).Check(reading));
    Feed(meter, Unit::Volts, 0.49);
    reading.value = 0.49;
    EXPECT_FALSE(Make(AlarmType::High, 500.0, Unit::Millivolts).Check(reading));

    // A unit the input cannot give skips the alarm, with a debug line.
    Plintho::Debug::Capture capture;
    // Compared without conversion, 0.49 is below 1000 and a Low alarm would fire. The false result
    // therefore shows that the alarm was skipped rather than compared in the wrong unit.
    EXPECT_FALSE(Make(AlarmType::Low, 1000.0, Unit::Celsius).Check(reading));
    EXPECT_NE(capture.Text().find("cannot be read in Celsius"), std::string::npos);
}

// One `actions` log collects the calls of three alarms, so the final comparison also proves which
// calls did not happen. `fired` is set by the first action that runs, and with `fireOnce` it holds
// back the later ones.
TEST(Alarm, FireRunsTheActionAndFireOnceOnlyOnce)
{
    CRecordingActions actions;
    const AlarmKey key{AlarmType::High, 4};
    Alarm beep = Make(AlarmType::High, 10.0, Unit::Celsius, true);
    beep.action = AlarmAction::Beep;
    // 5 is below the threshold of 10, so nothing runs and `fired` stays clear. The 20 that follows
    // beeps, and the 30 finds `fired` set and stays silent.
    beep.Fire(key, Reading(5.0, Unit::Celsius), actions);
    EXPECT_FALSE(beep.fired);
    beep.Fire(key, Reading(20.0, Unit::Celsius), actions);
    beep.Fire(key, Reading(30.0, Unit::Celsius), actions);
    EXPECT_TRUE(beep.fired);

    // Without `fireOnce` the sound is asked for on each value that reaches the threshold, hence
    // two equal entries in the log.
    Alarm sound = Make(AlarmType::High, 10.0, Unit::Celsius);
    sound.action = AlarmAction::Sound;
    sound.actionPath = "/sounds/ring.wav";
    sound.Fire(key, Reading(20.0, Unit::Celsius), actions);
    sound.Fire(key, Reading(20.0, Unit::Celsius), actions);

    // The threshold is reached here, but with no path there is no Start call, and `fired` stays
    // clear because no action ran.
    Alarm empty = Make(AlarmType::High, 10.0, Unit::Celsius);
    empty.Fire(key, Reading(20.0, Unit::Celsius), actions);
    EXPECT_FALSE(empty.fired) << "an empty program path does nothing";

    EXPECT_EQ(actions.log,
              (std::vector<std::string>{"beep 4", "sound /sounds/ring.wav 4", "sound /sounds/ring.wav 4"}));
}

// An action only a hand-edited file holds is told once, in a box and on the
// device-status log, whether the alarm fires once or always; a box on every
// value would keep the user from the menus.
TEST(Alarm, AnActionNotUnderstoodIsToldOnce)
{
    // Both settings must give the same log: being told once hangs on `told`, not on `fireOnce` or
    // `fired`.
    for (const bool fireOnce : {true, false}) {
        SCOPED_TRACE(fireOnce);
        CRecordingActions actions;
        Alarm unknown = Make(AlarmType::Low, 10.0, Unit::Celsius, fireOnce);
        unknown.action = 7;
        for (int value = 0; value < 3; ++value)
            unknown.Fire({AlarmType::Low, 4}, Reading(5.0, Unit::Celsius, "Oven"), actions);
        EXPECT_TRUE(unknown.told);
        EXPECT_FALSE(unknown.fired) << "nothing ran";
        // Three values reach the threshold, yet there is one notice and one log line. The 4 comes
        // from the key and Oven from the reading's alias.
        EXPECT_EQ(actions.log,
                  (std::vector<std::string>{"notice Alarm action not understood.",
                                            "log Alarms: the Low alarm of probe 4 (Oven) has action 7, which is not "
                                            "understood; this is told once, until the alarm file is loaded again."}));
    }
}

// A program that cannot be started is a debug line on every value, told
// once, in a box and on the device-status log, with the reason (the starter,
// not the program, when the starter could not run), and tried again on every
// value, so one put in place meanwhile starts.
TEST(Alarm, AFailedStartIsToldOnceAndTriedAgain)
{
    // The expected reason is built from the same error number the recording actions return, so the
    // test does not depend on how the system words it.
    const std::string missing = Plintho::SystemMessage(ENOENT);
    // `starter` is what Start reports back, `reason` ends the debug line, and `what` is the phrase
    // shared by the notice and the log line. With an empty `starter` the phrase names the program,
    // otherwise it names the starter.
    struct Case {
        std::string starter;
        std::string reason;
        std::string what;
    };
    const Case cases[] = {
        {"", missing, "could not start its program /no/such/program: " + missing},
        {"/lib/qvstart", "the program starter /lib/qvstart could not be started: " + missing,
         "could not start its program: the program starter /lib/qvstart could not be started: " + missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRecordingActions actions;
        actions.startError = ENOENT;
        actions.starter = c.starter;
        Alarm alarm = Make(AlarmType::High, 10.0, Unit::Celsius);
        alarm.actionPath = "/no/such/program";
        alarm.arguments = "x";
        Plintho::Debug::Capture capture;
        for (int value = 0; value < 3; ++value)
            alarm.Fire({AlarmType::High, 1}, Reading(20.0, Unit::Celsius, "Oven"), actions);
        EXPECT_FALSE(alarm.fired);
        const std::string start = "start /no/such/program [/no/such/program] [x]";
        // The start is tried first, and only its failure brings the notice and then the log line.
        // The second and third values add a bare start each, because `told` is set by then.
        EXPECT_EQ(actions.log, (std::vector<std::string>{
                                   start, "notice The Hi alarm of probe 1 (Oven) " + c.what + ".",
                                   "log Alarms: the Hi alarm of probe 1 (Oven) " + c.what +
                                       "; this is told once, until the alarm file is loaded again.",
                                   start, start}));
        const std::string line = "Alarm: \n\t/no/such/program\n\t2\n\t'/no/such/program' 'x' \n\t" + c.reason + "\n";
        EXPECT_EQ(capture.Text(), line + line + line);
        // The same alarm goes on with the error removed. `told` is still set from the failures but
        // does not hold back the start, and `fired` is set only now that a start has succeeded.
        actions.startError = 0;
        actions.starter.clear();
        alarm.Fire({AlarmType::High, 1}, Reading(20.0, Unit::Celsius, "Oven"), actions);
        EXPECT_TRUE(alarm.fired);
        EXPECT_EQ(actions.log.back(), start);
    }
}

TEST(Alarm, ACommandGetsTheValueThatFiredIt)
{
    // The input is read in the threshold unit once per value: a later
    // reading (or a failing one) does not reach the command.
    CRecordingActions actions;
    Alarm alarm = Make(AlarmType::High, 400.0, Unit::Millivolts);
    alarm.actionPath = "/bin/x";
    alarm.arguments = "%v";
    AlarmReading reading = Reading(0.5, Unit::Volts);
    int reads = 0;
    // The first call answers 500 and any later one throws, so a second read while building the
    // arguments would show up as a lost command. The count checked below proves that firing and %v
    // share the one value.
    reading.in = [&reads](Unit::Type) -> double {
        if (++reads > 1) throw std::runtime_error("read again");
        return 500.0;
    };
    alarm.Fire({AlarmType::High, 1}, reading, actions);
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(alarm.fired);
    // 0.5 would not reach 400 unconverted, so the start itself shows that the converted 500 was
    // compared. %v then gives that number and the threshold's unit as two separate words.
    EXPECT_EQ(actions.log, (std::vector<std::string>{"start /bin/x [/bin/x] [500] [Millivolts]"}));
}

TEST(Alarm, ArgumentCodes)
{
    // Held for the whole test, so the number and date texts are produced under it. The 1.23457e+06
    // at the end is the case where a decimal comma would show.
    qvtest::CommaLocaleScope comma;
    Alarm alarm = Make(AlarmType::High, 100.0, Unit::Celsius);
    const AlarmReading reading = TimedReading(373.15, Unit::Kelvin, "Oven 1");
    // SubstituteArguments takes the value already converted: 373.15 Kelvin becomes 100 here, and
    // the unit word that follows is the threshold's Celsius, not the reading's Kelvin.
    const double value = *alarm.ValueInThresholdUnit(reading);
    using Words = std::vector<std::string>;
    // %v makes two words, and text right after it joins the second, so %v%y ends in CelsiusHi. An
    // unknown code such as %q and a lone % at the end stay as written. In %%v the pair is used up
    // first, which leaves a plain v behind the %.
    const struct {
        const char* arguments;
        Words expected;
    } cases[] = {
        {"%v %y", {"100", "Celsius", "Hi"}},
        {"%v%y", {"100", "CelsiusHi"}},
        {"%%", {"%"}},
        {"%q 50%", {"%q", "50%"}},
        {"%%v", {"%v"}},
        {"%a", {"Oven 1"}},
        {"%r", {"100", "Celsius"}},
        {"%t", {"14:03:07 05 March, 2024"}},
    };
    for (const auto& c : cases) {
        alarm.arguments = c.arguments;
        EXPECT_EQ(alarm.SubstituteArguments(value, reading), c.expected) << c.arguments;
    }
    // An alias holding a code is not expanded again.
    alarm.arguments = "%a";
    // A second pass over the result would turn 50%y into 50Hi.
    EXPECT_EQ(alarm.SubstituteArguments(value, Reading(1.0, Unit::Celsius, "50%y")), Words{"50%y"});
    alarm.type = AlarmType::Low;
    alarm.arguments = "%y";
    EXPECT_EQ(alarm.SubstituteArguments(value, reading), Words{"Low"});

    Alarm volts = Make(AlarmType::High, 1.0, Unit::Volts);
    volts.arguments = "%v";
    // Numbers are written with six significant digits, so 1234567 is rounded and takes an
    // exponent.
    EXPECT_EQ(volts.SubstituteArguments(1234567.0, Reading(1234567.0, Unit::Volts)), (Words{"1.23457e+06", "Volts"}));
}

// The user guide's codes are exactly those the arguments understand, and its
// examples are what a program started by an alarm gets: a high alarm at 100
// Celsius on "Oven 1", whose value of 101.5 degrees Celsius came at 14:03:07
// on 5 March 2026.
TEST(Alarm, TheGuideListsTheArgumentCodesAndWhatEachGives)
{
    const std::string page = qvtest::GuidePage("monitor.html");
    // Runs a fresh alarm through Fire and returns the whole action log, so a code is judged by
    // what the program would really receive. 101.5 is above the threshold of 100, so each call
    // starts the program.
    const auto words = [](const std::string& arguments) {
        Alarm alarm = Make(AlarmType::High, 100.0, Unit::Celsius);
        alarm.actionPath = "/bin/x";
        alarm.arguments = arguments;
        AlarmReading reading = TimedReading(101.5, Unit::Celsius, "Oven 1");
        // TimedReading gives 2024, while the guide's examples are written for 2026.
        reading.time.year = 2026;
        CRecordingActions actions;
        alarm.Fire({AlarmType::High, 1}, reading, actions);
        return actions.log;
    };
    // Writes words in the form the recording actions log them, with the path as the first word, so
    // that both sides can be compared directly.
    const auto started = [](const std::vector<std::string>& arguments) {
        std::string line = "start /bin/x [/bin/x]";
        for (const std::string& argument : arguments)
            line += " [" + argument + "]";
        return std::vector<std::string>{line};
    };

    std::set<std::string> listed;
    const auto codes = qvtest::GuideTable(page, "alarm-codes");
    ASSERT_FALSE(codes.empty()) << "the guide lists the codes";
    for (const auto& row : codes) {
        // The fatal checks come before the indexing below: a row must have its three cells, and
        // the first must hold exactly one code.
        ASSERT_EQ(row.size(), 3u);
        ASSERT_EQ(row[0].codes.size(), 1u) << row[0].text;
        const std::string code = row[0].codes[0];
        listed.insert(code);
        EXPECT_EQ(words(code), started(row[2].codes)) << code;
        // Two arguments where the guide says two, one where it says one.
        const bool two = row[1].text.find("two arguments") != std::string::npos;
        EXPECT_EQ(row[2].codes.size(), two ? 2u : 1u) << code << ": " << row[1].text;
    }
    // Every code the arguments understand, and no other, is listed.
    for (int c = 0x20; c < 0x7F; ++c) {
        // Tries each printable ASCII character after a %, from the blank (0x20) to the tilde
        // (0x7E).
        const std::string code = std::string("%") + static_cast<char>(c);
        // A code counts as understood when the program gets something other than the plainly split
        // text. %q arrives as %q and is not understood, while %% arrives as a single % and
        // therefore has to be in the guide's table.
        const bool understood = words(code) != started(SplitCommandLine(code));
        EXPECT_EQ(understood, listed.count(code) == 1) << code;
    }

    const auto examples = qvtest::GuideTable(page, "alarm-arguments");
    ASSERT_FALSE(examples.empty());
    for (const auto& row : examples) {
        ASSERT_EQ(row.size(), 2u);
        ASSERT_EQ(row[0].codes.size(), 1u) << row[0].text;
        // The first cell holds an argument text as a user would type it, the second the words that
        // come out of it.
        EXPECT_EQ(words(row[0].codes[0]), started(row[1].codes)) << row[0].codes[0];
    }
}

// Blanks separate words and runs of them count as one, except inside quotes. A quoted part joins
// the text touching it, so "a b"c is one word. Empty quotes still make an empty word, a quote left
// open runs to the end, and empty text gives no words.
TEST(Alarm, SplitCommandLine)
{
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"a b", {"a", "b"}},
        {"  a   b  ", {"a", "b"}},
        {"\"Oven 1\" Hi", {"Oven 1", "Hi"}},
        {"\"a b\"c d", {"a bc", "d"}},
        {"x \"\" y", {"x", "", "y"}},
        {"x \"open to the end", {"x", "open to the end"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.text), c.words) << c.text;
}

// A value put in for a code is one argument whatever it holds: quotes and
// blanks of an alias are its own, never the command line's; the quotes the
// user writes keep their meaning around codes.
TEST(Alarm, EachSubstitutedValueIsOneArgument)
{
    Alarm alarm = Make(AlarmType::High, 100.0, Unit::Celsius);
    alarm.actionPath = "/bin/x";
    // An empty alias still yields one empty word, so later arguments keep their position. %t stays
    // one word despite its blanks, whereas %v is two unless the user puts it in quotes.
    const struct {
        const char* arguments;
        const char* alias;
        std::vector<std::string> words;
    } cases[] = {
        {"%a", "Oven\" \"--extra", {"Oven\" \"--extra"}},
        {"%a -v", "a b", {"a b", "-v"}},
        {"%a", "", {""}},
        {"%a", "\"", {"\""}},
        {"--name=%a", "x  y", {"--name=x  y"}},
        {"%a%y", "a\"b", {"a\"bHi"}},
        {"\"%a and %y\" z", "Oven 1", {"Oven 1 and Hi", "z"}},
        {"%t", "Oven", {"14:03:07 05 March, 2024"}},
        {"at=%t", "Oven", {"at=14:03:07 05 March, 2024"}},
        {"%v", "Oven", {"100", "Celsius"}},
        {"\"%v\"", "Oven", {"100 Celsius"}},
        {"%%a %a", "a;b", {"%a", "a;b"}},
    };
    // One alarm serves all the cases. It has no `fireOnce`, and 100 reaches its threshold of 100,
    // so it starts the program anew each time, while the fresh `actions` keeps the logs apart.
    for (const auto& c : cases) {
        CRecordingActions actions;
        alarm.arguments = c.arguments;
        alarm.Fire({AlarmType::High, 1}, TimedReading(100.0, Unit::Celsius, c.alias), actions);
        // The brackets mark where each word ends, so [a b] can be told from [a] [b] in the joined
        // line.
        std::string expected = "start /bin/x [/bin/x]";
        for (const std::string& word : c.words)
            expected += " [" + word + "]";
        EXPECT_EQ(actions.log, std::vector<std::string>{expected}) << c.arguments << " with " << c.alias;
    }
}

// Only the argument text is split into words. The path keeps its blank both as the program to
// start and as the first word handed to it.
TEST(Alarm, ThePathIsTheFirstWordWhole)
{
    CRecordingActions actions;
    Alarm alarm = Make(AlarmType::High, 10.0, Unit::Celsius);
    alarm.actionPath = "/my programs/x";
    alarm.arguments = "%a -v";
    alarm.Fire({AlarmType::High, 1}, Reading(20.0, Unit::Celsius, "Oven 1"), actions);
    EXPECT_EQ(actions.log, (std::vector<std::string>{"start /my programs/x [/my programs/x] [Oven 1] [-v]"}));
}

} // namespace
