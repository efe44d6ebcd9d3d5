// The handler on inputs fed from the test thread: values fire alarms, the
// editor works on a copy without holding values up, sounds queue, programs
// start without a shell and are reaped, the file is loaded and saved.
#include "Alarms/AlarmHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "AlarmSupport.h"
#include "Alarms/AlarmEditModel.h"
#include "Alarms/AlarmFile.h"
#include "Plintho/Debug.h"
#include "Plintho/Exceptions.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/TempFolder.h"

namespace {

using namespace AlarmTest;
namespace fs = std::filesystem;

// Binary, so line ends are compared as stored. A file that does not exist gives an empty text,
// which lets the tests poll for a file that is still to come.
std::string Read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void Write(const fs::path& path, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before a handler opens it.
    std::ofstream(path, std::ios::binary) << text;
}

/// Sets one alarm through the editor's model, as OK would.
std::function<bool(CAlarmEditModel&)> Edits(std::function<void(AlarmSet&)> change)
{
    // Takes the change by copy, since the function returned outlives the parameter. The new model
    // has no probes because the handler needs nothing but its alarms after true is returned.
    return [change](CAlarmEditModel& model) {
        AlarmSet alarms = model.AlarmsGet();
        change(alarms);
        model = CAlarmEditModel(alarms, {});
        return true;
    };
}

// The handlers are locals of the tests, so they and their sound threads end before the inputs, the
// notices and the folder declared here.
class Handler : public ::testing::Test {
protected:
    void Edit(AlarmHandler& handler, std::function<void(AlarmSet&)> change)
    {
        editor->step = Edits(std::move(change));
        handler.Edit();
    }

    CNoticeScope notices;
    std::shared_ptr<CFakePlayer> player = std::make_shared<CFakePlayer>();
    std::shared_ptr<CFakeEditor> editor = std::make_shared<CFakeEditor>();
    xstl::handle<AIO> oven = Temperature(1, "Oven 1");
    xstl::handle<AIO> meter = Voltmeter(2, "Meter");
    xstl::handle<AIO> hidden = Temperature(3, "Hidden", false);
    qvtest::CTempFolder folder{"qv-alarms"};
};

// The inputs come out of id order with the hidden one between them. The set is ordered by its
// keys, so the order has no effect, and id 3 must be absent from it.
TEST_F(Handler, ResetGivesEveryVisibleInputItsDefaults)
{
    AlarmHandler handler(Services({meter, hidden, oven}, player, editor));
    EXPECT_TRUE(handler.AlarmsGet().empty());
    handler.Reset();
    AlarmSet expected;
    expected[{AlarmType::High, 1}] = AlarmDefault(AlarmType::High, Unit::Celsius);
    expected[{AlarmType::Low, 1}] = AlarmDefault(AlarmType::Low, Unit::Celsius);
    expected[{AlarmType::High, 2}] = AlarmDefault(AlarmType::High, Unit::Volts);
    expected[{AlarmType::Low, 2}] = AlarmDefault(AlarmType::Low, Unit::Volts);
    EXPECT_EQ(handler.AlarmsGet(), expected);
    ASSERT_EQ(handler.Save(folder / "w.qva"), 0);
    EXPECT_EQ(Read(folder / "w.qva"), AlarmFileText(expected));
}

TEST_F(Handler, ValuesFireSoundsOnThePlayerThread)
{
    AlarmHandler handler(Services({oven, meter}, player, editor));
    handler.Reset();
    Edit(handler, [](AlarmSet& alarms) {
        Alarm& high = alarms[{AlarmType::High, 1}];
        high.on = true;
        high.fireOnce = true;
        high.action = AlarmAction::Beep;
        Alarm& low = alarms[{AlarmType::Low, 2}];
        low.on = true;
        // 500 mV against an input that is fed volts: 0.5 V reaches the threshold and 0.51 V does
        // not.
        low.threshold = 500.0;
        low.thresholdUnit = Unit::Millivolts;
        low.action = AlarmAction::Sound;
        low.actionPath = "/missing.wav";
    });
    // Makes the play of this path fail. The alarm then leaves two log entries, the attempt and the
    // beep, which is why the wait below goes from 1 to 3.
    player->failing = {"/missing.wav"};
    // Exactly the default High threshold: reaching it is enough, it need not be passed.
    Feed(oven, Unit::Kelvin, 373.15); // 100 °C
    // The number counts log entries since the player was made, not since the last wait.
    ASSERT_TRUE(player->WaitFor(1));
    Feed(oven, Unit::Kelvin, 400.0); // fired once already
    Feed(meter, Unit::Volts, 0.51);  // above the low threshold
    Feed(meter, Unit::Volts, 0.5);   // a failed play beeps
    ASSERT_TRUE(player->WaitFor(3));
    EXPECT_EQ(player->LogGet(), (std::vector<std::string>{"beep", "play /missing.wav", "beep"}));

    // Loading clears the fired flag of the alarms it reads.
    ASSERT_EQ(handler.Save(folder / "a.qva"), 0);
    ASSERT_EQ(handler.Load(folder / "a.qva"), 0);
    // The file still says "fire once" but holds no fired flag, so the alarm beeps a second time.
    Feed(oven, Unit::Kelvin, 400.0);
    ASSERT_TRUE(player->WaitFor(4));
    EXPECT_EQ(player->LogGet().back(), "beep");
}

// Told once for the alarm, however many values come, until the file is
// loaded again; the input's other alarm goes on beeping.
TEST_F(Handler, AnActionNotUnderstoodIsPostedOnceFromTheInputThreadUntilLoadedAgain)
{
    // 300 K is 26.85 °C, above 0 and below 1000, so each value fed below meets both alarms.
    AlarmHandler handler(Services({oven}, player, editor));
    Write(folder / "a.qva", "1\tHi\ttrue\tfalse\t0 \u00B0C\t7\t\"\"\t\r\n"
                            "1\tLow\ttrue\tfalse\t1000 \u00B0C\t0\t\"\"\t\r\n");
    const std::string line = "Alarms: the Hi alarm of probe 1 (Oven 1) has action 7, which is not understood; "
                             "this is told once, until the alarm file is loaded again.";
    for (std::size_t load = 1; load <= 2; ++load) {
        ASSERT_EQ(handler.Load(folder / "a.qva"), 0);
        bool beeped = true;
        // Values come from a thread other than the one that loads, so the notice has to work from
        // there too.
        std::thread input([&] {
            for (std::size_t value = 1; value <= 3; ++value) {
                Feed(oven, Unit::Kelvin, 300.0);
                // Waits for the beep before the next value, since a request whose key is still
                // waiting would be dropped and the count would fall short. The first value of the
                // second load waits for 3 * 1 + 1 = 4.
                beeped = beeped && player->WaitFor(3 * (load - 1) + value);
            }
        });
        // The join also makes it valid to read the thread's result afterwards without a lock.
        input.join();
        EXPECT_TRUE(beeped) << "the low alarm beeps on every value";
        EXPECT_EQ(notices.notice->Texts(), std::vector<std::string>(load, "Alarm action not understood."));
        EXPECT_EQ(notices.notice->LinesGet(), std::vector<std::string>(load, line));
    }
}

TEST_F(Handler, WhileTheEditorIsOpenValuesPassAtOnce)
{
    AlarmHandler handler(Services({oven}, player, editor));
    handler.Reset();
    InputTest::ValueCounter after;
    // Counts the values that get through the input while the editor is open.
    after.Watch(*oven);
    editor->step = [&](CAlarmEditModel& model) {
        std::thread input([&] {
            for (int i = 0; i < 50; ++i)
                Feed(oven, Unit::Kelvin, 500.0);
        });
        // If the handler made values wait for the editor, the thread could not finish and this
        // join would hang.
        input.join();
        AlarmSet alarms = model.AlarmsGet();
        alarms[{AlarmType::High, 1}].on = true;
        alarms[{AlarmType::High, 1}].action = AlarmAction::Beep;
        model = CAlarmEditModel(alarms, {});
        // A second edit meanwhile is refused.
        handler.Edit();
        return true;
    };
    handler.Edit();
    EXPECT_EQ(after.count, 50);
    EXPECT_EQ(handler.ValuesDroppedGet(), 0u);
    // 500 K is above the 100 °C threshold, but the alarms in force during the edit were the
    // defaults, which are switched off. The edited set counts from the return of the editor on.
    EXPECT_TRUE(player->LogGet().empty());
    EXPECT_EQ(notices.notice->Texts(),
              std::vector<std::string>{"Couldn't edit; alarms are busy, please try again later"});
    EXPECT_TRUE(handler.AlarmsGet().at({AlarmType::High, 1}).on);
    Feed(oven, Unit::Kelvin, 500.0);
    EXPECT_TRUE(player->WaitFor(1));
    after.count = 0;
    // The counter is a local and the input belongs to the fixture, so it is taken off before it
    // goes out of scope.
    oven->detach(Orvik::IO::Aspect::Value, &after);

    // Cancel keeps the set.
    editor->step = Edits([](AlarmSet& alarms) { alarms.clear(); });
    // Copied out first: a lambda that called editor->step would call itself.
    const auto step = editor->step;
    // Clears the model's alarms and then returns false, so the two entries found afterwards show
    // that the emptied copy was thrown away.
    editor->step = [step](CAlarmEditModel& model) { return !step(model); };
    handler.Edit();
    EXPECT_EQ(handler.AlarmsGet().size(), 2u);
}

TEST_F(Handler, ABlockedSoundHoldsNoValueUp)
{
    player->block = true;
    AlarmHandler handler(Services({oven}, player, editor));
    Edit(handler, [](AlarmSet& alarms) {
        Alarm& high = alarms[{AlarmType::High, 1}];
        high = AlarmDefault(AlarmType::High, Unit::Celsius);
        high.on = true;
        high.action = AlarmAction::Sound;
        high.actionPath = "/long.wav";
    });
    Feed(oven, Unit::Kelvin, 500.0);
    // Once the first sound is taken, its key is free again. The first of the next 50 values queues
    // one more and the other 49 find it waiting, hence a count of 1.
    ASSERT_TRUE(player->WaitFor(1)); // playing, blocked
    for (int i = 0; i < 50; ++i)
        Feed(oven, Unit::Kelvin, 500.0);
    EXPECT_EQ(handler.SoundsWaitingGet(), 1u);
    // Destroying the handler cancels the sound that plays.
}

// The exception has to be caught inside the handler: if it travelled on through the input's
// notification, the observers behind it would miss the value.
TEST_F(Handler, AThrowingReadEndsNothingForLaterObservers)
{
    AlarmHandler handler(Services({oven}, player, editor));
    handler.Reset();
    oven->DefUnitsSet(Unit::Milliamps); // a unit the probe cannot give
    InputTest::ValueCounter after;
    after.Watch(*oven);
    // Has to exist before the value is fed, as it collects debug output from then on.
    Plintho::Debug::Capture capture;
    Feed(oven, Unit::Kelvin, 300.0);
    EXPECT_EQ(after.count, 1);
    EXPECT_NE(capture.Text().find("Alarm: value not evaluated"), std::string::npos);
    oven->detach(Orvik::IO::Aspect::Value, &after);
}

TEST_F(Handler, ADifferentialThermocoupleComparesDifferences)
{
    // A difference of 10 °C is 18 °F, 10 K and 18 °R, whatever the units of
    // the input and of the threshold. The high alarm sits just below that
    // difference and the low one just above: both fire, and a value taken as
    // an absolute temperature fires only one of them.
    const struct {
        Unit::Type input;
        Unit::Type threshold;
        double difference; // in the threshold unit
    } cases[] = {
        {Unit::Celsius, Unit::Fahrenheit, 18.0}, {Unit::Fahrenheit, Unit::Kelvin, 10.0},
        {Unit::Rankine, Unit::Celsius, 10.0},    {Unit::Kelvin, Unit::Fahrenheit, 18.0},
        {Unit::Celsius, Unit::Celsius, 10.0},
    };
    for (const auto& c : cases) {
        // Hides the fixture's player, so each case starts with an empty log.
        auto player = std::make_shared<CFakePlayer>();
        auto* thermocouple = new Orvik::Input::Implementation::CDifferentialThermocoupleK(
            7, 1, Orvik::IO::CCalibration(), InputTest::Identity(), 1.0, {}, true);
        const xstl::handle<AIO> differential(thermocouple);
        differential->DefUnitsSet(c.input);
        AlarmHandler handler(Services({differential}, player, editor));
        Edit(handler, [&](AlarmSet& alarms) {
            Alarm& high = alarms[{AlarmType::High, 7}];
            high = AlarmDefault(AlarmType::High, c.threshold);
            high.on = true;
            // In the first case the thresholds are 17.5 and 18.5 °F around a difference of 18 °F.
            // Taken as an absolute temperature, 10 °C would be 50 °F, far above both, and the Low
            // alarm would stay silent.
            high.threshold = c.difference - 0.5;
            high.action = AlarmAction::Sound;
            high.actionPath = "/high.wav";
            Alarm& low = alarms[{AlarmType::Low, 7}];
            low = AlarmDefault(AlarmType::Low, c.threshold);
            low.on = true;
            low.threshold = c.difference + 0.5;
            low.action = AlarmAction::Beep;
        });
        // Feeds the voltage that the K reference function gives for 10 °C, so the input works out
        // a difference of 10 °C.
        Feed(differential, Unit::Millivolts, Orvik::Input::Its90::ReferenceK(10.0));
        EXPECT_TRUE(player->WaitFor(2)) << c.input << " against " << c.threshold;
        // Compared in order: the High alarm has to queue its sound ahead of the Low one.
        EXPECT_EQ(player->LogGet(), (std::vector<std::string>{"play /high.wav", "beep"}))
            << c.input << " against " << c.threshold;
    }
}

// Load and Save return 0 for success and 1 when the file as a whole cannot be read or written;
// Load returns 2 when some records were dropped and the others taken.
TEST_F(Handler, LoadAndSaveFailures)
{
    AlarmHandler handler(Services({oven, meter}, player, editor));
    handler.Reset();
    const AlarmSet before = handler.AlarmsGet();
    EXPECT_EQ(handler.Load(folder / "missing.qva"), 1);
    // On Linux a folder can be opened for reading and fail at the first read, so a check of the
    // open alone would miss this.
    EXPECT_EQ(handler.Load(folder.Path()), 1);
    EXPECT_TRUE(notices.notice->Texts().empty());

    Write(folder / "file", "keep");
    // The parent of this path is a regular file, so nothing can be created below it, and its
    // content must survive the attempt.
    EXPECT_EQ(handler.Save(folder / "file" / "a.qva"), 1);
    fs::create_directory(folder / "folder.qva");
    EXPECT_EQ(handler.Save(folder / "folder.qva"), 1);
    EXPECT_TRUE(fs::is_directory(folder / "folder.qva"));
    EXPECT_EQ(Read(folder / "file"), "keep");

    // Two bad lines: the first is shown, the second is a debug line; the
    // records around them are read.
    const fs::path path = folder / "bad.qva";
    Write(path, "1\tHi\ttrue\tfalse\t5 \u00B0C\t0\t\"\"\t\n"
                "3\tHigh\ttrue\tfalse\t5 V\t0\t\"\"\t\n"
                "2\tLow\ttrue\tfalse\t5 V\t0\t\"\"\t\n"
                "4\tHi\ttrue\n");
    Plintho::Debug::Capture capture;
    EXPECT_EQ(handler.Load(path), 2);
    EXPECT_EQ(notices.notice->Texts(),
              std::vector<std::string>{"Error: could not understand alarm type \"High\" for probe 3 in \"" +
                                       path.string() + "\""});
    EXPECT_NE(capture.Text().find("Error: could not read alarm \"fire once\" setting for probe 4 in \"" +
                                  path.string() + "\"\n"),
              std::string::npos);
    const AlarmSet after = handler.AlarmsGet();
    EXPECT_TRUE(after.at({AlarmType::High, 1}).on);
    EXPECT_TRUE(after.at({AlarmType::Low, 2}).on);
    // Load lays the records over the present set instead of replacing it: {Low, 1} is absent from
    // the file and keeps its values.
    EXPECT_EQ(after.at({AlarmType::Low, 1}), before.at({AlarmType::Low, 1})) << "entries not in the file stay";
}

// ---- Programs ---------------------------------------------------------------

struct Dump {
    // As the program received them, with its own name as the first.
    std::vector<std::string> args;
    std::vector<int> descriptors;
};

/// The runs that argv_dump appended to the file.
std::vector<Dump> Dumps(const fs::path& path)
{
    // A run counts once its "end" line is there, so a program that is still writing is not seen
    // half done. An empty argument is a line of "arg " alone, and substr(4) gives the empty string
    // for it.
    std::vector<Dump> dumps;
    std::istringstream text(Read(path));
    Dump dump;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("arg ", 0) == 0) dump.args.push_back(line.substr(4));
        if (line.rfind("fd ", 0) == 0) dump.descriptors.push_back(std::stoi(line.substr(3)));
        if (line == "end") {
            dumps.push_back(dump);
            dump = Dump();
        }
    }
    return dumps;
}

// Asks the condition first, so one that holds already returns at once, then again every 5 ms until
// Patience has run out. The condition is called repeatedly and should change nothing.
template <class Condition> bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/// Children of this process, and how many of them are zombies.
std::pair<int, int> Children()
{
    // Walks /proc, where each process has a folder named by its number. Other names give 0 from
    // atoi and are passed over. Zombies count as children too.
    int children = 0;
    int zombies = 0;
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = ::readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        // A process can end between the listing and this read; there is no result for it then, and
        // it is skipped.
        const std::optional<qvtest::ProcessStat> process = qvtest::ProcessStatGet(pid);
        if (!process || process->parent != ::getpid()) continue;
        ++children;
        if (process->state == 'Z') ++zombies;
    }
    ::closedir(proc);
    return {children, zombies};
}

// Starts real programs. They inherit the environment, so QV_ARGV_DUMP tells them which file to
// append their run to.
class Programs : public Handler {
protected:
    void SetUp() override
    {
        ::setenv("QV_ARGV_DUMP", dump.c_str(), 1);
        // Kept as a string because a later setenv may invalidate the pointer that getenv returned.
        // TearDown puts it back after a test that extended PATH.
        _path = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    void TearDown() override
    {
        ::setenv("PATH", _path.c_str(), 1);
        ::unsetenv("QV_ARGV_DUMP");
    }
    /// argv_dump copied into a folder with a blank.
    fs::path Program()
    {
        // The blank in the folder name shows that the path is passed on whole and not split like
        // the arguments.
        const fs::path tools = folder / "my tools";
        fs::create_directories(tools);
        fs::copy_file(QV_ARGV_DUMP_PROGRAM, tools / "argv_dump", fs::copy_options::overwrite_existing);
        return tools / "argv_dump";
    }
    // Needs a Reset before it: action and threshold are left at the defaults, a command and 100
    // °C.
    void Command(AlarmHandler& handler, const std::string& path, const std::string& arguments, bool fireOnce)
    {
        Edit(handler, [&](AlarmSet& alarms) {
            Alarm& high = alarms[{AlarmType::High, 1}];
            high.on = true;
            high.fireOnce = fireOnce;
            high.actionPath = path;
            high.arguments = arguments;
        });
    }

    fs::path dump = folder / "dump.txt";

private:
    std::string _path;
};

TEST_F(Programs, StartedWithTheExactArgumentsAndNoOtherDescriptors)
{
    AlarmHandler handler(Services({oven, meter}, player, editor));
    handler.Reset();
    const fs::path program = Program();
    // Gives four arguments: %a becomes "Oven 1" as one word in spite of its blank, a b in quotes
    // joins the c behind it, the empty quotes stay as an empty word, and %y becomes Hi.
    Command(handler, program.string(), "%a  \"a b\"c \"\" %y", true);
    Feed(oven, Unit::Kelvin, 400.0);
    // The first run must be complete before the second starts, or the order of the two dumps would
    // be open.
    ASSERT_TRUE(Eventually([&] { return Dumps(dump).size() == 1; }));

    ::setenv("PATH", (program.parent_path().string() + ":" + std::getenv("PATH")).c_str(), 1);
    // A name without a slash is looked up in PATH and handed to the program as typed. %v stands
    // for two words here, the value and its unit.
    Command(handler, "argv_dump", "%v", false);
    Feed(oven, Unit::Kelvin, 373.15);
    ASSERT_TRUE(Eventually([&] { return Dumps(dump).size() == 2; }));

    const std::vector<Dump> dumps = Dumps(dump);
    EXPECT_EQ(dumps[0].args, (std::vector<std::string>{program.string(), "Oven 1", "a bc", "", "Hi"}));
    EXPECT_EQ(dumps[1].args, (std::vector<std::string>{"argv_dump", "100", "Celsius"}));
    // Just the three standard streams: files, folders and sockets open in the test process must
    // not reach the program.
    for (const Dump& run : dumps)
        EXPECT_EQ(run.descriptors, (std::vector<int>{0, 1, 2}));
}

// A program that cannot be started does not use up "fire once": the flag stays clear and the next
// value tries again.
TEST_F(Programs, AMissingProgramIsTriedAgainOnTheNextValue)
{
    AlarmHandler handler(Services({oven, meter}, player, editor));
    handler.Reset();
    const fs::path program = folder / "my tools" / "argv_dump";
    Command(handler, program.string(), "x", true);
    {
        // The text is read right after the value is fed, with no wait, so the failed start has to
        // be reported before Feed returns.
        Plintho::Debug::Capture capture;
        Feed(oven, Unit::Kelvin, 400.0);
        EXPECT_NE(capture.Text().find("Alarm: \n\t" + program.string() + "\n\t2\n\t'" + program.string() +
                                      "' 'x' \n\t" + Plintho::SystemMessage(ENOENT) + "\n"),
                  std::string::npos);
    }
    EXPECT_FALSE(handler.AlarmsGet().at({AlarmType::High, 1}).fired);
    // Puts the program where the alarm has been looking for it; the alarm itself stays as it was.
    Program();
    Feed(oven, Unit::Kelvin, 400.0);
    ASSERT_TRUE(Eventually([&] { return Dumps(dump).size() == 1; }));
    EXPECT_TRUE(handler.AlarmsGet().at({AlarmType::High, 1}).fired);
}

TEST_F(Programs, QuickExitsLeaveNoZombie)
{
    AlarmHandler handler(Services({oven, meter}, player, editor));
    handler.Reset();
    // Without "fire once" each of the 20 values starts a program of its own.
    Command(handler, Program().string(), "", false);
    for (int i = 0; i < 20; ++i)
        Feed(oven, Unit::Kelvin, 400.0);
    // Makes sure that all 20 have run; otherwise a count of no children could be true before the
    // last one had started.
    ASSERT_TRUE(Eventually([&] { return Dumps(dump).size() == 20; }));
    // Each is reaped as it ends, with no further value coming.
    EXPECT_TRUE(Eventually([&] { return Children() == std::pair<int, int>{0, 0}; }));
}

} // namespace
