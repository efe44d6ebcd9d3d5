// Developer lines of the log database code (statements, column lists,
// warnings). The library has no output of its own: each program routes them
// where its diagnostics go; without a hook they are dropped.
#pragma once

#include <functional>
#include <string_view>

namespace Orvik::Quorvane::Database {

using DebugHook = std::function<void(std::string_view)>;

/// Replaces the hook (an empty one drops the lines); returns the old one.
DebugHook DebugHookSet(DebugHook hook);

/// Hands one piece of text to the hook (thread-safe; lines never interleave).
void DebugWrite(std::string_view text);

} // namespace Orvik::Quorvane::Database
