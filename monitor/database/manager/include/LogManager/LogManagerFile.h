// The log manager's file (.qvl) after the frame placement every document
// begins with. Integers little-endian, no padding:
//
//   configuration path    counted text: length in 1, 3 or 7 bytes, then bytes
//   log count N           i32
//   N log records:
//     database path        text line ending in CR LF (read to LF; a CR before
//     description          it is dropped)
//     active               i32, any non-zero value: running
//     aliases unchanged    i32
//     start, stop          CTime, 32 bytes each
//     interval             CRelativeTime, 20 bytes \ the database's own; for
//     bath flag            u8                      / information only
//     delayed start set    i32 (only 1 means set), delayed start CTime
//     delayed stop set     i32 (only 1 means set), delayed stop CTime
//     channel count M      i32, then M ids, i16 each
//   default interval      CRelativeTime, 20 bytes
//   width count K         i32, then K widths, i32 each; both may be missing
//
// A record is 173 bytes, its two texts and 2 M.
//
// Reading takes the whole body before anything is built from it: every count
// is checked against the bytes left, and damage is an io_error naming what
// is wrong.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "LogManager/LogSchedule.h"
#include "Plintho/System/Time/CRelativeTime.h"
#include "Plintho/System/Time/CTime.h"

namespace Orvik::Quorvane::Database {

/// One log as the file keeps it.
struct LogRecord {
    using CTime = Plintho::System::Time::CTime;
    using CRelativeTime = Plintho::System::Time::CRelativeTime;

    std::string path;
    std::string description;
    bool active = false;
    bool aliasesUnchanged = true;
    CTime start;
    CTime stop;
    CRelativeTime interval;
    std::uint8_t bath = 0;
    LogSchedule schedule;
    std::vector<std::uint16_t> ids;

    bool operator==(const LogRecord&) const = default;
};

/// Everything after the placement.
struct LogManagerContent {
    std::string configurationPath;
    std::vector<LogRecord> logs;
    Plintho::System::Time::CRelativeTime defaultInterval{0, 0, 1};
    std::vector<std::int32_t> widths;

    bool operator==(const LogManagerContent&) const = default;
};

class CLogManagerFile {
public:
    /// The fixed part of a record, without its texts and ids.
    static constexpr std::uint64_t RecordFixedSize = 173;

    static void Write(std::ostream& stream, const LogManagerContent& content);
    /// The configuration path, read first so that a file of another
    /// configuration is refused before the rest is looked at.
    static std::string PathRead(std::istream& stream);
    /// The rest of the file, into `content` (its path is left alone).
    static void BodyRead(std::istream& stream, LogManagerContent& content);
};

} // namespace Orvik::Quorvane::Database
