// The serial instruments on a pseudo-terminal: sign-on, the generic and the
// Tarvelo line formats, the scan period, the settings block, settings files
// and a second sign-on at a new baud rate.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "HAL/Serial/TarveloSerial.h"
#include "Plintho/Exceptions.h"
#include "SerialFixture.h"
#include "qvtest/CommaLocale.h"
#include "qvtest/TempPath.h"

namespace {

using namespace SerialTest;
using Orvik::HAL::Implementation::CTarveloSerial;
using Plintho::System::Time::CTime;

/// The sentinel line every case ends with: once its scan has started, the
/// lines before it have been handled.
constexpr char Sentinel[] = "S/N=end\r\n";

// Started leaves a device that is connected and listening, so a test may write to the
// pseudo-terminal at once. Scan starts and connections are counted from the host's whole record,
// so a test that starts several devices must clear the host between them.
class SerialInstrumentTest : public SerialFixture {
protected:
    /// A device of type D configured with `settings` and listening on COM1.
    template <class D = CSerialInstrument> D& Started(const SerialSettings& settings = Settings(0))
    {
        D& made = Make<D>();
        made.Configure(Block(Image(settings)));
        // EXPECT and not ASSERT, because ASSERT returns from the function without a value and this
        // one returns a reference.
        EXPECT_TRUE(SignedOn());
        return made;
    }

    /// The reading of input `id`; none while it was never stored.
    std::optional<double> Reading(unsigned short id)
    {
        double value = 0.0;
        CTime time;
        device->GetValue(id, Orvik::Unit::Celsius, value, time);
        // The time tells a stored 0.0 from no reading: "T2=abc" is stored as 0.0 with a time,
        // while an input never reached keeps a tick count of 0.
        if (time.TickCount() == 0) return std::nullopt;
        return value;
    }

    static std::string File(const std::string& name, const std::string& text)
    {
        const std::string path = qvtest::TempPath(name);
        // The stream is a temporary, so the text is flushed and the file closed before the path is
        // handed out.
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(SerialInstrumentTest, GenericLines)
{
    // The field scans counts the case's own scan starts without the sentinel's; first and second
    // are the readings of inputs 1 and 2.
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t scans;
        std::optional<double> first;
        std::optional<double> second;
    };
    // Values go to the subchannels in order of arrival. In the third case 1 and 2 fill both
    // inputs, "S/N=2" goes back to the first, and 3 replaces only the 1, which leaves 3 and 2. In
    // the last case the second scan brings no finite number, so the 1 and 2 of the first scan
    // stay.
    const Case cases[] = {
        {"values after a scan start", "S/N=123\r\nT1=20.5\r\nT2=O/R\r\n", 1, 20.5, -5000.0},
        {"values before the first scan start", "T1=20.5\r\nT2=7\r\nS/N=1\r\n", 1, std::nullopt, std::nullopt},
        {"a scan start goes back to subchannel 0", "S/N=1\r\nT1=1\r\nT2=2\r\nS/N=2\r\nT1=3\r\n", 2, 3.0, 2.0},
        {"keys are not trimmed", "S/N =1\r\nT1=4\r\n", 0, std::nullopt, std::nullopt},
        {"numbers as atof reads them", "S/N=1\r\nT1= 20.5 degC\r\nT2=abc\r\n", 1, 20.5, 0.0},
        {"a line without '='", "S/N=1\r\n-1.5e1\r\n", 1, -15.0, std::nullopt},
        // Not a number: the subchannel gets no reading, the next still its own.
        {"nan is no reading", "S/N=1\r\nT1=nan\r\nT2=20.5\r\n", 1, std::nullopt, 20.5},
        {"infinity is no reading", "S/N=1\r\nT1=1\r\nT2=2\r\nS/N=2\r\nT1=-inf\r\nT2=1e999\r\n", 2, 1.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the connection and scan messages of the case before would satisfy the waits
        // below too early.
        host->Clear();
        Started();
        pty.Write(c.bytes + Sentinel);
        ASSERT_TRUE(Scans(c.scans + 1));
        EXPECT_EQ(Reading(1), c.first);
        EXPECT_EQ(Reading(2), c.second);
        // Ends the monitor before the next round clears the host, so no late message of this case
        // is counted in the next.
        device.reset();
    }
}

TEST_F(SerialInstrumentTest, TarveloLines)
{
    struct Case {
        std::string bytes;
        std::size_t lines;
        std::optional<double> first;
        std::optional<double> second;
    };
    // The second number of a line is stored first: "1.5,2.5" gives input 1 the 2.5 and input 2 the
    // 1.5. A missing or unreadable number counts as 0.0, but nan and inf store nothing and still
    // use up their subchannel, so the other number keeps its input.
    const Case cases[] = {
        {"1.5,2.5\r\n", 1, 2.5, 1.5},          {"7\r\n", 1, 0.0, 7.0},
        {" -1e1 ,x\r\n", 1, 0.0, -10.0},       {"1,2\r\n3,4\r\n", 2, 4.0, 3.0},
        {"nan,2.5\r\n", 1, 2.5, std::nullopt}, {"1.5,inf\r\n", 1, std::nullopt, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        host->Clear();
        Started<CTarveloSerial>();
        pty.Write(c.bytes);
        // No sentinel is needed: a Tarvelo line starts its scan after both of its values have been
        // handled.
        ASSERT_TRUE(Scans(c.lines));
        EXPECT_EQ(Reading(1), c.first);
        EXPECT_EQ(Reading(2), c.second);
        // The last reading of the line (a, else b) is the block's last value.
        EXPECT_EQ(device->SettingsGet().Get(S::LastValue), c.second ? *c.second : *c.first);
        device.reset();
    }
}

// The generic instrument measures the period at every scan start after the
// first; the Tarvelo instrument once, at its second line.
TEST_F(SerialInstrumentTest, ScanPeriodIsPosted)
{
    struct Case {
        const char* name;
        bool tarvelo;
        const char* line;
        std::size_t periods;
    };
    // Three lines are sent in each case. The generic instrument measures at the second and third,
    // which gives two periods; the Tarvelo instrument only at the second, which gives one.
    for (const Case& c : {Case{"generic", false, "S/N=1\r\n", 2}, Case{"Tarvelo", true, "1,2\r\n", 1}}) {
        SCOPED_TRACE(c.name);
        host->Clear();
        if (c.tarvelo)
            Started<CTarveloSerial>();
        else
            Started();
        pty.Write(c.line);
        ASSERT_TRUE(Scans(1));
        // The first scan start has no earlier one to measure from, so nothing is posted and the
        // interval is still 0.
        EXPECT_TRUE(Posted<Host::ScanIntervalMessage>().empty());
        EXPECT_EQ(device->GetScanInterval(), 0.0);
        // The first scan has been seen before the pause, so the first period must be at least
        // these 30 ms. The third line follows at once, which is why only periods[0] has a lower
        // bound.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pty.Write(c.line);
        pty.Write(c.line);
        ASSERT_TRUE(Scans(3));
        const auto periods = Posted<Host::ScanIntervalMessage>();
        ASSERT_EQ(periods.size(), c.periods);
        EXPECT_GE(periods[0].seconds, 0.03f);
        // The message holds a float, so the device's interval is narrowed before the two are
        // compared.
        EXPECT_EQ(static_cast<float>(device->GetScanInterval()), periods.back().seconds);
        device.reset();
    }
}

TEST_F(SerialInstrumentTest, DecimalCommaLocaleReadsPointNumbers)
{
    qvtest::CommaLocaleScope locale;
    if (!locale.system) GTEST_SKIP() << "no decimal-comma locale installed (scripts/setup makes one)";
    Started();
    pty.Write(std::string("S/N=1\r\nT1=20.5\r\n") + Sentinel);
    ASSERT_TRUE(Scans(2));
    EXPECT_EQ(Reading(1), 20.5);
}

TEST_F(SerialInstrumentTest, OverLongLineIsDroppedAndSaidOnce)
{
    Started();
    const std::string tooLong = "T1=" + std::string(Orvik::HAL::Implementation::SerialLine::LineLimit, '7');
    // The long line is three characters over the bound. The carriage return inside it does not end
    // the drop, so "T9=9" is lost with it, and "T2=20.5" is the first value of the scan and goes
    // to input 1.
    pty.Write("S/N=1\r\n" + tooLong + "\rT9=9\r\nT2=20.5\r\n" + Sentinel);
    ASSERT_TRUE(Scans(2));
    // The dropped line took no subchannel.
    EXPECT_EQ(Reading(1), 20.5);
    EXPECT_EQ(Reading(2), std::nullopt);
    EXPECT_EQ(status.Count("Line longer than 1024 characters dropped."), 1u);
}

// The monitor thread is ended before the device goes, while it is still
// busy with the lines (the sanitizers see any late access).
TEST_F(SerialInstrumentTest, DestroyedWhileLinesArrive)
{
    for (bool tarvelo : {false, true}) {
        SCOPED_TRACE(tarvelo ? "Tarvelo" : "generic");
        host->Clear();
        if (tarvelo)
            Started<CTarveloSerial>();
        else
            Started();
        std::string lines;
        while (lines.size() < 3000)
            lines += "S/N=1\r\nT1=20.5\r\n";
        pty.Write(lines);
        // Waits only for the first of the many scans, so the device is destroyed with lines
        // probably still unread.
        ASSERT_TRUE(Scans(1));
        device.reset();
    }
}

// The box says which port, which device file and why, as the status line.
TEST_F(SerialInstrumentTest, PortThatCannotBeHadShowsSerialPortError)
{
    const std::string regular = File("regular-com3", "S/N=1\r\n");
    host->ProfileTextSet("COM2", "/nonexistent/ttyQV", Host::Profile::Ports);
    host->ProfileTextSet("COM3", regular, Host::Profile::Ports);
    struct Case {
        const char* name;
        std::int32_t comPort; // zero-based, as the profile holds it
        std::string line;
    };
    const Case cases[] = {
        {"busy", 0, "COM1: could not open " + pty.SlavePath() + ": in use."},
        {"missing", 1, "COM2: could not open /nonexistent/ttyQV: " + Plintho::SystemMessage(ENOENT) + "."},
        {"regular file", 2, "COM3: could not open " + regular + ": not a character device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->Clear();
        // The number is zero-based: 0 selects COM1, 2 selects COM3.
        host->ProfileIntegerSet(Host::Profile::Settings, Host::Profile::ComPort, c.comPort);
        // Another holder has COM1 meanwhile.
        CByteRecorder other;
        CSerialPort holder;
        // Opening alone holds the port, as opens are exclusive; no monitor is needed.
        ASSERT_TRUE(holder.PortOpen(other, 1, 9600, 'N', 8, 1, 0));
        // Started cannot be used here: it waits for a connection message, and none comes when the
        // port cannot be opened.
        Make().Configure(Block(Image(Settings(0))));
        ASSERT_TRUE(WaitUntil([&] { return BoxShown("Serial port error"); }));
        EXPECT_EQ(host->Boxes().at(0).text, "Serial port error\n" + c.line);
        EXPECT_EQ(status.Count(c.line + "\r\n"), 1u);
        EXPECT_TRUE(Posted<Host::ConnectionMessage>().empty());
        device.reset();
        status.Clear();
    }
}

// A USB adapter: the profile's "Ports" section names the device file of the
// COM port the instrument is set to.
TEST_F(SerialInstrumentTest, PortOfAnyDeviceFileThroughTheProfile)
{
    // COM1 leads nowhere, so the test can pass only if the device opens the port the profile
    // selects.
    host->ProfileTextSet("COM1", "/nonexistent/ttyS0", Host::Profile::Ports);
    host->ProfileTextSet("COM3", pty.SlavePath(), Host::Profile::Ports);
    host->ProfileIntegerSet(Host::Profile::Settings, Host::Profile::ComPort, 2);
    Started();
    EXPECT_EQ(status.Count("Signing on COM3 at 9600 baud at "), 1u);
    pty.Write(std::string("S/N=1\r\nT1=20.5\r\n") + Sentinel);
    ASSERT_TRUE(Scans(2));
    EXPECT_EQ(Reading(1), 20.5);
    EXPECT_FALSE(BoxShown("Serial port error"));
}

// A stored index may hold anything: past 13 the formula gives no baud rate.
TEST_F(SerialInstrumentTest, BaudIndexWithoutSpeedWarnsAndStillListens)
{
    Started(Settings(14));
    EXPECT_EQ(status.Count("Signing on COM1 at 0 baud at "), 1u);
    // Settings the device cannot take bring a warning but leave the port open. A pseudo-terminal
    // carries bytes whatever the speed, so the reading below still arrives.
    EXPECT_TRUE(BoxShown("BuildCommDCB()"));
    EXPECT_FALSE(BoxShown("Serial port error"));
    pty.Write(std::string("S/N=1\r\nT1=20.5\r\n") + Sentinel);
    ASSERT_TRUE(Scans(2));
    EXPECT_EQ(Reading(1), 20.5);
}

TEST_F(SerialInstrumentTest, SecondSignOnTakesTheNewBaudRate)
{
    Started(Settings(1));
    const termios before = pty.State();
    EXPECT_EQ(cfgetospeed(&before), static_cast<speed_t>(B4800));
    EXPECT_EQ(status.Count("Signing on COM1 at 4800 baud at "), 1u);

    device->LoadSettings(File("fast.qvh", "0\n"));
    // The host was not cleared, so the first connection still counts and the second sign-on is the
    // one to wait for.
    ASSERT_TRUE(SignedOn(2));
    const termios state = pty.State();
    EXPECT_EQ(cfgetospeed(&state), static_cast<speed_t>(B9600));
    EXPECT_EQ(status.Count("Signing on COM1 at 9600 baud at "), 1u);
    // Opens are exclusive, so the old port must be let go before the second sign-on or this box
    // would appear.
    EXPECT_FALSE(BoxShown("Serial port error"));
    // The new port listens.
    pty.Write(std::string("S/N=1\r\nT1=20.5\r\n") + Sentinel);
    ASSERT_TRUE(Scans(2));
    EXPECT_EQ(Reading(1), 20.5);
}

TEST_F(SerialInstrumentTest, SettingsFileSetsTheBaudIndex)
{
    struct Case {
        const char* text;
        std::uint16_t baudIndex;
    };
    // The index is held within 0 to 5. Comment lines and blank lines are skipped and the first
    // value wins, so the third file gives 3 and its 8 is ignored.
    const Case cases[] = {
        {"7\n", 5},
        {"-1\n", 0},
        {"; Quorvane Hardware Settings\n\n3\t; Baud rate\n8\n", 3},
        // Without a readable value the index stays.
        {"fast\n", 2},
        {"", 2},
    };
    CSerialInstrument& instrument = Make();
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from 2, so an index that stays can be told from one left by the case
        // before.
        instrument.LoadSettings(File("two.qvh", "2\n"));
        const std::string path = File("case" + std::to_string(++file) + ".qvh", c.text);
        instrument.LoadSettings(path);
        EXPECT_EQ(instrument.SettingsGet().Get(S::BaudIndex), c.baudIndex);
        // The path is taken over even when the file held no readable value.
        EXPECT_EQ(instrument.GetSettingsFile(), path);
        const auto sent = host->Sent();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(std::get<Host::SettingsFileMessage>(sent.back()).path, path);
    }

    // A file that cannot be opened changes nothing.
    const auto sent = host->Sent().size();
    instrument.LoadSettings(qvtest::TempPath("no_such_folder/x.qvh"));
    EXPECT_TRUE(BoxShown("Warning, could not load qvh file."));
    EXPECT_EQ(instrument.SettingsGet().Get(S::BaudIndex), 2);
    EXPECT_EQ(host->Sent().size(), sent);
}

TEST_F(SerialInstrumentTest, EmptySettingsPathRestoresTheLineSettings)
{
    // All three values differ from the defaults (1, 8 and 1), so restored settings cannot be
    // mistaken for default ones.
    SerialSettings applied = Settings(3, 7, 2);
    applied.Set(S::Reserved10, std::uint16_t{9});
    CSerialInstrument& instrument = Started(applied);
    const std::string path = File("slow.qvh", "5\n");
    instrument.LoadSettings(path);
    // Makes sure there is a change for the empty path to undo.
    ASSERT_EQ(instrument.SettingsGet().Get(S::BaudIndex), 5);

    instrument.LoadSettings("");
    const SerialSettings restored = instrument.SettingsGet();
    EXPECT_EQ(restored.Get(S::BaudIndex), 3);
    EXPECT_EQ(restored.Get(S::DataBits), 7);
    EXPECT_EQ(restored.Get(S::StopBits), 2);
    EXPECT_EQ(restored.Get(S::Reserved10), 9);
    EXPECT_EQ(instrument.GetSettingsFile(), "");
}

TEST_F(SerialInstrumentTest, ExportedBlockIsTheTwentyByteImageOnce)
{
    // The block says COM8; the profile's COM1 wins.
    SerialSettings stored = Settings(0);
    stored.Set(S::ComPort, std::uint16_t{7});
    CSerialInstrument& instrument = Started(stored);
    pty.Write(std::string("S/N=1\r\nT1=20.5\r\n") + Sentinel);
    ASSERT_TRUE(Scans(2));

    // The block already holds an image, so an export that appended to it would show as twice the
    // size.
    Orvik::HAL::Config::CManager block = Block(Image(stored));
    instrument.ExportSettings(block);
    // Stops the test here on a wrong size, since the copy below reads exactly Size bytes.
    ASSERT_EQ(block.parameters.size(), SerialSettings::Size);
    SerialSettings exported;
    std::memcpy(exported.data(), block.parameters.data(), SerialSettings::Size);
    EXPECT_EQ(exported.Get(S::ComPort), 0);
    EXPECT_EQ(exported.Get(S::LastValue), 20.5);
    EXPECT_EQ(exported, instrument.SettingsGet());
}

TEST_F(SerialInstrumentTest, BlockOfAnotherSizeGivesTheDefaultLineSettings)
{
    // One byte short is enough to have the whole block ignored: none of its values 0, 5 and 2 may
    // show up below.
    std::vector<char> shortBlock = Image(Settings(0, 5, 2));
    shortBlock.pop_back();
    Make().Configure(Block(shortBlock));
    ASSERT_TRUE(SignedOn());
    const SerialSettings settings = device->SettingsGet();
    EXPECT_EQ(settings.Get(S::BaudIndex), 1);
    EXPECT_EQ(settings.Get(S::DataBits), 8);
    EXPECT_EQ(settings.Get(S::StopBits), 1);
    const termios state = pty.State();
    EXPECT_EQ(cfgetospeed(&state), static_cast<speed_t>(B4800));
    // A pseudo-terminal reports 8 data bits in any case, so this tells only about the stop bit.
    EXPECT_EQ(state.c_cflag & (CSIZE | CSTOPB), static_cast<tcflag_t>(CS8));
}

} // namespace
