// A model 201 device on the stand-in under test: a recording host, the debug
// output captured, "status" lines and "update" passes observed, and helpers
// that build configuration blocks.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "HAL/Config.h"
#include "HAL/Model201/Converter201.h"
#include "HAL/RecordingHost.h"
#include "Plintho/Debug.h"
#include "qvtest/StandIn.h"
#include "qvtest/StatusLines.h"

namespace Model201Test {

namespace A = Orvik::HAL::Implementation::AD201;
using Orvik::HAL::Implementation::AD201Settings;
using Orvik::HAL::Implementation::CConverter201;

constexpr auto Patience = std::chrono::seconds(30);

using qvtest::FastSettings;

using qvtest::Image;

/// A block listing the positions as analog inputs with keys 1, 2, ...
inline Orvik::HAL::Config::CManager Block(std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> positions,
                                          const AD201Settings& settings = FastSettings())
{
    Orvik::HAL::Config::CManager block(7);
    std::uint16_t key = 1;
    for (const auto& [channel, subchannel] : positions)
        block.analogInputs[key++] = {channel, subchannel, 0.0, 0.0};
    block.parameters = Image(settings);
    return block;
}

using qvtest::CStatusLines;

/// Counts "update" passes and runs an optional action in each (on the
/// acquisition thread, after the pass, without the device lock).
class CPasses : public xstl::unary_cmd<void, Orvik::HAL::Device::IDevice&> {
public:
    void operator()(Orvik::HAL::Device::IDevice& device) override
    {
        std::function<void(int, Orvik::HAL::Device::IDevice&)> action;
        int pass;
        {
            std::lock_guard lock(_mutex);
            pass = ++_count;
            action = _action;
        }
        if (action) action(pass, device);
        _changed.notify_all();
    }
    void ActionSet(std::function<void(int, Orvik::HAL::Device::IDevice&)> action)
    {
        std::lock_guard lock(_mutex);
        _action = std::move(action);
    }
    int Count() const
    {
        std::lock_guard lock(_mutex);
        return _count;
    }
    /// Counts from 0 again (for the next device).
    void Reset()
    {
        std::lock_guard lock(_mutex);
        _count = 0;
        _action = nullptr;
    }
    bool WaitFor(int count) const
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, Patience, [&] { return _count >= count; });
    }

private:
    mutable std::mutex _mutex; // guards _count and _action
    mutable std::condition_variable _changed;
    int _count = 0;
    std::function<void(int, Orvik::HAL::Device::IDevice&)> _action;
};

class ConverterFixture : public ::testing::Test {
protected:
    ConverterFixture() : host(std::make_shared<Orvik::HAL::Host::CRecordingHost>()), scope(host) {}

    /// A new device, observed (not configured yet).
    CConverter201& Make(bool simulation)
    {
        device = std::make_unique<CConverter201>(simulation);
        device->RandomSeed(201);
        device->attach(Orvik::HAL::Device::Aspect::Status, &status);
        device->attach(Orvik::HAL::Device::Aspect::Update, &passes);
        return *device;
    }

    /// Stops the device (the acquisition thread ends) and destroys it.
    void Destroy() { device.reset(); }

    template <class M> std::vector<M> Posted() const
    {
        std::vector<M> found;
        for (const auto& message : host->Posted())
            if (const M* m = std::get_if<M>(&message)) found.push_back(*m);
        return found;
    }

    qvtest::CStandIn lib;
    Plintho::Debug::Capture debug;
    std::shared_ptr<Orvik::HAL::Host::CRecordingHost> host;
    Orvik::HAL::Host::CHostScope scope;
    CStatusLines status;
    CPasses passes;
    std::unique_ptr<CConverter201> device;
};

} // namespace Model201Test
