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
#include "qvtest/Passes.h"
#include "qvtest/StandIn.h"
#include "qvtest/StatusLines.h"

namespace Model201Test {

namespace A = Orvik::HAL::Implementation::AD201;
using Orvik::HAL::Implementation::AD201Settings;
using Orvik::HAL::Implementation::CConverter201;

using qvtest::Patience;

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

using qvtest::CPasses;
using qvtest::CStatusLines;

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
