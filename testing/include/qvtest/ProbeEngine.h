// A device engine for the monitor's tests whose inputs are the test's own
// probes (no configuration document is read, no thread runs).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Shell/Engine.h"
#include "io/AInput.h"
#include "xstl/handle.h"

namespace qvtest {

class CProbeEngine : public Orvik::Quorvane::IEngine {
public:
    using Inputs = std::vector<xstl::handle<Orvik::IO::AInput>>;

    explicit CProbeEngine(Inputs inputs) : _inputs(std::move(inputs)) {}
    void Initialize(const std::string&) override {}
    std::string HardwareDescriptionGet() const override { return {}; }
    void HardwareDescriptionSet(const std::string&) override {}
    std::vector<xstl::handle<Orvik::HAL::Device::IDevice>> ConnectionEnumerate() const override { return {}; }
    void NodeEnumerate(std::vector<xstl::handle<Orvik::IO::AIO>>& points) const override
    {
        points.insert(points.end(), _inputs.begin(), _inputs.end());
    }
    void InputEnumerate(Inputs& inputs) override { inputs.insert(inputs.end(), _inputs.begin(), _inputs.end()); }

private:
    Inputs _inputs;
};

} // namespace qvtest
