// The alarm settings file (.qva): text lines ending CR LF (LF alone is read
// too), ';' starts a comment, and each line with content is one alarm:
//   id TAB Hi|Low TAB on TAB fire-once TAB threshold BLANK unit TAB action
//   TAB "path" TAB arguments
// on and fire-once are "true" or "false"; the threshold is written in the C
// locale with as many digits as it needs to read back the same (older files
// hold 6 significant digits) and the unit by its short name ("°C", UTF-8;
// the old single-byte degree sign is read too); the action is an unsigned
// 32-bit number; the arguments are the rest of the line. Every value the
// reader takes is written back as read. Fired flags are not stored.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "Alarms/Alarm.h"

namespace Orvik::Quorvane {

/// The next line with content: cut at its first ';', white space removed at
/// both ends, empty lines skipped. False at the end of the stream.
bool ReadContentLine(std::istream& stream, std::string& text);

/// The whole file text of an alarm set, header included.
std::string AlarmFileText(const AlarmSet& alarms);

struct AlarmFileContent {
    /// The records read, in file order (a later record of the same key wins).
    std::vector<std::pair<AlarmKey, Alarm>> alarms;
    /// One message per malformed record, in file order; those records are
    /// dropped and reading goes on with the next one.
    std::vector<std::string> errors;
};

/// Reads the records of a file's text; `path` names the file in messages.
AlarmFileContent AlarmFileParse(std::istream& stream, const std::string& path);

} // namespace Orvik::Quorvane
