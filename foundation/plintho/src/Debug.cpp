/*
 * Sends debug text to one process-wide sink or, when none is set, to stderr if QV_DEBUG is in the
 * environment. Output and SinkSet share one mutex, held while the sink runs, so a sink must not
 * call either. A Capture swaps in a sink that collects the text and puts the previous one back
 * when destroyed.
 */
#include "Plintho/Debug.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace Plintho::Debug {

namespace {

bool Enabled()
{
    // Looked up once, at the first call; later changes to the environment have no effect.
    static const bool enabled = std::getenv("QV_DEBUG") != nullptr;
    return enabled;
}

void DefaultSink(std::string_view text)
{
    if (Enabled()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

// Guards the sink; held while it writes, so lines from threads never interleave.
std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

Sink& CurrentSink()
{
    static Sink sink;
    return sink;
}

// Whether CurrentSink() is set, for Heard() to read without the mutex.
std::atomic<bool>& SinkSet_()
{
    static std::atomic<bool> set{false};
    return set;
}

} // namespace

void Output(std::string_view text)
{
    std::lock_guard lock(SinkMutex());
    if (CurrentSink())
        CurrentSink()(text);
    else
        DefaultSink(text);
}

Sink SinkSet(Sink sink)
{
    std::lock_guard lock(SinkMutex());
    SinkSet_() = static_cast<bool>(sink);
    return std::exchange(CurrentSink(), std::move(sink));
}

bool Heard()
{
    return SinkSet_() || Enabled();
}

struct Capture::State {
    std::string text; // guarded by SinkMutex(): only the sink writes it
};

Capture::Capture() : _state(new State)
{
    State* state = _state;
    _previous = SinkSet([state](std::string_view text) { state->text.append(text); });
}

Capture::~Capture()
{
    // Swapping first waits for a running write to finish before the state is deleted. Captures
    // must end in reverse order of creation, or one puts back a sink whose state is gone.
    SinkSet(std::move(_previous));
    delete _state;
}

std::string Capture::Text() const
{
    std::lock_guard lock(SinkMutex());
    return _state->text;
}

std::vector<std::string> Capture::Lines() const
{
    std::vector<std::string> lines;
    std::string text = Text();
    std::size_t start = 0;
    // A final newline adds no empty line: "a\r\n\nb\n" gives "a", "" and "b".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void Capture::Clear()
{
    std::lock_guard lock(SinkMutex());
    _state->text.clear();
}

} // namespace Plintho::Debug
