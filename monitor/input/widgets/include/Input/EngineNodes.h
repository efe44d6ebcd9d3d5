// The device engine's points as the input monitor reaches them, through the
// shell's device access (the caller holds one).
#pragma once

#include <vector>

#include "io/AInput.h"
#include "xstl/handle.h"

namespace Orvik::Quorvane::Input {

/// Every point, ascending id.
std::vector<xstl::handle<IO::AIO>> EngineNodes();
/// Every input, ascending id.
std::vector<xstl::handle<IO::AInput>> EngineInputs();
/// The inputs whose IsUserVisible holds, ascending id.
std::vector<xstl::handle<IO::AInput>> EngineVisibleInputs();
/// The point of an id; invalid_argument "ID" for an id the engine lacks.
xstl::handle<IO::AIO> EngineNode(unsigned short id);
/// The input of an id; invalid_argument "ID" for an id the engine lacks.
xstl::handle<IO::AInput> EngineInput(unsigned short id);

} // namespace Orvik::Quorvane::Input
