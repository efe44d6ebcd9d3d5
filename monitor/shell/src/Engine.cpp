#include "Shell/Engine.h"

#include <utility>

#include "HAL/Device.h"
#include "config/Manager.h"
#include "io/AIO.h"

namespace Orvik::Quorvane {

namespace {

// The default engine until the acquisition engine is wired in: it reads the
// configuration document (so every file error reaches the user as it will
// later) and takes its hardware description, but builds no devices.
class CDocumentEngine final : public IEngine {
public:
    void Initialize(const std::string& path) override
    {
        const Config::CManager document(path);
        for (const Config::Node::CHardware& hardware : document.hardware)
            _description = hardware.block.text;
    }
    std::string HardwareDescriptionGet() const override { return _description; }
    void HardwareDescriptionSet(const std::string& text) override { _description = text; }
    std::vector<xstl::handle<HAL::Device::IDevice>> ConnectionEnumerate() const override { return {}; }
    void NodeEnumerate(std::vector<xstl::handle<IO::AIO>>&) const override {}

private:
    std::string _description;
};

EngineFactory& Factory()
{
    static EngineFactory factory;
    return factory;
}

} // namespace

EngineFactory EngineFactorySet(EngineFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}

std::unique_ptr<IEngine> EngineCreate()
{
    if (Factory()) return Factory()();
    return std::make_unique<CDocumentEngine>();
}

} // namespace Orvik::Quorvane
