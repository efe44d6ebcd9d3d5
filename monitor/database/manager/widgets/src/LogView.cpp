/*
 * Shows a document's logs as table rows and carries out the user's commands on them: create,
 * delete, start, stop, schedule, export and view settings. OnInitialUpdate joins the scheduler,
 * attaches the observers and fills the rows; DocumentDetach undoes this and must run before the
 * document goes. A row keeps only the address of its log, which the document turns back into a
 * handle. Message boxes and dialogs run the event loop, so code after one looks up the row again
 * and checks that the document is still there. Starts and stops pass through _RunningSet, which
 * keeps the main frame's count of running logs right.
 */
#include "LogManager/LogView.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include "CellMove.h"
#include "Export/ExportDialog.h"
#include "LogDb/Connection.h"
#include "LogDb/TimeText.h"
#include "LogManager/DelayedLogSettings.h"
#include "LogManager/LogClock.h"
#include "LogManager/LogIO.h"
#include "LogManager/LogText.h"
#include "Plintho/Debug.h"
#include "Shell/Application.h"
#include "Shell/Engine.h"
#include "Shell/MainFrame.h"
#include "Ui/TableLook.h"
#include "Ui/UiServices.h"
#include "io/AIO.h"
#include "tessel/Property/alias.h"

namespace Orvik::Quorvane::Database {

namespace {

using Plintho::System::Time::CTime;

// Both the log and the colour index are kept on the state item, so replacing that item would cut
// the row off from its log.
constexpr int LogRole = Qt::UserRole;      // column 0: the row's log
constexpr int GreyRole = Qt::UserRole + 1; // column 0: the row's colour index
constexpr int LossRole = Qt::UserRole + 2; // the time column: the loss it shows, empty for none
const QColor White(0xFF, 0xFF, 0xFF);
const QColor LightGrey(0xC8, 0xC8, 0xC8);

// Indexed by column number, so the order must follow the view's column constants.
const char* const Headers[CLogView::ColumnCount] = {
    "Select All", " # ", "Description", "Start Time  --  End Time", "Time Interval", "Log File"};

// The state images: idle and running.
QIcon StateIcon(bool running)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(running ? QColor(0x00, 0xA0, 0x00) : QColor(0x90, 0x90, 0x90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(3, 3, 10, 10);
    return QIcon(pixmap);
}

// Changes a log's time into the form the export options take for the limits of their period.
std::chrono::local_seconds LocalSeconds(const CTime& time)
{
    return LogTimeSeconds({time.year, time.month, time.day, time.hour, time.minute, time.second});
}

void DatabaseErrorShow(const std::string& text, QWidget* owner)
{
    Ui::Box box;
    box.text = QString::fromStdString(text);
    box.caption = QString::fromLatin1(CLogView::DatabaseErrorCaption);
    Ui::Services().MessageBox(box, owner);
}

// A running log that is losing readings says so and why, in place of its end.
std::string ShownLoss(CExperiment& experiment)
{
    return experiment.IsActive() ? experiment.DatabaseGet().LossGet() : std::string();
}

} // namespace

// The observers are only bound to their methods here. They are attached in OnInitialUpdate, so the
// document's changes do not reach the view before it is set up.
CLogView::CLogView(CLogDoc& document, QWidget* parent)
    : CBaseReportView(&document, parent), _document(&document), _closingObserver(*this, &CLogView::_OnDocumentClosing),
      _insertedObserver(*this, &CLogView::RowAdd), _removedObserver(*this, &CLogView::OnExperimentRemoved),
      _aliasObserver(*this, &CLogView::_OnInputAliasChanged)
{
    setColumnCount(ColumnCount);
    QStringList headers;
    for (const char* header : Headers)
        headers << QString::fromLatin1(header);
    setHorizontalHeaderLabels(headers);
    horizontalHeaderItem(StateColumn)->setIcon(StateIcon(false));
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    document.ViewAdd(this);
}

CLogView::~CLogView()
{
    DocumentDetach();
}

// The _attached flag keeps the observers from being attached twice and tells DocumentDetach
// whether there is anything to detach.
void CLogView::OnInitialUpdate()
{
    if (!CLogScheduler::Instance().ViewAdd(this)) Ui::MessageBox(QString::fromLatin1(TimerFailedText));
    CBaseReportView::OnInitialUpdate();
    if (!_attached && _document != nullptr) {
        _document->ClosingSubject::attach(AspectClosing, &_closingObserver);
        _document->ExperimentSubject::attach(AspectInserted, &_insertedObserver);
        _document->ExperimentSubject::attach(AspectRemoved, &_removedObserver);
        // The handles are kept in _inputs so that DocumentDetach can detach from exactly the
        // inputs attached here, without asking the engine again.
        if (IEngine* engine = CDeviceAccess::EngineGet()) engine->NodeEnumerate(_inputs);
        for (const auto& input : _inputs)
            input->tessel::Property::alias<IO::AIO>::attach(tessel::Property::AspectAlias, &_aliasObserver);
        _attached = true;
    }
    setColumnWidth(DescriptionColumn, 130);
    setColumnWidth(TimeColumn, 220);
    setColumnWidth(FileColumn, 100);
    // Stored widths replace the defaults only if there is one for each column. A width of 0 ends
    // the loop, leaving that column and those after it as they are.
    std::vector<std::int32_t> widths;
    if (_document != nullptr) _document->ColumnWidthsGet(widths);
    if (widths.size() == ColumnCount)
        for (int column = 0; column < ColumnCount && widths[column] != 0; ++column)
            setColumnWidth(column, widths[column]);
    ItemsFill();
}

// May be called more than once: after the first call _document is null and only the harmless
// removal from the scheduler is repeated. The scheduler comes first so that no tick reaches a view
// that is being taken apart.
void CLogView::DocumentDetach()
{
    CLogScheduler::Instance().ViewRemove(this);
    if (_document == nullptr) return;
    if (_attached) {
        _attached = false;
        _document->ClosingSubject::detach(AspectClosing, &_closingObserver);
        _document->ExperimentSubject::detach(AspectInserted, &_insertedObserver);
        _document->ExperimentSubject::detach(AspectRemoved, &_removedObserver);
        for (const auto& input : _inputs)
            input->tessel::Property::alias<IO::AIO>::detach(tessel::Property::AspectAlias, &_aliasObserver);
        _inputs.clear();
        // The running logs shown here stop with their document.
        int running = 0;
        // Counting has to happen while _document is still set, because RowLogGet finds a log
        // through it and would return an empty handle afterwards.
        for (int row = 0; row < rowCount(); ++row)
            if (const ExperimentHandle experiment = RowLogGet(row); experiment && experiment->IsActive()) ++running;
        _CountAdd(-running);
    }
    _document->ViewRemove(this);
    _document = nullptr;
}

// Stops the ticks and hands over the column widths while the document can still take them. The
// observers stay attached until DocumentDetach.
void CLogView::_OnDocumentClosing()
{
    CLogScheduler::Instance().ViewRemove(this);
    if (_document == nullptr) return;
    _document->ColumnWidthsSet(ColumnWidthsRead());
    Plintho::Debug::Output("\nDONE Closing CLogView.\n");
}

std::vector<std::int32_t> CLogView::ColumnWidthsRead() const
{
    std::vector<std::int32_t> widths;
    for (int column = 0; column < ColumnCount; ++column)
        widths.push_back(columnWidth(column));
    return widths;
}

// ---- Rows ---------------------------------------------------------------------------

void CLogView::ItemsFill()
{
    if (_document == nullptr) return;
    for (const ExperimentHandle& experiment : _document->ExperimentsGet())
        RowAdd(experiment);
}

// Adds one row at the end, both for the first fill and for a log inserted later. The log must
// already be in the document, since TimeTextSet and _StateShow look it up there and leave their
// cells unset if it is not found.
void CLogView::RowAdd(ExperimentHandle experiment)
{
    const int row = rowCount();
    insertRow(row);
    const bool running = experiment->IsActive();
    if (running) _CountAdd(1);
    auto* state = new QTableWidgetItem;
    state->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Stored as a plain number and so holding no ownership; it must be in place before the helpers
    // below look up the row's log.
    state->setData(LogRole, QVariant::fromValue(reinterpret_cast<quintptr>(experiment.get())));
    setItem(row, StateColumn, state);
    // Only the description can be edited; ItemEditEnd takes the result. The loop relies on the
    // count column coming directly after the state column.
    for (int column = CountColumn; column < ColumnCount; ++column) {
        auto* cell = new QTableWidgetItem;
        cell->setFlags(column == DescriptionColumn ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                                   : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, column, cell);
    }

    CQuorvaneDb& database = experiment->DatabaseGet();
    // A log whose inputs have since been renamed is shown grey. Its channel count then comes from
    // the aliases stored in its database instead of the enabled inputs.
    const bool unchanged = _document->AliasesUnchanged(experiment);
    const std::size_t count =
        unchanged ? static_cast<std::size_t>(experiment->EnabledCountGet()) : database.AliasesGet().size();
    item(row, CountColumn)->setText(QString::number(count));
    Ui::ColumnWiden(*this, CountColumn, QString::fromLatin1(Headers[CountColumn]));
    item(row, DescriptionColumn)->setText(QString::fromStdString(experiment->get()));
    TimeTextSet(row);
    CQuorvaneDb::Info info;
    database.InfoGet(info);
    item(row, IntervalColumn)->setText(QString::fromStdString(LogIntervalText(experiment->ModeGet(), info.interval)));
    item(row, FileColumn)->setText(QString::fromStdString(database.NameGet()));
    // Comes after the file name is set, because the tool tip is built from that cell's text.
    _StateShow(row);
    for (int column : {DescriptionColumn, TimeColumn, IntervalColumn})
        Ui::ColumnWiden(*this, column, item(row, column)->text());
    Ui::ColumnWiden(*this, FileColumn, item(row, FileColumn)->text());
    int used = 0;
    for (int column = 0; column < FileColumn; ++column)
        used += columnWidth(column);
    // Lets the last column take up the rest of the view, without ever narrowing it. With 900
    // pixels visible and 700 used by the others, a file column of 100 grows to 200, while one of
    // 250 stays.
    if (columnWidth(FileColumn) < viewport()->width() - used) setColumnWidth(FileColumn, viewport()->width() - used);

    state->setData(GreyRole, unchanged ? 0 : 1);
    for (int column = 0; column < ColumnCount; ++column)
        item(row, column)->setBackground(unchanged ? White : LightGrey);
}

// The handle passed in keeps the log usable after its row is gone, so its state can still be
// asked. A log with no row here was not counted by this view and changes nothing.
void CLogView::OnExperimentRemoved(ExperimentHandle experiment)
{
    const int row = RowFind(experiment.get());
    if (row < 0) return;
    removeRow(row);
    if (experiment->IsActive()) _CountAdd(-1);
}

// Compares addresses only and never follows them. Returns -2 when no row shows the log, so callers
// test for a negative number.
int CLogView::RowFind(const CExperiment* experiment) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (const QTableWidgetItem* state = item(row, StateColumn))
            if (state->data(LogRole).value<quintptr>() == reinterpret_cast<quintptr>(experiment)) return row;
    return -2;
}

// The stored address is not followed but given to the document to find, which is why an empty
// handle is a normal answer that callers must check.
ExperimentHandle CLogView::RowLogGet(int row) const
{
    const QTableWidgetItem* state = item(row, StateColumn);
    if (state == nullptr || _document == nullptr) return ExperimentHandle();
    return _document->ExperimentFind(reinterpret_cast<const CExperiment*>(state->data(LogRole).value<quintptr>()));
}

bool CLogView::SelectionGet() const
{
    return selectionModel() != nullptr && !selectionModel()->selectedRows().isEmpty();
}

// Throws where RowLogGet would return an empty handle, so it suits commands that need a log.
// Callers test SelectionGet first or catch the exception.
ExperimentHandle CLogView::SelectedLog() const
{
    if (!SelectionGet()) throw xstl::unavailable("selection");
    const ExperimentHandle experiment = RowLogGet(selectionModel()->selectedRows().front().row());
    if (!experiment) throw xstl::unavailable("selection");
    return experiment;
}

bool CLogView::RowGreyGet(int row) const
{
    const QTableWidgetItem* state = item(row, StateColumn);
    return state != nullptr && state->data(GreyRole).toInt() == 1;
}

// The loss is stored beside the text so that ScheduleTick can tell whether it has changed without
// comparing the formatted text.
void CLogView::TimeTextSet(int row)
{
    const ExperimentHandle experiment = RowLogGet(row);
    if (!experiment) return;
    const LogSchedule schedule{experiment->ScheduledStartFlagGet(), experiment->ScheduledStartGet(),
                               experiment->ScheduledStopFlagGet(), experiment->ScheduledStopGet()};
    const std::string loss = ShownLoss(*experiment);
    QTableWidgetItem* cell = item(row, TimeColumn);
    cell->setData(LossRole, QString::fromStdString(loss));
    cell->setText(QString::fromStdString(
        loss.empty()
            ? LogTimeText(experiment->StartTimeGet(), experiment->StopTimeGet(), experiment->IsActive(), schedule)
            : LogLossText(experiment->StartTimeGet(), loss)));
}

// The check and the image follow whether the log runs.
void CLogView::_StateShow(int row)
{
    const ExperimentHandle experiment = RowLogGet(row);
    QTableWidgetItem* state = item(row, StateColumn);
    if (!experiment || state == nullptr) return;
    const bool running = experiment->IsActive();
    state->setCheckState(running ? Qt::Checked : Qt::Unchecked);
    state->setIcon(StateIcon(running));
    // Where the user finds the file: how to copy it whole.
    if (QTableWidgetItem* file = item(row, FileColumn))
        file->setToolTip(QString::fromStdString(LogCopyHint(file->text().toStdString(), running)));
}

// The count belongs to the main frame, not to this view, so changes are added to it and it is
// never set from this view's rows alone. Without a frame the change is dropped.
void CLogView::_CountAdd(int delta)
{
    CApplication* application = CApplication::Instance();
    CMainFrame* frame = application != nullptr ? application->MainFrameGet() : nullptr;
    if (frame != nullptr) frame->ActiveLogCountSet(frame->ActiveLogCountGet() + delta);
}

// ---- Logs ---------------------------------------------------------------------------

void CLogView::LogActivate(int row)
{
    const ExperimentHandle experiment = RowLogGet(row);
    if (!experiment) return;
    if (RowGreyGet(row)) {
        _StateShow(row); // a grey log is never started
        return;
    }
    _LogChange(row, experiment, [&] { _RunningSet(experiment, true); });
}

// The stop time is taken once the log has stopped. If stopping throws, the time is left as it was
// and _Attempt shows the error.
void CLogView::LogDeactivate(int row)
{
    const ExperimentHandle experiment = RowLogGet(row);
    if (!experiment) return;
    // A grey log is stopped like any other: it must not run on unseen.
    _LogChange(row, experiment, [&] {
        _RunningSet(experiment, false);
        experiment->StopTimeSet(LogNow());
    });
}

// The one place that moves the running-log count for a start or stop: by what
// the log did, also when the change throws halfway (a stop ends the logging
// before the last rows go to disk, and that can fail).
void CLogView::_RunningSet(const ExperimentHandle& experiment, bool running)
{
    const bool was = experiment->IsActive();
    const auto recount = [&] {
        const bool is = experiment->IsActive();
        if (is != was) _CountAdd(is ? 1 : -1);
    };
    try {
        if (running)
            CLogDoc::LogStart(*experiment);
        else
            experiment->Stop();
    } catch (...) {
        recount();
        throw;
    }
    recount();
}

// A failed start or stop is shown; the row then shows the log as it is.
void CLogView::_Attempt(const std::function<void()>& change)
{
    try {
        change();
    } catch (const std::exception& e) {
        DatabaseErrorShow(e.what(), this);
    } catch (...) {
        Plintho::Debug::Output("Unknown exception in CLogView::ItemCheck.\n");
    }
}

// A start or stop: the file is rewritten either way.
void CLogView::_LogChange(int row, const ExperimentHandle& experiment, const std::function<void()>& change)
{
    _Attempt([&] {
        change();
        TimeTextSet(row);
    });
    // An error box may have let the rows change in the meantime, so the state is redrawn only if
    // this row still shows the same log.
    if (RowFind(experiment.get()) == row) _StateShow(row);
    if (_document != nullptr) _document->FileRewrite();
}

// Rewrites the document's file once at the end instead of once per log, which is why it does not
// go through LogDeactivate.
void CLogView::LogsDeactivateAll()
{
    for (int row = 0; row < rowCount(); ++row) {
        const ExperimentHandle experiment = RowLogGet(row);
        if (!experiment || !experiment->IsActive()) continue;
        // One log that fails to stop keeps none of the others running.
        _Attempt([&] {
            _RunningSet(experiment, false);
            experiment->StopTimeSet(LogNow());
            item(row, TimeColumn)
                ->setText(QString::fromStdString(LogPeriodText(experiment->StartTimeGet(), experiment->StopTimeGet())));
        });
        if (_document == nullptr) return; // closed from a box
        if (RowFind(experiment.get()) == row) _StateShow(row);
    }
    if (_document != nullptr) _document->FileRewrite();
}

// Called by the scheduler at each period. It applies due starts and stops row by row and refreshes
// a time cell only where its content has changed.
void CLogView::ScheduleTick()
{
    const CTime now = LogNow();
    for (int row = 0; row < rowCount(); ++row) {
        const ExperimentHandle experiment = RowLogGet(row);
        if (!experiment) continue;
        LogSchedule schedule{experiment->ScheduledStartFlagGet(), experiment->ScheduledStartGet(),
                             experiment->ScheduledStopFlagGet(), experiment->ScheduledStopGet()};
        const bool startWasSet = schedule.startSet;
        const bool stopWasSet = schedule.stopSet;
        // ScheduleStep clears the flags it has used up in this local copy; comparing them with the
        // values saved before shows which ones to clear in the log.
        const ScheduleActions actions = ScheduleStep(schedule, experiment->IsActive(), now);
        // The flags clear before the log is touched: a box shown by a start
        // or stop runs the event loop, and no later tick may fire them again.
        if (stopWasSet && !schedule.stopSet) experiment->ScheduledStopClear();
        if (startWasSet && !schedule.startSet) experiment->ScheduledStartClear();
        if (actions.stop) LogDeactivate(row);
        if (actions.start) LogActivate(row);
        // The log is found again because a start or stop may have moved or removed its row. A
        // negative result skips the refresh.
        const int now_row = RowFind(experiment.get());
        // The schedule changed, or whether the log loses readings.
        if (now_row >= 0 &&
            (startWasSet != schedule.startSet || stopWasSet != schedule.stopSet ||
             item(now_row, TimeColumn)->data(LossRole).toString().toStdString() != ShownLoss(*experiment)))
            TimeTextSet(now_row);
        if (_document == nullptr) return; // closed from a box
    }
}

// ---- Commands -----------------------------------------------------------------------

void CLogView::OnNewLog()
{
    if (_document == nullptr) return;
    std::string path;
    for (;;) {
        Ui::FileRequest request;
        request.caption = QStringLiteral("Save As");
        request.filter = QStringLiteral("Quorvane Database Files (*.qvd)");
        request.defaultSuffix = QStringLiteral("qvd");
        // The file dialog's own overwrite question is off because an existing database is never
        // overwritten: the check below refuses the name and asks again.
        request.confirmOverwrite = false;
        const QString chosen = Ui::Services().FileSave(request, this);
        if (chosen.isEmpty()) return;
        path = chosen.toStdString();
        if (path.find_first_of("\r\n") != std::string::npos) {
            Ui::MessageBox(QString::fromLatin1(LineBreakText));
            continue;
        }
        // A leftover journal beside a free name would be applied to the new
        // database by SQLite: such a name is taken too.
        std::error_code error;
        // For run.qvd this tests run.qvd, run.qvd-wal and run.qvd-journal. With the error code
        // passed in, a failed test counts as absent instead of throwing.
        bool taken = false;
        for (const char* suffix : {"", "-wal", "-journal"})
            taken = taken || std::filesystem::exists(path + std::string(suffix), error);
        if (!taken) break;
        Ui::MessageBox(QString::fromLatin1(ExistsText));
    }

    CQuorvaneDb::Info info;
    info.interval = _document->defaultInterval;
    CEngineLogIOSource source;
    // Info has no channels yet, so the dialog opens for editing and, once accepted, leaves the
    // user's choices in info.
    CLogIO dialog(info, {}, source, this);
    if (Ui::DialogRun(dialog) != QDialog::Accepted) return;

    bool created = false;
    ExperimentHandle experiment;
    try {
        CQuorvaneDb::Create(path, info);
        created = true;
        const CTime now = LogNow();
        experiment = ExperimentHandle(new CExperiment(path, UnnamedLog, now, now, false, info.bath,
                                                      static_cast<std::int32_t>(info.bathCount), 0, 0, now, now));
        experiment->ScanIntervalSet();
        for (const auto& [id, unit] : info.channels)
            experiment->IOEnable(id);
        // The accepted interval becomes the proposal for the next new log, but only after this one
        // has been created.
        _document->defaultInterval = info.interval;
    } catch (const std::exception& e) {
        // Nothing of a failed new log stays: not the log, not its files.
        experiment = ExperimentHandle();
        if (created) DatabaseFilesRemove(path);
        if (dynamic_cast<const database_error*>(&e) != nullptr) {
            DatabaseErrorShow(e.what(), this);
        } else {
            Ui::MessageBox(QString::fromLatin1(CreateFailedText), Ui::Buttons::Ok, Ui::Icon::None,
                           QString::fromLatin1(CreateErrorCaption));
        }
        return;
    }
    // No row is added here, because RowAdd is attached to the document's inserted aspect.
    _document->ExperimentAdd(experiment);
}

// Asks twice: first about the list entry, then about the files. Answering no to the second removes
// the log from the document but keeps its database on disk.
void CLogView::OnDeleteLog()
{
    if (_document == nullptr || !SelectionGet()) return;
    const ExperimentHandle experiment = SelectedLog();
    if (Ui::MessageBox(QString::fromLatin1(DeleteText), Ui::Buttons::YesNo) != Ui::Button::Yes) return;
    _document->ExperimentRemove(experiment);
    if (Ui::MessageBox(QString::fromLatin1(DeleteFileText), Ui::Buttons::YesNo) != Ui::Button::Yes) return;
    try {
        // The local handle keeps the log alive although the document has let it go. The name is
        // read before closing, and the log is stopped and its database closed before the files are
        // removed.
        CQuorvaneDb& database = experiment->DatabaseGet();
        const std::string name = database.NameGet();
        experiment->Stop();
        database.Close();
        DatabaseFilesRemove(name);
    } catch (const std::exception& e) {
        Plintho::Debug::Output(std::string("CLogView::OnDeleteLog: ") + e.what() + "\n");
    }
}

// Shows the settings of the selected log. Because info already has channels the dialog is
// read-only, so its result is ignored. Without a selection SelectedLog throws, and the exception
// is merely written to the debug output.
void CLogView::OnLogSettings()
{
    try {
        const ExperimentHandle experiment = SelectedLog();
        CQuorvaneDb& database = experiment->DatabaseGet();
        CQuorvaneDb::Info info;
        database.InfoGet(info);
        info.mode = experiment->ModeGet();
        std::int32_t bathCount = 0;
        info.bath = experiment->BathGet(bathCount);
        info.bathCount = static_cast<std::uint32_t>(bathCount);
        std::map<std::uint16_t, std::string> aliases;
        for (const auto& [id, unit] : info.channels)
            aliases[id] = database.AliasGet(id);
        CEngineLogIOSource source;
        CLogIO dialog(info, aliases, source, this);
        Ui::DialogRun(dialog);
    } catch (const std::exception& e) {
        Plintho::Debug::Output(std::string(e.what()) + "\n");
    }
}

void CLogView::OnExportLog()
{
    if (!SelectionGet()) return;
    const ExperimentHandle experiment = SelectedLog();
    // A running log has no final end yet, so its stop time is moved to now and the proposed export
    // period covers the readings so far.
    if (experiment->IsActive()) experiment->StopTimeSet(LogNow());
    CQuorvaneDb& database = experiment->DatabaseGet();
    CQuorvaneDb::Info info;
    database.InfoGet(info);
    ExportOptions options(ExportOptions::Excel97, std::string(), experiment->get(), true, ExportOptions::Minutes,
                          LocalSeconds(experiment->StartTimeGet()), LocalSeconds(experiment->StopTimeGet()),
                          database.AliasesGet(), info.statisticsMask);
    std::int64_t entries = 0;
    try {
        entries = database.EntriesGet();
    } catch (const database_error& e) {
        DatabaseErrorShow(e.what(), this);
        return;
    }
    // The dialog takes a 32-bit count, so a larger one is capped: 3000000000 entries are passed as
    // 2147483647.
    CExportDialog dialog(
        options, static_cast<std::int32_t>(std::min<std::int64_t>(entries, std::numeric_limits<std::int32_t>::max())),
        LogFileName(database.NameGet()), database.ExportNoteGet());
    if (Ui::DialogRun(dialog) != QDialog::Accepted) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        database.Export(options);
    } catch (const database_error& e) {
        // The wait cursor is taken back before the error box opens, otherwise it would stay over
        // the box.
        QApplication::restoreOverrideCursor();
        DatabaseErrorShow(e.what(), this);
        return;
    }
    QApplication::restoreOverrideCursor();
}

// Both times are written back on acceptance: one that is set is stored, one that is not is
// cleared. Nothing starts here; the next ScheduleTick acts on the new times.
void CLogView::OnScheduleEdit(int row)
{
    const ExperimentHandle experiment = RowLogGet(row);
    if (!experiment) return;
    CDelayedLogSettings dialog;
    dialog.ScheduleSet(LogSchedule{experiment->ScheduledStartFlagGet(), experiment->ScheduledStartGet(),
                                   experiment->ScheduledStopFlagGet(), experiment->ScheduledStopGet()});
    if (Ui::DialogRun(dialog) != QDialog::Accepted) return;
    const LogSchedule schedule = dialog.ScheduleGet();
    if (schedule.startSet)
        experiment->ScheduledStartSet(schedule.start);
    else
        experiment->ScheduledStartClear();
    if (schedule.stopSet)
        experiment->ScheduledStopSet(schedule.stop);
    else
        experiment->ScheduledStopClear();
    const int now_row = RowFind(experiment.get());
    if (now_row >= 0) TimeTextSet(now_row);
}

// When an input gets a name other than the one stored in a log that records it, that log's row
// turns grey and the document marks the log. From then on LogActivate refuses to start it, though
// it can still be stopped. Nothing here turns a row white again if the old name returns.
void CLogView::_OnInputAliasChanged(IO::AIO& input)
{
    if (_document == nullptr) return;
    const auto id = input.tessel::Property::id<IO::AIO, unsigned short>::get();
    const std::string alias = input.tessel::Property::alias<IO::AIO>::get();
    for (const ExperimentHandle& experiment : _document->ExperimentsGet()) {
        if (!experiment->IOLogged(id)) continue;
        if (alias == experiment->DatabaseGet().AliasGet(id)) continue;
        const int row = RowFind(experiment.get());
        if (row < 0) continue;
        item(row, StateColumn)->setData(GreyRole, 1);
        for (int column = 0; column < ColumnCount; ++column)
            item(row, column)->setBackground(LightGrey);
        _document->AliasChangedMark(experiment);
    }
}

// ---- The report's hooks -------------------------------------------------------------

void CLogView::ItemCheckToggle(const ReportItem& item)
{
    // A hit on the check box is a click: by the log's state.
    ItemClick(item);
}

// The log's own state decides between start and stop, not the check mark, which may already have
// been altered by the click.
void CLogView::ItemClick(const ReportItem& item)
{
    if (item.column != StateColumn) return;
    const ExperimentHandle experiment = RowLogGet(item.row);
    if (!experiment) return;
    if (experiment->IsActive())
        LogDeactivate(item.row);
    else
        LogActivate(item.row);
}

void CLogView::ItemDoubleClick(const ReportItem&)
{
    OnLogSettings();
}

void CLogView::ItemRightClick(const ReportItem& item)
{
    OnScheduleEdit(item.row);
}

bool CLogView::ColumnClick(int column)
{
    return column == StateColumn;
}

// Returns true only if the new description was stored. Empty text and text with a line break are
// refused.
bool CLogView::ItemEditEnd(const ReportItem& item)
{
    if (item.column != DescriptionColumn) return false;
    const std::string text = item.text.toStdString();
    if (text.empty() || text.find_first_of("\r\n") != std::string::npos) return false;
    const ExperimentHandle experiment = RowLogGet(item.row);
    if (!experiment) return false;
    experiment->set(text);
    return true;
}

// Insert and Delete are handled before cell movement. Other keys go to the base class only if
// CellMove does not use them.
void CLogView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Insert:
        OnNewLog();
        return;
    case Qt::Key_Delete:
        OnDeleteLog();
        return;
    default:
        if (!CellMove(*this, event->key())) CBaseReportView::keyPressEvent(event);
    }
}

} // namespace Orvik::Quorvane::Database
