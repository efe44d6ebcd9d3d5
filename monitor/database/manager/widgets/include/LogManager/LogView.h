// The log list: the only view of a log manager, one row per log, in which the
// user creates, deletes, starts, stops, schedules, inspects and exports logs;
// it runs the delayed starts and stops of its logs at each tick of the
// schedule timer. Its frame, CLogFrame, adds nothing to the shell's frame.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "LogManager/LogDoc.h"
#include "LogManager/LogScheduler.h"
#include "Shell/BaseFrame.h"
#include "Shell/BaseReportView.h"
#include "xstl/command.h"

namespace Orvik::IO {
class AIO;
}

namespace Orvik::Quorvane::Database {

class CLogFrame : public CBaseFrame {
    Q_OBJECT

public:
    explicit CLogFrame(CBaseDoc& document, QWidget* parent = nullptr) : CBaseFrame(document, parent) {}
};

class CLogView : public CBaseReportView, public IScheduledView {
    Q_OBJECT

public:
    enum Column : int { StateColumn = 0, CountColumn, DescriptionColumn, TimeColumn, IntervalColumn, FileColumn };
    static constexpr int ColumnCount = 6;

    static constexpr char TimerFailedText[] =
        "Couldn't create delayed log activation timer... try closing other applications & restarting Quorvane";
    static constexpr char ExistsText[] = "That database exists already, please choose another name.";
    static constexpr char LineBreakText[] = "A log database name cannot hold a line break.";
    static constexpr char CreateFailedText[] =
        "Could not create database.  Please exit Quorvane and install DAO from your installation CD.";
    static constexpr char DeleteText[] = "Do you want to delete this log?";
    static constexpr char DeleteFileText[] = "Do you want to permanently delete this log from your harddrive?";
    static constexpr char DatabaseErrorCaption[] = "Database error!";
    static constexpr char CreateErrorCaption[] = "Database Error!";
    static constexpr char UnnamedLog[] = "<unnamed log>";

    explicit CLogView(CLogDoc& document, QWidget* parent = nullptr);
    ~CLogView() override;

    CLogDoc* LogDocGet() const { return _document; }
    /// Joins the schedule timer, attaches the observers, sets up the columns
    /// and fills the rows.
    void OnInitialUpdate();
    /// The document goes: every observer and the timer are let go.
    void DocumentDetach();
    /// The widths of the six columns now.
    std::vector<std::int32_t> ColumnWidthsRead() const;

    // ---- Rows ----
    void ItemsFill() override;
    void RowAdd(ExperimentHandle experiment);
    void OnExperimentRemoved(ExperimentHandle experiment);
    /// The row of a log, or -2.
    int RowFind(const CExperiment* experiment) const;
    /// The log of a row; empty outside the rows.
    ExperimentHandle RowLogGet(int row) const;
    /// The log of the selected row; unavailable "selection" without one.
    ExperimentHandle SelectedLog() const;
    void TimeTextSet(int row);
    /// Whether the row is grey: its log's aliases changed.
    bool RowGreyGet(int row) const;

    // ---- Logs ----
    void LogActivate(int row);
    void LogDeactivate(int row);
    void LogsDeactivateAll();
    void ScheduleTick() override;

    // ---- Commands ----
    void OnNewLog();
    void OnDeleteLog();
    void OnLogSettings();
    void OnExportLog();
    void OnScheduleEdit(int row);
    /// Whether a row is selected (the commands that need one).
    bool SelectionGet() const;

    // ---- The report's hooks ----
    void ItemCheckToggle(const ReportItem& item) override;
    void ItemClick(const ReportItem& item) override;
    void ItemDoubleClick(const ReportItem& item) override;
    void ItemRightClick(const ReportItem& item) override;
    bool ColumnClick(int column) override;
    bool ItemEditEnd(const ReportItem& item) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _OnDocumentClosing();
    void _OnInputAliasChanged(IO::AIO& input);
    void _StateShow(int row);
    void _RunningSet(const ExperimentHandle& experiment, bool running);
    void _Attempt(const std::function<void()>& change);
    void _LogChange(int row, const ExperimentHandle& experiment, const std::function<void()>& change);
    void _CountAdd(int delta);

    CLogDoc* _document;
    xstl::mem_cmd_ref_t<void, CLogView> _closingObserver;
    xstl::mem_cmd1_ref_t<void, ExperimentHandle, CLogView> _insertedObserver;
    xstl::mem_cmd1_ref_t<void, ExperimentHandle, CLogView> _removedObserver;
    xstl::mem_cmd1_ref_t<void, IO::AIO&, CLogView> _aliasObserver;
    std::vector<xstl::handle<IO::AIO>> _inputs; // observed for their alias
    bool _attached = false;
};

} // namespace Orvik::Quorvane::Database
