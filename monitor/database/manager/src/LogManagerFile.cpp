/*
 * Writes and reads the log manager's data as one fixed sequence of fields. Write puts them out in
 * the order in which PathRead and then BodyRead take them, so a change on one side needs the same
 * change on the other, and a new field size also changes RecordFixedSize. PathRead has to run
 * first, since it leaves the stream at the log count, where BodyRead starts. The small readers
 * turn a short read into an io_error that names the field; the widths at the end are exempt,
 * because they may be missing.
 */
#include "LogManager/LogManagerFile.h"

#include <array>
#include <limits>

#include "stream/Binary.h"
#include "stream/CStringForm.h"
#include "stream/Limits.h"
#include "stream/QuietGuard.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane::Database {

namespace {

using Plintho::System::Time::CRelativeTime;
using Plintho::System::Time::CTime;

// The smallest record: both texts empty and written with LF alone, no ids.
constexpr std::uint64_t SmallestRecord = CLogManagerFile::RecordFixedSize - 2;

[[noreturn]] void Damaged(const std::string& what)
{
    throw xstl::io_error("the log manager file is damaged: " + what);
}

// T must have the width that Write stores: the log count goes out as int32 and comes back as
// uint32, four bytes either way. The stream is tested after the read, so a value cut short is not
// returned.
template <class T> T Read(std::istream& stream, const char* what)
{
    T value{};
    Orvik::Stream::ReadBinary(stream, value);
    if (!stream) Damaged(std::string("it ends in ") + what);
    return value;
}

// Works for both time types, as each gives the size of its own byte image. The object is filled
// only after the whole image has arrived.
template <class Time> Time TimeRead(std::istream& stream, const char* what)
{
    std::array<std::uint8_t, Time::ImageSize> image{};
    stream.read(reinterpret_cast<char*>(image.data()), image.size());
    if (!stream) Damaged(std::string("it ends in ") + what);
    Time time;
    time.ImageSet(image);
    return time;
}

template <class Time> void TimeWrite(std::ostream& stream, const Time& time)
{
    const auto image = time.ImageGet();
    stream.write(reinterpret_cast<const char*>(image.data()), image.size());
}

std::string LineRead(std::istream& stream, const char* what)
{
    std::string line;
    std::getline(stream, line, '\n');
    // getline sets eof when the data ends before a line feed, so a last line without one is
    // refused, while an empty line that has its line feed is accepted.
    if (stream.eof() || !stream) Damaged(std::string("it ends in ") + what);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void LineWrite(std::ostream& stream, const std::string& text)
{
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.write("\r\n", 2);
}

std::int32_t Flag(bool value)
{
    return value ? 1 : 0;
}

// Has to run before memory is reserved for `count` items, or a damaged count could ask for
// gigabytes. A count of -1 arrives as 4294967295 and fails here for want of bytes, so negative
// counts need no test of their own.
void Count(std::istream& stream, std::uint32_t count, std::uint64_t smallest, const char* what)
{
    try {
        Orvik::Stream::RequireBytes(stream, count, smallest);
    } catch (const xstl::io_error&) {
        Damaged(std::string(what) + " of " + std::to_string(count) + " beyond its end");
    }
}

LogRecord RecordRead(std::istream& stream)
{
    LogRecord log;
    log.path = LineRead(stream, "a database path");
    log.description = LineRead(stream, "a description");
    log.active = Read<std::int32_t>(stream, "a log record") != 0;
    log.aliasesUnchanged = Read<std::int32_t>(stream, "a log record") != 0;
    log.start = TimeRead<CTime>(stream, "a start time");
    log.stop = TimeRead<CTime>(stream, "a stop time");
    log.interval = TimeRead<CRelativeTime>(stream, "a log interval");
    log.bath = Read<std::uint8_t>(stream, "a log record");
    // Only 1 counts as set here, unlike the two flags above: a stored 2 makes a log active but
    // leaves its delayed start unset. The time behind the flag is read either way, since its bytes
    // are there even when nothing is scheduled.
    log.schedule.startSet = Read<std::int32_t>(stream, "a log record") == 1;
    log.schedule.start = TimeRead<CTime>(stream, "a delayed start");
    log.schedule.stopSet = Read<std::int32_t>(stream, "a log record") == 1;
    log.schedule.stop = TimeRead<CTime>(stream, "a delayed stop");
    const auto count = Read<std::uint32_t>(stream, "a channel count");
    Count(stream, count, sizeof(std::int16_t), "a channel count");
    log.ids.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        log.ids.push_back(Read<std::uint16_t>(stream, "the channel ids"));
    return log;
}

} // namespace

void CLogManagerFile::Write(std::ostream& stream, const LogManagerContent& content)
{
    using Orvik::Stream::WriteBinary;
    // The count is stored as a signed 32-bit integer, so a larger number is refused before the
    // first byte is written.
    if (content.logs.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw xstl::io_error("too many logs to store");
    Orvik::Stream::WriteCString(content.configurationPath, stream);
    WriteBinary(stream, static_cast<std::int32_t>(content.logs.size()));
    for (const LogRecord& log : content.logs) {
        LineWrite(stream, log.path);
        LineWrite(stream, log.description);
        WriteBinary(stream, Flag(log.active));
        WriteBinary(stream, Flag(log.aliasesUnchanged));
        TimeWrite(stream, log.start);
        TimeWrite(stream, log.stop);
        TimeWrite(stream, log.interval);
        WriteBinary(stream, log.bath);
        WriteBinary(stream, Flag(log.schedule.startSet));
        TimeWrite(stream, log.schedule.start);
        WriteBinary(stream, Flag(log.schedule.stopSet));
        TimeWrite(stream, log.schedule.stop);
        WriteBinary(stream, static_cast<std::int32_t>(log.ids.size()));
        for (std::uint16_t id : log.ids)
            WriteBinary(stream, id);
    }
    TimeWrite(stream, content.defaultInterval);
    WriteBinary(stream, static_cast<std::int32_t>(content.widths.size()));
    for (std::int32_t width : content.widths)
        WriteBinary(stream, width);
}

std::string CLogManagerFile::PathRead(std::istream& stream)
{
    const Orvik::Stream::CQuietGuard quiet(stream); // a short read is reported here
    std::string path;
    try {
        Orvik::Stream::ReadCString(path, stream);
    } catch (const xstl::io_error&) {
        Damaged("its configuration path runs beyond its end");
    }
    if (!stream) Damaged("it ends in its configuration path");
    return path;
}

void CLogManagerFile::BodyRead(std::istream& stream, LogManagerContent& content)
{
    const Orvik::Stream::CQuietGuard quiet(stream); // a short read is reported here
    const auto count = Read<std::uint32_t>(stream, "the log count");
    // The smallest record takes 171 bytes, as a file with LF alone lacks the two CRs. A count of 2
    // therefore needs at least 342 bytes left.
    Count(stream, count, SmallestRecord, "a log count");
    std::vector<LogRecord> logs;
    logs.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        logs.push_back(RecordRead(stream));
    const auto interval = TimeRead<CRelativeTime>(stream, "the default interval");

    // The widths came later: a file may end before them, and a count that
    // does not fit leaves the view its own widths.
    std::vector<std::int32_t> widths;
    std::int32_t widthCount = 0;
    Orvik::Stream::ReadBinary(stream, widthCount);
    // Dividing the bytes left, instead of multiplying the count, cannot overflow. With 24 bytes
    // left, 6 widths are accepted and 7 are not.
    if (stream && widthCount > 0 &&
        static_cast<std::uint64_t>(widthCount) <= Orvik::Stream::BytesLeft(stream) / sizeof(std::int32_t)) {
        widths.reserve(Orvik::Stream::ReserveFor(stream, static_cast<std::uint64_t>(widthCount), sizeof(std::int32_t)));
        for (std::int32_t i = 0; i < widthCount && stream; ++i) {
            std::int32_t width = 0;
            Orvik::Stream::ReadBinary(stream, width);
            if (stream) widths.push_back(width);
        }
        // A list that breaks off is dropped whole, so the view gets a full set of widths or none.
        if (!stream) widths.clear();
    }
    // The caller's content changes only from here on; damage found earlier leaves its logs,
    // interval and widths as they were.
    content.logs = std::move(logs);
    content.defaultInterval = interval;
    content.widths = std::move(widths);
}

} // namespace Orvik::Quorvane::Database
