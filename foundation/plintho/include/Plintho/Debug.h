// The debug output channel: developer diagnostics (thread start and stop
// lines, failed waits, device traces). Written to stderr only when the
// environment variable QV_DEBUG is set; tests swap in a capturing sink.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Plintho::Debug {

using Sink = std::function<void(std::string_view)>;

/// Writes one piece of text to the current sink (thread-safe).
void Output(std::string_view text);

/// Whether anything is written at all: a sink was set, or QV_DEBUG is. Code
/// that formats a costly line on a busy path asks first.
bool Heard();

/// Replaces the sink; an empty one restores the default. Returns the old one.
Sink SinkSet(Sink sink);

/// Collects everything written while it lives (for tests).
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    /// Everything written so far, concatenated.
    std::string Text() const;
    /// Everything written so far, split at line breaks (without them).
    std::vector<std::string> Lines() const;
    void Clear();

private:
    struct State;
    State* _state;
    Sink _previous;
};

} // namespace Plintho::Debug
