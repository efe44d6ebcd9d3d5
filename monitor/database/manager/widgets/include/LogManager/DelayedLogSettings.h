// The "Delayed Log Settings" dialog (template 230): a delayed start and a
// delayed stop of one log, each a check box, a date with a calendar and a
// time. Each control's object name is its template id.
#pragma once

#include <QDate>
#include <QDialog>
#include <QTime>

#include "LogManager/LogSchedule.h"

class QCheckBox;
class QDateEdit;
class QTimeEdit;

namespace Orvik::Quorvane::Database {

class CDelayedLogSettings : public QDialog {
    Q_OBJECT

public:
    enum Control : int {
        StartCheck = 1221,
        StopCheck = 1222,
        StartDate = 1223,
        StartTime = 1224,
        StopDate = 1225,
        StopTime = 1226
    };

    /// Both flags off, every picker at the current time.
    explicit CDelayedLogSettings(QWidget* parent = nullptr);

    /// Shows a log's delayed start and stop; a time never set shows now.
    void ScheduleSet(const LogSchedule& schedule);
    /// The flags and times as the user left them: each the date of its date
    /// picker and the time of day of its time picker, to the second.
    LogSchedule ScheduleGet() const;

    // The pickers and local calendar times, field by field (no time zone
    // takes part, so a time skipped by daylight saving survives).
    static QDate DateOf(const Plintho::System::Time::CTime& time);
    static QTime TimeOf(const Plintho::System::Time::CTime& time);
    static Plintho::System::Time::CTime Combine(const QDate& date, const QTime& time);

private:
    void _EnableFollow();

    QCheckBox* _startCheck;
    QCheckBox* _stopCheck;
    QDateEdit* _startDate;
    QTimeEdit* _startTime;
    QDateEdit* _stopDate;
    QTimeEdit* _stopTime;
};

} // namespace Orvik::Quorvane::Database
