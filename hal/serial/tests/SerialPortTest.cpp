// The serial port on pseudo-terminals: bytes handed over one by one and in
// order, exclusive opens, line settings (and the warning for those the device
// cannot take), and a hang-up of the other side ending the monitor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "SerialFixture.h"

namespace {

using namespace SerialTest;
using Orvik::HAL::Implementation::SerialEvent::RxChar;

class SerialPortTest : public SerialFixture {
protected:
    /// COM1 opened for `owner` at 9600 baud, 8N1, and monitored.
    void Monitor(CSerialPort& port, CByteRecorder& owner)
    {
        ASSERT_TRUE(port.PortOpen(owner, 1, 9600, 'N', 8, 1, RxChar));
        ASSERT_TRUE(port.MonitorStart());
        EXPECT_TRUE(port.ThreadAliveGet());
    }

    CByteRecorder owner;
};

TEST_F(SerialPortTest, BurstIsHandedOverInOrderAndUntranslated)
{
    // Every byte value, line ends and NUL included, sixteen times over.
    std::string burst;
    for (int round = 0; round < 16; ++round)
        for (int value = 0; value < 256; ++value)
            burst.push_back(static_cast<char>(value));
    CSerialPort port;
    Monitor(port, owner);
    pty.Write(burst);
    ASSERT_TRUE(WaitUntil([&] { return owner.Bytes().size() >= burst.size(); })) << owner.Bytes().size();
    EXPECT_EQ(owner.Bytes(), burst);
    EXPECT_TRUE(host->Boxes().empty());
}

TEST_F(SerialPortTest, BusyOrMissingPortIsRefusedWithoutBox)
{
    std::optional<CSerialPort> holder(std::in_place);
    ASSERT_TRUE(holder->PortOpen(owner, 1, 9600, 'N', 8, 1, RxChar));
    host->ProfileTextSet("COM2", "/nonexistent/ttyQV", Host::Profile::Ports);
    struct Case {
        const char* name;
        int port;
        std::string failure; // as the status line and the owner's box give it
    };
    const Case cases[] = {
        {"held by another port", 1, "COM1: could not open " + pty.SlavePath() + ": in use."},
        {"no such device", 2, "COM2: could not open /nonexistent/ttyQV: No such file or directory."},
        {"no port number", 0, "COM0: no such port."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSerialPort port;
        EXPECT_FALSE(port.PortOpen(owner, c.port, 9600, 'N', 8, 1, RxChar));
        EXPECT_FALSE(port.MonitorStart());
        EXPECT_EQ(port.FailureGet(), c.failure);
    }
    EXPECT_TRUE(host->Boxes().empty());

    // Once the holder lets go, the port can be had.
    holder.reset();
    CSerialPort port;
    EXPECT_TRUE(port.PortOpen(owner, 1, 9600, 'N', 8, 1, RxChar));
}

// A pseudo-terminal keeps speed and stop bits but always reports 8 data bits
// without parity, so those two are not seen here.
TEST_F(SerialPortTest, LineSettingsReachTheDevice)
{
    struct Case {
        int baud;
        char parity;
        int dataBits;
        int stopBits;
        speed_t speed;
        bool twoStopBits;
    };
    const Case cases[] = {
        {9600, 'N', 8, 1, B9600, false},
        {300, 'N', 7, 2, B300, true},
        {150, 'E', 5, 1, B150, false},
        {115200, 'O', 6, 2, B115200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        CSerialPort port;
        ASSERT_TRUE(port.PortOpen(owner, 1, c.baud, c.parity, c.dataBits, c.stopBits, RxChar));
        const termios state = pty.State();
        EXPECT_EQ(cfgetispeed(&state), c.speed);
        EXPECT_EQ(cfgetospeed(&state), c.speed);
        EXPECT_EQ((state.c_cflag & CSTOPB) != 0, c.twoStopBits);
        EXPECT_EQ(state.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(state.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(state.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ(state.c_lflag & (ICANON | ECHO | ISIG), 0u);
    }
    EXPECT_TRUE(host->Boxes().empty());
}

TEST_F(SerialPortTest, SettingsTheDeviceCannotTakeWarnAndThePortStaysOpen)
{
    struct Case {
        const char* name;
        int baud;
        char parity;
        int dataBits;
        int stopBits;
    };
    const Case cases[] = {
        {"a baud rate without speed", 12345, 'N', 8, 1},
        {"no baud rate", 0, 'N', 8, 1},
        {"nine data bits", 9600, 'N', 9, 1},
        {"no data bits", 9600, 'N', 0, 1},
        {"no stop bits", 9600, 'N', 8, 0},
        {"three stop bits", 9600, 'N', 8, 3},
        {"unknown parity", 9600, 'X', 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->Clear();
        CByteRecorder listener;
        CSerialPort port;
        ASSERT_TRUE(port.PortOpen(listener, 1, c.baud, c.parity, c.dataBits, c.stopBits, RxChar));
        const auto boxes = host->Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Application Error");
        EXPECT_EQ(boxes[0].icon, Host::Icon::Stop);
        EXPECT_EQ(boxes[0].text,
                  "WARNING:  BuildCommDCB() Failed with the following error: \nInvalid argument\nPort: 1\n");
        // Still open: it holds the device and reads from it.
        CSerialPort other;
        EXPECT_FALSE(other.PortOpen(listener, 1, 9600, 'N', 8, 1, RxChar));
        ASSERT_TRUE(port.MonitorStart());
        pty.Write("ok");
        EXPECT_TRUE(WaitUntil([&] { return listener.Bytes() == "ok"; })) << listener.Bytes();
    }
}

TEST_F(SerialPortTest, HangUpEndsTheMonitorWithAStatusLine)
{
    owner.attach(Orvik::HAL::Device::Aspect::Status, &status);
    CSerialPort port;
    Monitor(port, owner);
    pty.Write("x");
    ASSERT_TRUE(WaitUntil([&] { return owner.Bytes() == "x"; }));
    pty.HangUp();
    ASSERT_TRUE(status.WaitFor("COM1: the other side hung up; no more readings."));
    EXPECT_TRUE(WaitUntil([&] { return !port.ThreadAliveGet(); }));
    EXPECT_EQ(status.Count("hung up"), 1u);
    // The ended monitor is joined without a wake-up.
    port.MonitorStop();
    EXPECT_TRUE(host->Boxes().empty());
    owner.detach(Orvik::HAL::Device::Aspect::Status, &status);
}

// Anything but a character device is refused at once with a status line,
// before it could leave the port waiting for bytes that never come (a FIFO)
// or reading a file as if an instrument sent it.
TEST_F(SerialPortTest, PathThatIsNoCharacterDeviceCannotBeOpened)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qv-serial-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string fifo = (folder / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = (folder / "file").string();
    std::ofstream(file) << "S/N=1\r\nT1=20.5\r\n";
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {fifo, "not a character device"},
        {file, "not a character device"},
        {folder.string(), "not a character device"},
        {(folder / "missing").string(), "No such file or directory"},
    };
    owner.attach(Orvik::HAL::Device::Aspect::Status, &status);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        host->ProfileTextSet("COM2", c.path, Host::Profile::Ports);
        CSerialPort port;
        EXPECT_FALSE(port.PortOpen(owner, 2, 9600, 'N', 8, 1, RxChar));
        EXPECT_FALSE(port.MonitorStart());
        EXPECT_EQ(status.Count("COM2: could not open " + c.path + ": " + c.reason + ".\r\n"), 1u);
        EXPECT_EQ(port.FailureGet(), "COM2: could not open " + c.path + ": " + c.reason + ".");
    }
    EXPECT_TRUE(host->Boxes().empty());
    owner.detach(Orvik::HAL::Device::Aspect::Status, &status);
    std::filesystem::remove_all(folder);
}

TEST(SerialPortPaths, ComPortsMapToDeviceFilesOrTheProfile)
{
    auto host = std::make_shared<Host::CRecordingHost>();
    Host::CHostScope scope(host);
    EXPECT_EQ(CSerialPort::PathGet(5), "/dev/ttyS4");
    EXPECT_EQ(CSerialPort::PathGet(12), "/dev/ttyS11");
    EXPECT_EQ(CSerialPort::PathGet(0), "");
    EXPECT_EQ(CSerialPort::PathGet(-3), "");
    // Read at every open: a USB adapter named in section "Ports".
    host->ProfileTextSet("COM12", "/dev/ttyUSB0", Host::Profile::Ports);
    host->ProfileTextSet("COM3", "", Host::Profile::Ports);
    EXPECT_EQ(CSerialPort::PathGet(12), "/dev/ttyUSB0");
    EXPECT_EQ(CSerialPort::PathGet(11), "/dev/ttyS10");
    EXPECT_EQ(CSerialPort::PathGet(3), "/dev/ttyS2") << "an empty value names no file";
}

} // namespace
