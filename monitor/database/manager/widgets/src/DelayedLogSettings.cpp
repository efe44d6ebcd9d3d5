/*
 * Lets the user edit one log's delayed start and stop, moving a LogSchedule into the controls and
 * back out. ScheduleSet splits each time into a date and a time of day, and ScheduleGet joins them
 * again with Combine. The two check boxes decide which pickers take input. The dialog itself
 * changes no log: the caller reads the schedule after it closes.
 */
#include "LogManager/DelayedLogSettings.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QTimeEdit>

#include "LogManager/LogClock.h"

namespace Orvik::Quorvane::Database {

namespace {

using Plintho::System::Time::CTime;

// A time that was never set (or is no date) shows the current time.
CTime Shown(const CTime& time)
{
    // A tick count of zero counts as not set, so the pickers open at a usable time instead of an
    // empty date.
    return time.TickCount() == 0 ? LogNow() : time;
}

// Returns the widget it was given, so creating, naming and storing it fit in one expression. Id
// 1221 becomes the object name "1221".
template <class W> W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

CDelayedLogSettings::CDelayedLogSettings(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Delayed Log Settings"));
    _startCheck = Named(new QCheckBox(QStringLiteral("Start Log Automatically At:")), StartCheck);
    _stopCheck = Named(new QCheckBox(QStringLiteral("Stop Log Automatically At:")), StopCheck);
    _startDate = Named(new QDateEdit, StartDate);
    _startTime = Named(new QTimeEdit, StartTime);
    _stopDate = Named(new QDateEdit, StopDate);
    _stopTime = Named(new QTimeEdit, StopTime);
    for (QDateEdit* date : {_startDate, _stopDate}) {
        date->setCalendarPopup(true);
        date->setAlignment(Qt::AlignRight);
    }
    for (QTimeEdit* time : {_startTime, _stopTime})
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // Runs after all six controls exist, since it writes to each of them.
    ScheduleSet(LogSchedule{});
    connect(_startCheck, &QCheckBox::toggled, this, &CDelayedLogSettings::_EnableFollow);
    connect(_stopCheck, &QCheckBox::toggled, this, &CDelayedLogSettings::_EnableFollow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The controls were made without a parent; adding them to this layout makes the dialog their
    // owner.
    auto* grid = new QGridLayout(this);
    grid->addWidget(_startCheck, 0, 0, 1, 2);
    grid->addWidget(_startDate, 1, 0);
    grid->addWidget(_startTime, 1, 1);
    grid->addWidget(_stopCheck, 2, 0, 1, 2);
    grid->addWidget(_stopDate, 3, 0);
    grid->addWidget(_stopTime, 3, 1);
    grid->addWidget(buttons, 4, 0, 1, 2);
}

void CDelayedLogSettings::ScheduleSet(const LogSchedule& schedule)
{
    const CTime start = Shown(schedule.start);
    const CTime stop = Shown(schedule.stop);
    _startCheck->setChecked(schedule.startSet);
    _stopCheck->setChecked(schedule.stopSet);
    _startDate->setDate(DateOf(start));
    _startTime->setTime(TimeOf(start));
    _stopDate->setDate(DateOf(stop));
    _stopTime->setTime(TimeOf(stop));
    // Called directly because toggled is emitted only when a check changes: setting an unchecked
    // box to unchecked would leave its pickers as they were.
    _EnableFollow();
}

// The times are filled in even when their flag is off, so a caller must test startSet and stopSet
// before using them.
LogSchedule CDelayedLogSettings::ScheduleGet() const
{
    LogSchedule schedule;
    schedule.startSet = _startCheck->isChecked();
    schedule.start = Combine(_startDate->date(), _startTime->time());
    schedule.stopSet = _stopCheck->isChecked();
    schedule.stop = Combine(_stopDate->date(), _stopTime->time());
    return schedule;
}

QDate CDelayedLogSettings::DateOf(const CTime& time)
{
    return QDate(time.year, time.month, time.day);
}

QTime CDelayedLogSettings::TimeOf(const CTime& time)
{
    return QTime(time.hour, time.minute, time.second);
}

CTime CDelayedLogSettings::Combine(const QDate& date, const QTime& time)
{
    CTime combined;
    combined.year = date.year();
    combined.month = date.month();
    combined.day = date.day();
    // The remainder turns Sunday into 0 and leaves Monday to Saturday at 1 to 6; Friday 03/08/2024
    // gives 5.
    combined.dayOfWeek = date.dayOfWeek() % 7; // Qt counts Sunday as 7
    combined.hour = time.hour();
    combined.minute = time.minute();
    combined.second = time.second();
    return combined;
}

void CDelayedLogSettings::_EnableFollow()
{
    _startDate->setEnabled(_startCheck->isChecked());
    _startTime->setEnabled(_startCheck->isChecked());
    _stopDate->setEnabled(_stopCheck->isChecked());
    _stopTime->setEnabled(_stopCheck->isChecked());
}

} // namespace Orvik::Quorvane::Database
