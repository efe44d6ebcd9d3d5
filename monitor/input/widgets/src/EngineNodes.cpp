/*
 * Answers questions about the device engine's points and inputs by copying its current list of
 * handles on every call. The lists are empty without an engine, so a lookup by id then throws just
 * as for an unknown id.
 */
#include "Input/EngineNodes.h"

#include <stdexcept>

#include "Input/Points.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Engine.h"

namespace Orvik::Quorvane::Input {

std::vector<xstl::handle<IO::AIO>> EngineNodes()
{
    std::vector<xstl::handle<IO::AIO>> points;
    if (IEngine* engine = CDeviceAccess::EngineGet()) engine->NodeEnumerate(points);
    return points;
}

std::vector<xstl::handle<IO::AInput>> EngineInputs()
{
    std::vector<xstl::handle<IO::AInput>> inputs;
    if (IEngine* engine = CDeviceAccess::EngineGet()) engine->InputEnumerate(inputs);
    return inputs;
}

std::vector<xstl::handle<IO::AInput>> EngineVisibleInputs()
{
    std::vector<xstl::handle<IO::AInput>> visible;
    for (const auto& input : EngineInputs())
        if (input->IsUserVisible()) visible.push_back(input);
    return visible;
}

xstl::handle<IO::AIO> EngineNode(unsigned short id)
{
    // A linear search over a fresh list; the first match wins. Callers must expect
    // invalid_argument, since no null handle is returned.
    for (const auto& point : EngineNodes())
        if (IdOf(*point) == id) return point;
    throw std::invalid_argument("ID");
}

xstl::handle<IO::AInput> EngineInput(unsigned short id)
{
    for (const auto& input : EngineInputs())
        if (IdOf(*input) == id) return input;
    throw std::invalid_argument("ID");
}

} // namespace Orvik::Quorvane::Input
