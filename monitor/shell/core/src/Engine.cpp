/*
 * Supplies the process's engines: a registered factory makes them if there is one, otherwise
 * EngineCreate builds the default, which forwards to an acquisition engine it holds by value.
 */
#include "Shell/Engine.h"

#include <utility>

#include "HAL/Device.h"
#include "device/Hybrid.h"
#include "io/AIO.h"
#include "io/AInput.h"

namespace Orvik::Quorvane {

namespace {

// The process's acquisition engine.
class CHybridEngine final : public IEngine {
public:
    void Initialize(const std::string& path) override { _hybrid.Initialize(path); }
    std::string HardwareDescriptionGet() const override { return _hybrid.HardwareTextGet(); }
    void HardwareDescriptionSet(const std::string& text) override { _hybrid.HardwareTextSet(text); }
    std::vector<xstl::handle<HAL::Device::IDevice>> ConnectionEnumerate() const override
    {
        return _hybrid.ConnectionEnumerate();
    }
    void NodeEnumerate(std::vector<xstl::handle<IO::AIO>>& points) const override { _hybrid.NodeEnumerate(points); }
    // Points into this object, so it is valid only as long as the engine lives.
    Device::CHybrid* HybridGet() override { return &_hybrid; }

private:
    Device::CHybrid _hybrid;
};

// A function-local static is built on first use, so a factory can be registered even during static
// initialisation.
EngineFactory& Factory()
{
    static EngineFactory factory;
    return factory;
}

} // namespace

void IEngine::InputEnumerate(std::vector<xstl::handle<IO::AInput>>& inputs)
{
    // The qualified call selects the enumeration of inputs alone. Without an acquisition engine
    // the list stays unchanged.
    if (Device::CHybrid* hybrid = HybridGet()) hybrid->Device::CInput::NodeEnumerate(inputs);
}

EngineFactory EngineFactorySet(EngineFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}

std::unique_ptr<IEngine> EngineCreate()
{
    if (Factory()) return Factory()();
    return std::make_unique<CHybridEngine>();
}

} // namespace Orvik::Quorvane
