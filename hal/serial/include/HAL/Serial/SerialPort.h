// CSerialPort: one serial port (a termios device) and its monitor thread,
// which hands every received byte, one at a time and in order, to the device
// that owns the port (its _SerialAcquire slot). The serial instruments only
// listen: nothing is ever written to the port.
//
// COM port numbers (1-based) map to device files: the profile value "COM<n>"
// of section "Ports" when there is one ("/dev/ttyUSB0" for a USB adapter),
// else "/dev/ttyS<n-1>"; read at every open. Only a character device is
// opened, without becoming the controlling terminal and without waiting for
// carrier; it is taken exclusively (flock), and put in raw mode with the
// receiver on, modem lines ignored and no flow control.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>

namespace Plintho::Thread {
class CThread;
}

namespace Orvik::HAL::Implementation {

class AAnalogInput;

/// Port events a monitor can be asked to watch.
namespace SerialEvent {
inline constexpr std::uint32_t RxChar = 0x0001; ///< a byte arrived
inline constexpr std::uint32_t Cts = 0x0008;    ///< clear-to-send changed (not watched on this platform)
} // namespace SerialEvent

class CSerialPort {
public:
    /// Nothing is opened.
    CSerialPort();
    /// Ends and joins the monitor thread, then closes the port.
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    /// Ends a running monitor, closes a port that is open, then opens COM
    /// `portNumber` for `owner`. False, with the reason on the owner's
    /// "status" and no box, when the device file cannot be opened, is no
    /// character device or another holder has the port. Line settings
    /// the device cannot take are reported in an "Application Error" box
    /// naming the failed step; the port then stays open and the result is
    /// true. Call it without the owner's device lock: a running monitor may
    /// be waiting for that lock.
    bool PortOpen(AAnalogInput& owner, int portNumber, int baud, char parity, int dataBits, int stopBits,
                  std::uint32_t eventMask);
    /// Why the last PortOpen returned false, as the status line says it
    /// ("COM1: could not open PATH: REASON."); empty after one that worked.
    std::string FailureGet() const;
    /// Starts the monitor thread at the highest priority the system allows
    /// and returns once it has cleared the port and waits for bytes; false
    /// when no port is open or no thread can be made.
    bool MonitorStart();
    /// Ends the monitor thread and waits for it; the port stays open. Not
    /// with the owner's device lock held.
    void MonitorStop();
    /// True while the monitor thread runs its loop.
    bool ThreadAliveGet() const { return _ThreadAlive.load(); }

    /// The device file of a COM port number (1-based), from the profile as
    /// it is now; empty for a number below 1.
    static std::string PathGet(int portNumber);

private:
    enum class Received { More, HungUp, Failed };

    void _MonitorThread();
    /// Hands what the port holds to the owner, byte by byte; HungUp when the
    /// other side has hung up, Failed (reported) when the port cannot be read.
    Received _BytesReceive();
    /// The failed step and the system's text for `error` in a message box.
    void _ErrorReport(const std::string& call, int error) const;
    /// Line settings; false (reported) at the first step that fails.
    bool _LineSet(int baud, char parity, int dataBits, int stopBits);
    void _Close();

    // Started by MonitorStart, ended and joined by MonitorStop (and the
    // destructor and PortOpen through it).
    std::unique_ptr<Plintho::Thread::CThread> _Thread;
    std::atomic<bool> _ThreadAlive{false};
    /// Wakes the monitor to end it (an eventfd); open while a monitor exists.
    int _ShutdownFd = -1;
    /// Set by the monitor once it has cleared the port and waits.
    std::promise<void> _Waiting;
    /// Guards every call on _Fd, _Fd itself and _Failure; never held while a
    /// byte is handed to the owner.
    mutable std::mutex _PortMutex;
    int _Fd = -1;
    std::string _Failure;
    // Set by PortOpen before a monitor starts; read by the monitor.
    AAnalogInput* _Owner = nullptr;
    int _PortNumber = 0;
    std::uint32_t _EventMask = 0;
};

} // namespace Orvik::HAL::Implementation
