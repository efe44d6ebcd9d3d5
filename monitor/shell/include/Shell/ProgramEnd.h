// What an end of the monitor leaves for its next start, kept in its profile
// (Profile::LogsLeftRunning, Profile::EndNotes): the logs still running as
// their log manager closed, which its next open resumes, saying from which
// end; and what an end nobody chose in the program (a signal, its display
// going away) could not do, which the device-status log of the next start
// tells, once. User-interface thread only.
#pragma once

#include <string>

#include <QString>

namespace Orvik::Quorvane {

class CDeviceStatusDialog;

/// While one lives the monitor is ending on `cause` ("SIGTERM", "its display
/// going away"), which nobody chose in the program.
class CProgramEndUnderWay {
public:
    explicit CProgramEndUnderWay(const QString& cause);
    ~CProgramEndUnderWay();
    CProgramEndUnderWay(const CProgramEndUnderWay&) = delete;
    CProgramEndUnderWay& operator=(const CProgramEndUnderWay&) = delete;
};

/// Records the log `path`, running as its log manager closes, with the end
/// nobody chose under way (else the log manager's close) and the time.
void LogLeftRunningRecord(const std::string& path);
/// Says on the device-status log (and the developer output) that the log
/// `path` was running and is resumed, and at which end it was left running:
/// its record, or an end that closed nothing (a crash, a power cut); forgets
/// the record.
void LogResumedTell(const std::string& path);

/// Keeps what an end nobody chose could not do (`text`, a sentence beginning
/// with a capital) for the next start, naming the end; in any other end,
/// nothing.
void EndNoteAdd(const std::string& text);
/// Tells the notes kept on `log` (and the developer output), once.
void EndNotesTell(CDeviceStatusDialog& log);

} // namespace Orvik::Quorvane
