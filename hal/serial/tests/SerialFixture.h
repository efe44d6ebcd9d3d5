// Pseudo-terminals stand in for serial ports: a test writes into the master
// side what an instrument would send, and the port under test opens the
// slave side by its path, as it opens /dev/ttyS0. The line settings a port
// gives the slave can be read back from the test's own slave descriptor.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "HAL/Config.h"
#include "HAL/RecordingHost.h"
#include "HAL/Serial/SerialInstrument.h"
#include "HAL/Serial/SerialPort.h"
#include "Plintho/Debug.h"
#include "Plintho/Sync/Lock.h"
#include "qvtest/StatusLines.h"

namespace SerialTest {

namespace S = Orvik::HAL::Implementation::Serial;
namespace Host = Orvik::HAL::Host;
using Orvik::HAL::Implementation::CSerialInstrument;
using Orvik::HAL::Implementation::CSerialPort;
using Orvik::HAL::Implementation::SerialSettings;

constexpr auto Patience = std::chrono::seconds(30);

/// Polls `done` every few milliseconds until it holds, 30 s at most.
template <class F> bool WaitUntil(F done)
{
    const auto end = std::chrono::steady_clock::now() + Patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class CPseudoTerminal {
public:
    CPseudoTerminal()
    {
        if (::openpty(&_master, &_slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        char name[128];
        if (::ptsname_r(_master, name, sizeof name) != 0) throw std::runtime_error("ptsname_r");
        _path = name;
    }
    ~CPseudoTerminal()
    {
        HangUp();
        ::close(_slave);
    }
    CPseudoTerminal(const CPseudoTerminal&) = delete;
    CPseudoTerminal& operator=(const CPseudoTerminal&) = delete;

    const std::string& SlavePath() const { return _path; }

    /// What the instrument sends, all of it.
    void Write(std::string_view bytes) const
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(_master, bytes.data(), bytes.size());
            if (n < 0) throw std::runtime_error("write to the pseudo-terminal");
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    /// The line settings of the port (shared by every open of the slave).
    termios State() const
    {
        termios state{};
        if (::tcgetattr(_slave, &state) != 0) throw std::runtime_error("tcgetattr");
        return state;
    }

    /// The instrument goes away: the slave side sees a hang-up.
    void HangUp()
    {
        if (_master >= 0) ::close(_master);
        _master = -1;
    }

private:
    int _master = -1;
    int _slave = -1;
    std::string _path;
};

/// A generic instrument that also keeps every byte its port hands over.
class CByteRecorder : public CSerialInstrument {
public:
    ~CByteRecorder() override { _Stop(); }

    std::string Bytes() const
    {
        std::lock_guard lock(_mutex);
        return _bytes;
    }

protected:
    void _SerialAcquire(char character) override
    {
        {
            std::lock_guard lock(_mutex);
            _bytes.push_back(character);
        }
        CSerialInstrument::_SerialAcquire(character);
    }

private:
    mutable std::mutex _mutex; // guards _bytes
    std::string _bytes;
};

/// Counts "update" passes.
class CPassCount : public xstl::unary_cmd<void, Orvik::HAL::Device::IDevice&> {
public:
    void operator()(Orvik::HAL::Device::IDevice&) override
    {
        std::lock_guard lock(_mutex);
        ++_count;
        _changed.notify_all();
    }
    /// Waits for the pass after the one running now.
    bool WaitNext()
    {
        std::unique_lock lock(_mutex);
        const int after = _count + 1;
        return _changed.wait_for(lock, Patience, [&] { return _count >= after; });
    }

private:
    std::mutex _mutex; // guards _count
    std::condition_variable _changed;
    int _count = 0;
};

/// Line settings as a block stores them.
inline SerialSettings Settings(std::uint16_t baudIndex, std::uint16_t dataBits = 8, std::uint16_t stopBits = 1)
{
    SerialSettings settings;
    settings.Set(S::BaudIndex, baudIndex);
    settings.Set(S::DataBits, dataBits);
    settings.Set(S::StopBits, stopBits);
    return settings;
}

inline std::vector<char> Image(const SerialSettings& settings)
{
    return settings.ImageGet();
}

/// Inputs 1 and 2 at subchannels 0 and 1 of channel 0.
inline Orvik::HAL::Config::CManager Block(const std::vector<char>& parameters)
{
    Orvik::HAL::Config::CManager block(9);
    block.analogInputs[1] = {0, 0, 0.0, 0.0};
    block.analogInputs[2] = {0, 1, 0.0, 0.0};
    block.parameters = parameters;
    return block;
}

/// COM1 is a pseudo-terminal, as the profile names it; the host records
/// what the devices hand it.
class SerialFixture : public ::testing::Test {
protected:
    SerialFixture() : host(std::make_shared<Host::CRecordingHost>()), scope(host)
    {
        host->ProfileTextSet("COM1", pty.SlavePath(), Host::Profile::Ports);
    }

    /// A new device of type D, observed (not configured yet).
    template <class D = CSerialInstrument> D& Make()
    {
        auto made = std::make_unique<D>();
        D& result = *made;
        device = std::move(made);
        device->attach(Orvik::HAL::Device::Aspect::Status, &status);
        device->attach(Orvik::HAL::Device::Aspect::Update, &passes);
        return result;
    }

    template <class M> std::vector<M> Posted() const
    {
        std::vector<M> found;
        for (const auto& message : host->Posted())
            if (const M* m = std::get_if<M>(&message)) found.push_back(*m);
        return found;
    }

    /// Waits until `count` sign-ons have connected and the last one's
    /// monitor listens (the pass that signed on has ended).
    bool SignedOn(std::size_t count = 1)
    {
        return WaitUntil([&] { return Posted<Host::ConnectionMessage>().size() >= count; }) && passes.WaitNext();
    }

    /// Waits until `count` scans have started.
    bool Scans(std::size_t count)
    {
        return WaitUntil([&] { return Posted<Host::ScanStartMessage>().size() >= count; });
    }

    bool BoxShown(const std::string& text) const
    {
        for (const auto& box : host->Boxes())
            if (box.text.find(text) != std::string::npos) return true;
        return false;
    }

    CPseudoTerminal pty;
    Plintho::Debug::Capture debug;
    std::shared_ptr<Host::CRecordingHost> host;
    Host::CHostScope scope;
    qvtest::CStatusLines status;
    CPassCount passes;
    std::unique_ptr<CSerialInstrument> device;
};

} // namespace SerialTest
