/*
 * Carries news about logs and the program's end from one run of the monitor to the next by way of
 * the profile. While a CProgramEndUnderWay object lives, the shared underWay holds the cause and
 * time, which LogLeftRunningRecord and EndNoteAdd put into what they store. Later, LogResumedTell
 * and EndNotesTell remove the stored entries and report them on the device-status log and the
 * developer output.
 */
#include "Shell/ProgramEnd.h"

#include <optional>

#include <QDateTime>
#include <QStringList>

#include "Plintho/Debug.h"
#include "Profile/Profile.h"
#include "Shell/DeviceAccess.h"

namespace Orvik::Quorvane {

namespace {

// The end nobody chose under way: what the logs left running at it and its
// notes name.
struct EndUnderWay {
    QString cause;
    // Taken once when the end begins, so all logs and notes of one end name the same time.
    QString time;
};
std::optional<EndUnderWay> underWay;

QString TimeNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Says `text` on the device-status log, as far as there is one, and on the
// developer output.
void Tell(CDeviceStatusDialog* log, const std::string& text)
{
    Plintho::Debug::Output("\n" + text + "\n");
    if (log != nullptr) log->Log("\n" + text + "\n");
}

} // namespace

// There is one slot, not a stack: a second object would replace the cause, and destroying either
// would clear it.
CProgramEndUnderWay::CProgramEndUnderWay(const QString& cause)
{
    underWay = EndUnderWay{cause, TimeNow()};
}

CProgramEndUnderWay::~CProgramEndUnderWay()
{
    underWay.reset();
}

void LogLeftRunningRecord(const std::string& path)
{
    const QString end = underWay
                            ? QStringLiteral("at the monitor's end by %1 (%2)").arg(underWay->cause, underWay->time)
                            : QStringLiteral("when its log manager was closed (%1)").arg(TimeNow());
    Profile::CProfile profile;
    QStringList logs = profile.ListGet(Profile::LogsLeftRunning, Profile::Log);
    QStringList ends = profile.ListGet(Profile::LogsLeftRunning, Profile::End);
    // The two lists belong together by index. Cutting or padding ends to the length of logs
    // restores that before anything is removed or added: 3 logs with 1 end get two empty ends.
    ends = ends.mid(0, logs.size());
    while (ends.size() < logs.size())
        ends << QString();
    const QString log = QString::fromStdString(path);
    // An earlier entry for the same path goes first, so the path is listed with its latest end
    // only.
    if (const auto at = logs.indexOf(log); at >= 0) {
        logs.removeAt(at);
        ends.removeAt(at);
    }
    logs << log;
    ends << end;
    profile.ListSet(Profile::LogsLeftRunning, Profile::Log, logs);
    profile.ListSet(Profile::LogsLeftRunning, Profile::End, ends);
}

void LogResumedTell(const std::string& path)
{
    Profile::CProfile profile;
    QStringList logs = profile.ListGet(Profile::LogsLeftRunning, Profile::Log);
    QStringList ends = profile.ListGet(Profile::LogsLeftRunning, Profile::End);
    QString end;
    if (const auto at = logs.indexOf(QString::fromStdString(path)); at >= 0) {
        // value() gives an empty string when ends is shorter than logs, which leads to the wording
        // for an unrecorded end below.
        end = ends.value(at);
        logs.removeAt(at);
        if (at < ends.size()) ends.removeAt(at);
        profile.ListSet(Profile::LogsLeftRunning, Profile::Log, logs);
        profile.ListSet(Profile::LogsLeftRunning, Profile::End, ends);
    }
    if (end.isEmpty())
        end = QStringLiteral("when the monitor stopped without closing it (a crash, a power cut or SIGKILL)");
    Tell(CDeviceAccess::StatusLog(), "The log " + path + " was running " + end.toStdString() +
                                         ": it is resumed, with no rows for the time in between.");
}

void EndNoteAdd(const std::string& text)
{
    // Outside a program end there is nothing to record, and the first character, changed below,
    // exists only if the text is not empty.
    if (!underWay || text.empty()) return;
    QString note = QString::fromStdString(text);
    note[0] = note[0].toLower();
    Profile::CProfile profile;
    QStringList notes = profile.ListGet(Profile::EndNotes, Profile::Note);
    // The arg call with several strings fills all places in one pass, so a "%2" inside the cause
    // or the note stays as it is.
    notes << QStringLiteral("At the monitor's end by %1 (%2), %3").arg(underWay->cause, underWay->time, note);
    profile.ListSet(Profile::EndNotes, Profile::Note, notes);
}

void EndNotesTell(CDeviceStatusDialog& log)
{
    Profile::CProfile profile;
    const QStringList notes = profile.ListGet(Profile::EndNotes, Profile::Note);
    if (notes.isEmpty()) return;
    // Cleared before the notes are told, so that the next start does not repeat them.
    profile.ListSet(Profile::EndNotes, Profile::Note, QStringList());
    for (const QString& note : notes)
        Tell(&log, note.toStdString());
}

} // namespace Orvik::Quorvane
