// An input's record in a workspace file, taken from the engine's input: what
// the workspace saves and what qvdemo writes for the demo's inputs.
#pragma once

#include "Workspace/WorkspaceFile.h"

namespace Orvik::IO {
class AIO;
} // namespace Orvik::IO

namespace Orvik::Quorvane::Workspace {

/// The input's id, alias and default units and, for a differential
/// thermocouple, its reference side.
InputRecord InputRecordOf(const IO::AIO& input);

} // namespace Orvik::Quorvane::Workspace
