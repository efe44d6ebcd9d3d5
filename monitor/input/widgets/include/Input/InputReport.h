// The real-time report: one row for every user-visible input (check box:
// plotted by the chart; alias; latest value; unit; time), in the input
// monitor's "Real-Time Report" bar. Values reach it through the pending map
// of CInputReportCore and are written here on the user interface thread, once a
// second at the most (Ui::CRefreshPacer).
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include <QElapsedTimer>
#include <QStringList>

#include "Input/InputReportCore.h"
#include "Shell/BaseReportView.h"
#include "Shell/DeviceAccess.h"
#include "Ui/RefreshPacer.h"
#include "io/AInput.h"
#include "xstl/command.h"
#include "xstl/handle.h"

namespace Orvik::Quorvane::Input {

class CInputDoc;

class CInputReport : public CBaseReportView {
    Q_OBJECT
public:
    enum Column : int { Check = 0, Alias = 1, Value = 2, Units = 3, TimeStamp = 4 };
    static constexpr char ActiveLogsText[] = "It is not possible to change input aliases while logs are active.\n";
    static constexpr char DuplicateAliasText[] = "It is not possible for two probes to have the same input alias.\n";

    /// Opens a device access (device_access_error passes on).
    explicit CInputReport(CInputDoc& document, QWidget* parent = nullptr);
    ~CInputReport() override;

    /// Columns, the closing observer, then the rows.
    void OnInitialUpdate();

    // ---- Hooks of the report view ----
    void ItemsFill() override;
    void ItemClick(const ReportItem& item) override;
    bool ColumnClick(int column) override;
    bool ItemEditEnd(const ReportItem& item) override;
    void ItemCheckToggle(const ReportItem& item) override;

    using CBaseReportView::ItemGet;
    /// The row of an input id; unavailable without one.
    int ItemGet(unsigned short id) const;
    /// The input of a row: invalid_argument for a row out of range,
    /// unavailable "node" when the engine no longer has it.
    xstl::handle<IO::AInput> ItemGet(int row) const;
    int CheckedCount() const;

    /// The units a row's unit cell offers (full names, ascending code);
    /// empty: the cell is not edited.
    QStringList UnitChoices(int row) const;
    /// Moves the cell being edited: 'U', 'D', 'L' or 'R'.
    void EditNavigate(int row, int column, char direction);

    void ColorsSet(const std::map<unsigned short, std::uint32_t>& colours);
    void ClipboardCopy();
    void OnDocumentClosing();

    CInputReportCore& Core() { return *_core; }
    /// Writes what waits in the pending map (the drain pacer runs it).
    void DrainRun();
    /// How often the profile's precisions are read again: an edit shows in
    /// the values that come after.
    static constexpr qint64 PrecisionsMilliseconds = 1000;

protected:
    bool viewportEvent(QEvent* event) override;

private:
    CInputDoc& _document;
    CDeviceAccess _access;
    Ui::CRefreshPacer _drain; // before the core, which asks it from the input threads
    ReportPrecisions _precisions;
    QElapsedTimer _precisionsRead; // invalid until the profile is first read
    std::unique_ptr<CInputReportCore> _core;
    int _checkedCount = 0;
    bool _closed = false;
    xstl::mem_cmd_ref_t<void, CInputReport> _closingObserver;
};

} // namespace Orvik::Quorvane::Input
