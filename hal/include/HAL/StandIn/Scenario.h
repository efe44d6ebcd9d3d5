// What our stand-in vendor libraries share: scenario files (text, C locale,
// '#' starts a comment, one command of blank-separated words a line) and the
// bounded log of the entries called. Header-only: the stand-ins link nothing
// of ours.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace Orvik::HAL::StandIn {

/// A whole word as a number; "nan", "inf" and what lies beyond the type's
/// range are none.
template <class T> bool Number(std::string_view text, T& value)
{
    const auto* end = text.data() + text.size();
    T read{};
    auto [ptr, ec] = std::from_chars(text.data(), end, read);
    if (ec != std::errc() || ptr != end) return false;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(read)) return false;
    }
    value = read;
    return true;
}

/// Runs `command` for every line that holds words; false (with a line on
/// stderr naming `library`) at the first line it refuses, whose predecessors
/// stay applied.
inline bool ScenarioRead(std::istream& in, const std::string& name, const char* library,
                         const std::function<bool(const std::vector<std::string>&)>& command)
{
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty() || command(w)) continue;
        std::fprintf(stderr, "%s stand-in: %s:%d: bad scenario line\n", library, name.c_str(), number);
        return false;
    }
    return true;
}

/// ScenarioRead over a file.
inline bool ScenarioFileRead(const std::string& path, const char* library,
                             const std::function<bool(const std::vector<std::string>&)>& command)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "%s stand-in: cannot read scenario %s\n", library, path.c_str());
        return false;
    }
    return ScenarioRead(in, path, library, command);
}

/// The last `Limit` entries called, oldest first.
class CCallLog {
public:
    static constexpr std::size_t Limit = 1024;

    void Add(std::string entry)
    {
        if (_calls.size() == Limit) _calls.erase(_calls.begin());
        _calls.push_back(std::move(entry));
    }
    void Clear() { _calls.clear(); }
    /// Separated by spaces.
    std::string Text() const
    {
        std::string log;
        for (const auto& call : _calls)
            log += (log.empty() ? "" : " ") + call;
        return log;
    }

private:
    std::vector<std::string> _calls;
};

/// The log's text copied for a C caller: as much as `size` holds, terminated;
/// the full length is returned.
inline int CallLogCopy(const std::string& log, char* text, int size)
{
    if (text && size > 0) {
        const std::size_t n = log.size() < static_cast<std::size_t>(size) - 1 ? log.size() : size - 1;
        log.copy(text, n);
        text[n] = '\0';
    }
    return static_cast<int>(log.size());
}

} // namespace Orvik::HAL::StandIn
