// The hardware settings file (.qvh): a short text file with one acquisition
// setting per line and a comment beside it:
//
//   ; Quorvane Hardware Settings
//   <empty line>
//   <baud index>\t; Baud rate -- 0 = 9600 bps, 1 = 4800 bps, ..., 5 = 300 bps
//   <averaging>\t; Averaging -- 1, 2, 4, ... 32768 samples per reading
//   <filter>\t; Filtering -- 0 = 4 Hz, 1 = 40 Hz, 2 = 400 Hz (low freq filter cutoff)
//   <scan rate>\t; Scan Rate -- 10 Hz to 1027 Hz
//   <scan interval>\t; Scan Interval -- Hardware min to Hardware Max (s)
//   <empty line>
//
// Reading: before each value white space is skipped, and while the next
// character is ';' the rest of that line is skipped (a comment line longer
// than 1022 characters ends the reading) and white space again. A value out of
// its range is set to the nearer bound; text that is not a number ends the
// reading, and the values not read keep what they had. The scan interval is
// optional. Numbers are written and read in the C locale whatever the
// program's locale is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <optional>
#include <string>

namespace Orvik::HAL::Implementation {

/// The values a hardware settings file holds.
struct HardwareSettings {
    std::int32_t baudIndex = 0;
    std::int32_t averaging = 8;
    std::int32_t filter = 2;
    float scanRate = 10.0f;
    /// Seconds, read as a 32-bit float and widened; none when the file has no
    /// readable fifth value.
    std::optional<double> scanInterval;

    bool operator==(const HardwareSettings&) const = default;
};

class CHardwareSettingsFile {
public:
    static constexpr char Header[] = "; Quorvane Hardware Settings";
    static constexpr char BaudComment[] = "; Baud rate -- 0 = 9600 bps, 1 = 4800 bps, ..., 5 = 300 bps";
    static constexpr char AveragingComment[] = "; Averaging -- 1, 2, 4, ... 32768 samples per reading";
    static constexpr char FilterComment[] = "; Filtering -- 0 = 4 Hz, 1 = 40 Hz, 2 = 400 Hz (low freq filter cutoff)";
    static constexpr char ScanRateComment[] = "; Scan Rate -- 10 Hz to 1027 Hz";
    static constexpr char ScanIntervalComment[] = "; Scan Interval -- Hardware min to Hardware Max (s)";
    /// Longest comment line that is skipped; a longer one ends the reading.
    static constexpr std::size_t CommentLimit = 1022;

    /// A reader over `in` by the rule above; the stream reads in the C locale.
    explicit CHardwareSettingsFile(std::istream& in);

    /// The next value as an integer, clamped to [low, high]; false (value
    /// untouched) when the reading has ended or the text is not a number.
    bool IntegerRead(std::int32_t& value, std::int32_t low, std::int32_t high);
    /// The next value as a 32-bit float, clamped to [low, high].
    bool FloatRead(float& value, float low, float high);
    /// The next value as a 32-bit float, unlimited.
    bool FloatRead(float& value);

    /// Opens the file at `path` for reading into `file`; false, without
    /// opening anything, when the path names no regular file (a folder would
    /// read as an empty file, a pipe would block the opening thread).
    static bool RegularOpen(const std::string& path, std::ifstream& file);
    /// RegularOpen; when the file cannot be opened, tells the user "Warning,
    /// could not load qvh file." and returns false.
    static bool Open(const std::string& path, std::ifstream& file);
    /// Reads the five values in order into `settings`; returns how many were
    /// read. The scan interval is set when read and cleared otherwise.
    static std::size_t Read(std::istream& in, HardwareSettings& settings);
    /// Writes the file's text; numbers in the stream's default format.
    static void Write(std::ostream& out, const HardwareSettings& settings);
    /// Writes the file at `path` through a temporary file beside it that
    /// replaces the old file only when complete; false on any failure, with
    /// the old file left as it was.
    static bool Save(const std::string& path, const HardwareSettings& settings);

private:
    bool _SkipToValue();
    std::string _Token(bool decimal);

    std::istream& _in;
    bool _ended = false;
};

} // namespace Orvik::HAL::Implementation
