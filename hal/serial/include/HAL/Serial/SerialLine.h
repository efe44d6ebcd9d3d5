// Text lines of the serial instruments, without port, device or thread.
//
// Bytes become lines by this rule: a line feed empties the line; a carriage
// return ends a line that holds something (the line feed after it empties
// it); every other byte, and a carriage return on an empty line, is added.
// A line longer than LineLimit is dropped, and so is everything up to the
// next line feed.
//
// Generic instrument: "key=value" ("S/N=123" starts a scan, "T1=20.5" is a
// value, "T2=O/R" over range). Tarvelo instrument: "a,b". Numbers are read as
// atof reads them, but always in the C locale; what reads as no finite number
// ("nan", "inf", beyond the double's range) is no reading.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Orvik::HAL::Implementation {

namespace SerialLine {

/// Longest line kept.
inline constexpr std::size_t LineLimit = 1024;
/// The key of the line that starts a scan; matched exactly (not trimmed).
inline constexpr std::string_view ScanKey = "S/N";
/// A value text holding this is over range.
inline constexpr std::string_view OverRangeMark = "O/R";
/// The value stored for an over-range reading.
inline constexpr double OverRange = -5000.0;

/// The number at the start of `text` as atof reads it: leading white space
/// skipped, an optional sign, decimal or hexadecimal digits with fraction and
/// exponent, "inf" or "nan"; what follows is ignored. 0 for no number; beyond
/// the double's range infinity (or 0 for a value too small).
double NumberRead(std::string_view text);

/// A generic line split at its first '=': the key before it and the value
/// text after it; without '=' the key is empty and the value is the line.
struct KeyValue {
    std::string_view key;
    std::string_view value;
};
KeyValue KeyValueSplit(std::string_view line);

/// The reading of a generic value text: OverRange when it holds "O/R", else
/// NumberRead; none when that is no finite number.
std::optional<double> ValueRead(std::string_view text);

/// The two readings of a Tarvelo line "a,b": a before the first ',', b after
/// it (0 when there is no ','); none where the number is not finite.
struct Pair {
    std::optional<double> a = 0.0;
    std::optional<double> b = 0.0;
};
Pair PairRead(std::string_view line);

} // namespace SerialLine

/// Assembles received bytes into lines by the rule above.
class CLineAssembler {
public:
    enum class Event {
        None,    ///< the byte was taken (or ignored)
        Line,    ///< a carriage return ended the line: Text() holds it
        Dropped, ///< the line outgrew LineLimit and was dropped
    };

    Event Feed(char byte);
    /// The characters since the last line feed.
    const std::string& Text() const { return _line; }
    /// Forgets the line (and a drop in progress).
    void Clear();

private:
    std::string _line;
    /// A line was dropped: bytes are ignored up to the next line feed.
    bool _dropping = false;
};

} // namespace Orvik::HAL::Implementation
