// The calibration file (.cal): the user calibration (slope and offset of the
// first segment) of every user-visible input, as CR LF text:
//
//   ;Quorvane Monitor Calibration File
//   ;ID# (tab) Slope (tab) Offset (tab)
//   ;Values are slopes and offsets in Kelvin.      (temperature units only)
//   ;Created on 14:05:09 - March 07, 2025
//   ;
//   ;Do not edit below this line.
//   <empty line>
//   <count of data lines>
//   <id> TAB <slope %f> TAB <offset %f> TAB ;<comment>      (count times)
//
// Numbers are written and read in the C locale. The reader takes whole
// lines: blanks and blank lines anywhere, ';' lines before the count are
// comments, lines past the count are ignored, a later line of one id wins.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/Calibration.h"

namespace Orvik::Quorvane::Calibration {

/// A data line: an input's id, its user calibration and the line's comment
/// (the text after ';', without line end).
struct CLine {
    unsigned short id = 0;
    IO::CCalibration calibration;
    std::string comment;
};

/// The comments of the calibration file last read or written, by input id.
/// A read replaces them all; ids below the highest one read that had no
/// line of their own hold ";". A write keeps each written comment; ids
/// passed on the way hold an empty comment.
class CCommentStore {
public:
    /// The comment kept for the id; nullopt when there is none.
    std::optional<std::string> Get(unsigned short id) const;
    void Set(unsigned short id, const std::string& comment);
    /// Replaces every comment by those of a file's lines.
    void Replace(const std::vector<CLine>& lines);

private:
    std::vector<std::string> _comments;
};

/// The process's comment store (tests make their own).
CCommentStore& CommentStoreGet();

/// The calibration of a line: offset + slope x reading.
IO::CCalibration LineCalibration(double offset, double slope);

/// Reads a file's text; io_error "<path>: line <n>: <what>" for a line that
/// does not parse or a file shorter than its count.
std::vector<CLine> CalibrationFileParse(std::string_view text, const std::string& path);
/// Reads the file; io_error "<path>: cannot be opened" or as above.
std::vector<CLine> CalibrationFileLoad(const std::string& path);

/// The file's text; the "Kelvin" line only when `kelvin`. A line's slope and
/// offset are the first segment's coefficients 1 and 0 (a missing one 0);
/// a calibration without segment is written as slope 1, offset 0.
std::string CalibrationFileText(const std::vector<CLine>& lines, bool kelvin, const std::string& stamp);

/// Gives the local time to stamp a file with.
using Clock = std::function<std::tm()>;
std::tm LocalTimeNow();
/// "14:05:09 - March 07, 2025", English month names.
std::string TimeStamp(const std::tm& time);

/// A number as a stream writes it by default (general, six digits), in the
/// C locale.
std::string NumberText(double value);

} // namespace Orvik::Quorvane::Calibration
