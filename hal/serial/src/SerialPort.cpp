/*
 * Opens a serial device file and passes its bytes to the owner from a separate thread. PortOpen
 * ends any earlier monitor, locks the device and sets the line; MonitorStart then launches
 * _MonitorThread, which polls the port together with a wake-up descriptor and lets _BytesReceive
 * deliver what has arrived. MonitorStop writes to that descriptor and joins the thread, so neither
 * it nor PortOpen may be called from the monitor itself. _PortMutex guards the port descriptor and
 * is released before bytes reach the owner.
 */
#include "HAL/Serial/SerialPort.h"

#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "HAL/HostServices.h"
#include "HAL/Implementation/AnalogInput.h"
#include "HAL/Implementation/DeviceFile.h"
#include "Plintho/Debug.h"
#include "Plintho/Exceptions.h"
#include "Plintho/Thread/Thread.h"
#include "xstl/command.h"

namespace Orvik::HAL::Implementation {

namespace {

/// Bytes taken from the port per wake-up; each is handed over on its own.
constexpr std::size_t ReadChunk = 256;

/// The value `key` maps to in `table`; false when it is not there.
template <class K, class V, std::size_t N> bool Lookup(const std::array<std::pair<K, V>, N>& table, K key, V& value)
{
    // On a miss `value` is left as it was, so callers must test the result before using it.
    for (const auto& [k, v] : table) {
        if (k == key) {
            value = v;
            return true;
        }
    }
    return false;
}

/// The termios speeds of the baud rates a port can take. 0 is not among them:
/// B0 would hang the line up.
constexpr std::array<std::pair<int, speed_t>, 22> Speeds{{
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},       {200, B200},
    {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
}};

constexpr std::array<std::pair<int, tcflag_t>, 4> CharacterSizes{{{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}}};

// With CMSPAR the parity bit is constant: PARODD set makes it mark (1), PARODD clear makes it
// space (0).
constexpr std::array<std::pair<char, tcflag_t>, 5> Parities{{
    {'N', 0},
    {'E', PARENB},
    {'O', PARENB | PARODD},
    {'M', PARENB | PARODD | CMSPAR},
    {'S', PARENB | CMSPAR},
}};

void Debug(const std::string& text)
{
    Plintho::Debug::Output(text);
}

} // namespace

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort()
{
    // Joined before the mutex is taken: the monitor locks it for each read, so waiting for the
    // thread while holding it could deadlock.
    MonitorStop();
    std::lock_guard lock(_PortMutex);
    _Close();
}

std::string CSerialPort::PathGet(int portNumber)
{
    if (portNumber < 1) return std::string();
    return Host::PortPathGet("COM" + std::to_string(portNumber), "/dev/ttyS" + std::to_string(portNumber - 1));
}

bool CSerialPort::PortOpen(AAnalogInput& owner, int portNumber, int baud, char parity, int dataBits, int stopBits,
                           std::uint32_t eventMask)
{
    // Comes first because the monitor reads _Owner, _PortNumber and _EventMask without a lock;
    // they may change only while no monitor runs.
    MonitorStop();
    _Owner = &owner;
    _PortNumber = portNumber;
    _EventMask = eventMask;
    const std::string path = PathGet(portNumber);
    std::lock_guard lock(_PortMutex);
    _Close();
    const std::string port = "COM" + std::to_string(portNumber);
    // Runs with _PortMutex held, and that mutex is not recursive, so the owner's StatusUpdate must
    // not call back into FailureGet.
    const auto refused = [&](const std::string& failure) {
        _Failure = failure;
        owner.StatusUpdate(_Failure + "\r\n");
        return false;
    };
    if (path.empty()) return refused(port + ": no such port.");
    _Failure.clear();
    std::string error;
    const int fd = DeviceFileOpen(path, error);
    if (fd < 0) return refused(port + ": could not open " + path + ": " + error + ".");
    // LOCK_NB refuses a busy port at once instead of waiting. The lock belongs to this one opening
    // of the file, so even a second CSerialPort in the same process is refused until the first has
    // closed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return refused(port + ": could not open " + path + ": in use.");
    }
    // From here _Close owns the descriptor; the failure path above had to close it itself.
    _Fd = fd;
    if (_LineSet(baud, parity, dataBits, stopBits)) {
        // Raise RTS for instruments powered from it; a pseudo-terminal has
        // no modem lines.
        int rts = TIOCM_RTS;
        if (::ioctl(_Fd, TIOCMBIS, &rts) != 0)
            Debug("Serial port " + path + ": RTS not set: " + Plintho::SystemMessage(errno) + "\n");
    }
    ::tcflush(_Fd, TCIOFLUSH);
    return true;
}

std::string CSerialPort::FailureGet() const
{
    std::lock_guard lock(_PortMutex);
    return _Failure;
}

bool CSerialPort::_LineSet(int baud, char parity, int dataBits, int stopBits)
{
    termios state{};
    if (::tcgetattr(_Fd, &state) != 0) {
        _ErrorReport("GetCommState()", errno);
        return false;
    }
    // Raw first, so that a port whose line settings fail still hands over
    // every byte as it comes.
    ::cfmakeraw(&state);
    state.c_cflag &= ~CRTSCTS;
    state.c_cflag |= CLOCAL | CREAD;
    state.c_iflag &= ~(IXON | IXOFF | IXANY);
    // A read is satisfied by a single byte, with no timer between bytes.
    state.c_cc[VMIN] = 1;
    state.c_cc[VTIME] = 0;
    if (::tcsetattr(_Fd, TCSANOW, &state) != 0) {
        _ErrorReport("SetCommState()", errno);
        return false;
    }
    speed_t speed = B0;
    tcflag_t size = 0;
    tcflag_t parityFlags = 0;
    const char parityUpper = parity >= 'a' && parity <= 'z' ? static_cast<char>(parity - 'a' + 'A') : parity;
    // 9600 baud, 8 data bits, 'n' and 1 stop bit pass as B9600, CS8 and no parity flags; 9 data
    // bits end here with EINVAL, leaving the raw mode set above in force.
    if (!Lookup(Speeds, baud, speed) || !Lookup(CharacterSizes, dataBits, size) ||
        !Lookup(Parities, parityUpper, parityFlags) || (stopBits != 1 && stopBits != 2)) {
        _ErrorReport("BuildCommDCB()", EINVAL);
        return false;
    }
    // The old bits must go first: cfmakeraw has set CS8, and on Linux or-ing CS7 into it would
    // still give CS8.
    state.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    state.c_cflag |= size | parityFlags | (stopBits == 2 ? CSTOPB : 0);
    ::cfsetispeed(&state, speed);
    ::cfsetospeed(&state, speed);
    if (::tcsetattr(_Fd, TCSANOW, &state) != 0) {
        _ErrorReport("SetCommState()", errno);
        return false;
    }
    return true;
}

bool CSerialPort::MonitorStart()
{
    if (_Thread && _Thread->ActivityGet()) return true;
    {
        std::lock_guard lock(_PortMutex);
        if (_Fd < 0) return false;
    }
    // A monitor that ended by itself, after a hang-up for instance, still leaves its thread object
    // and wake-up descriptor; both are released here before new ones are made.
    MonitorStop();
    _ShutdownFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (_ShutdownFd < 0) {
        Debug("Serial monitor: no wake-up descriptor: " + Plintho::SystemMessage(errno) + "\n");
        return false;
    }
    // A promise can be fulfilled once, so each monitor needs a fresh one, in place before its
    // thread starts.
    _Waiting = std::promise<void>();
    std::future<void> waiting = _Waiting.get_future();
    try {
        _Thread = std::make_unique<Plintho::Thread::CThread>(
            new xstl::mem_cmd_ref_t<void, CSerialPort>(*this, &CSerialPort::_MonitorThread), true,
            Plintho::Thread::Priority::Normal);
        _Thread->Activate();
    } catch (const std::exception& e) {
        Debug(std::string("Serial monitor not started: ") + e.what() + "\n");
        _Thread.reset();
        ::close(_ShutdownFd);
        _ShutdownFd = -1;
        return false;
    }
    try {
        _Thread->PrioritySet(Plintho::Thread::Priority::Highest);
    } catch (const std::exception& e) {
        // It reads the port at its own level then.
        Debug(std::string("Serial monitor keeps its priority: ") + e.what() + "\n");
    }
    waiting.wait();
    return true;
}

void CSerialPort::MonitorStop()
{
    if (!_Thread) return;
    if (_Thread->ActivityGet()) {
        const std::uint64_t one = 1;
        // The eventfd stays readable until it is read, so a wake-up written before the monitor
        // reaches poll is not lost.
        if (::write(_ShutdownFd, &one, sizeof one) != static_cast<ssize_t>(sizeof one))
            Debug("Serial monitor: wake-up failed: " + Plintho::SystemMessage(errno) + "\n");
    }
    // The descriptor is closed only after the join, since the monitor polls it until its end.
    _Thread->WaitForCompletion();
    _Thread.reset();
    ::close(_ShutdownFd);
    _ShutdownFd = -1;
}

void CSerialPort::_MonitorThread()
{
    _ThreadAlive = true;
    int fd;
    {
        std::lock_guard lock(_PortMutex);
        // The copy lets poll run without the mutex. It stays valid because PortOpen and the
        // destructor join the monitor before they close the port.
        fd = _Fd;
        ::tcflush(fd, TCIOFLUSH);
    }
    // MonitorStart returns now: what arrives from here on is handed over.
    _Waiting.set_value();
    const std::string port = "COM" + std::to_string(_PortNumber);
    Debug("\t*** Starting serial monitor thread on " + port + ".\n");
    // Without RxChar no bytes are read, but poll still reports hang-ups and errors, which need not
    // be requested.
    const short watched = (_EventMask & SerialEvent::RxChar) ? POLLIN : 0;
    std::array<pollfd, 2> waits{{{_ShutdownFd, POLLIN, 0}, {fd, watched, 0}}};
    try {
        for (;;) {
            if (::poll(waits.data(), waits.size(), -1) < 0) {
                if (errno == EINTR) continue;
                _ErrorReport("WaitCommEvent()", errno);
                break;
            }
            // A stop request wins over bytes that arrived at the same time; those stay unread.
            if (waits[0].revents) break;
            const short events = waits[1].revents;
            // Bytes still queued are read before a hang-up ends the monitor.
            Received received = Received::More;
            if (events & POLLIN)
                received = _BytesReceive();
            else if (events & (POLLHUP | POLLERR | POLLNVAL))
                received = Received::HungUp;
            if (received == Received::More) continue;
            _Owner->StatusUpdate(port + (received == Received::HungUp ? ": the other side hung up" : ": read failed") +
                                 "; no more readings.\r\n");
            break;
        }
    } catch (const std::exception& e) {
        // An exception from the owner's line handling ends the monitor here instead of leaving the
        // thread function.
        Debug("Exception in the serial monitor thread on " + port + ":\n\t" + e.what() + "\n");
    } catch (...) {
        Debug("Unknown exception in the serial monitor thread on " + port + ".\n");
    }
    Debug("\t*** Shutting down serial monitor thread on " + port + ".\n");
    _ThreadAlive = false;
}

CSerialPort::Received CSerialPort::_BytesReceive()
{
    std::array<char, ReadChunk> bytes;
    ssize_t count;
    int error;
    for (;;) {
        {
            std::lock_guard lock(_PortMutex);
            count = ::read(_Fd, bytes.data(), bytes.size());
            // Saved at once, before unlocking or a later call can change errno.
            error = errno;
        }
        if (count >= 0 || error != EINTR) break;
    }
    if (count > 0) {
        // Outside the port lock: the owner takes its own device lock.
        for (ssize_t i = 0; i < count; ++i)
            _Owner->_SerialAcquire(bytes[static_cast<std::size_t>(i)]);
        return Received::More;
    }
    if (count == 0 || error == EIO) return Received::HungUp;
    // Nothing to read after all: back to poll.
    if (error == EAGAIN || error == EWOULDBLOCK) return Received::More;
    // Anything else repeats on every wake-up: reported once, and the
    // monitor ends instead of spinning.
    _ErrorReport("ReadFile()", error);
    return Received::Failed;
}

// Takes no lock, because _LineSet calls it with _PortMutex held and the monitor without it.
void CSerialPort::_ErrorReport(const std::string& call, int error) const
{
    const std::string text = "WARNING:  " + call + " Failed with the following error: \n" +
                             Plintho::SystemMessage(error) + "\nPort: " + std::to_string(_PortNumber) + "\n";
    Debug(text);
    Host::MessageShow({text, "Application Error", Host::Buttons::Ok, Host::Icon::Stop, Host::Answer::Ok});
}

// The caller holds _PortMutex. Resetting _Fd to -1 makes a second call do nothing.
void CSerialPort::_Close()
{
    if (_Fd < 0) return;
    ::close(_Fd); // the flock goes with it
    _Fd = -1;
}

} // namespace Orvik::HAL::Implementation
