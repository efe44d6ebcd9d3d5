// The input monitor document: the watched inputs, the chart settings, the
// report's column width, the display unit and the frame's bar layout, kept
// in the input monitor file (.qvi, Input/InputMonitorFile.h) after the frame
// placement. It notifies "input.insert" and "input.remove" with the input
// and "aspect.chart_settings" on its nonary subject. User interface thread.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <QByteArray>
#include <QString>

#include "Input/ChartDocument.h"
#include "Input/ChartSettings.h"
#include "Shell/BaseDoc.h"
#include "Shell/DeviceAccess.h"
#include "Shell/MainFrame.h"
#include "io/AInput.h"
#include "io/Unit.h"
#include "tessel/Behavior/unary_subject.h"
#include "xstl/command.h"
#include "xstl/handle.h"

namespace Orvik::Quorvane::Input {

using InputSubject = tessel::Behavior::unary_subject<xstl::handle<IO::AInput>, std::string>;

inline constexpr char AspectInputInsert[] = "input.insert";
inline constexpr char AspectInputRemove[] = "input.remove";
inline constexpr char AspectChartSettings[] = "aspect.chart_settings";

class CInputChart;
class CInputReport;

class CInputDoc : public CBaseDoc, public InputSubject, public IChartDocument, public IReportSource {
public:
    static constexpr int ResourceId = 130;
    static constexpr char DocumentString[] = "\nQuorvane Monitor Input Monitor\nQVI\nQVM Input Monitor Files "
                                             "(*.qvi)\n.qvi\nInput.Document\nQVM Input File";
    static constexpr char InvalidInputText[] =
        "An invalid Input was found and will be ignored. This file or the device configuration may be corrupt.";
    static constexpr char DifferentialReminder[] =
        "This configuration file contains differential thermocouples.\nPlease remember to set up the cooler side "
        "temperatures for probes, otherwise your readings may be inaccurate.\nIf you load the last workspace, the "
        "previous values for differential thermocouples stored in that workspace will be implemented.";

    /// Opens a device access (device_access_error passes on).
    CInputDoc();
    ~CInputDoc() override;

    /// Command 32804: a new monitor through the new-document routine.
    static CInputDoc* Create(bool addToWorkspace);

    // ---- CBaseDoc ----
    bool OnNewDocument() override;
    void OnCloseDocument() override;
    void Store(std::ostream& stream) override;
    void Load(std::istream& stream) override;
    void ConfigurationPathSet(CSetOnceString path) override;
    void LogsDeactivate() override {}

    // ---- Watched inputs ----
    const std::vector<xstl::handle<IO::AInput>>& InputsGet() const { return _inputs; }
    /// Appends when new (modified), notifies "input.insert" also when not;
    /// an observer's invalid_argument "Input" removes it again and passes on.
    void InputInsert(const xstl::handle<IO::AInput>& input);
    /// invalid_argument "Item" when not watched.
    void InputRemove(const xstl::handle<IO::AInput>& input);
    using InputSubject::notify;

    // ---- IChartDocument ----
    ChartSettings ChartSettingsGet() override;
    void ChartSettingsSet(const ChartSettings& settings, bool notify) override;
    bool ChartSettingsPendingGet() const override { return _pending; }
    void ChartSettingsPendingSet(bool pending) override { _pending = pending; }
    void ReportColorsSet(const std::map<unsigned short, std::uint32_t>& colours) override;
    std::int32_t YDecimalsProfileGet(std::int32_t fallback) const override;
    void YDecimalsProfileSet(std::int32_t decimals) override;

    // ---- IReportSource ----
    void ReportCopy() override;

    std::int32_t ReportColumnWidthGet() const { return _columnWidth; }
    void ReportColumnWidthSet(std::int32_t width);

    // Filled and applied by the input chart; writing them leaves the
    // document unmodified.
    QByteArray BarLayoutGet() const { return _barLayout; }
    void BarLayoutSet(const QByteArray& layout) { _barLayout = layout; }
    std::int32_t PanelPlacementGet() const { return _panelPlacement; }
    void PanelPlacementSet(std::int32_t word) { _panelPlacement = word; }
    Unit::Type DisplayUnitGet() const { return _displayUnit; }
    void DisplayUnitSet(Unit::Type unit) { _displayUnit = unit; }
    QString ConfigurationPathGet() const { return _configurationPath.Get(); }

    /// The first view of each kind, or null.
    CInputChart* ChartGet() const;
    CInputReport* ReportGet() const;

private:
    void ClosingSeen_() { _closingSeen = true; }
    void ReminderCheck_(const IO::AInput& input);

    // Keeps the device engine, and so the watched inputs, alive.
    CDeviceAccess _access;
    CSetOnceString _configurationPath;
    QByteArray _barLayout;
    std::int32_t _panelPlacement;
    Unit::Type _displayUnit;
    bool _pending = false;
    std::vector<xstl::handle<IO::AInput>> _inputs;
    std::int32_t _columnWidth;
    ChartSettings _settings;
    bool _reminderShown = false;
    // Set by the first observer of "aspect.closing": the views were told.
    bool _closingSeen = false;
    xstl::mem_cmd_ref_t<void, CInputDoc> _closingObserver;
};

} // namespace Orvik::Quorvane::Input
