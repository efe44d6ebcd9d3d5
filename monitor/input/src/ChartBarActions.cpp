/*
 * Runs each axis dialog on a copy of the document's chart settings and writes it back only when
 * the run callback returns true, so a cancelled dialog leaves the document's settings as they
 * were.
 */
#include "Input/ChartBarActions.h"

namespace Orvik::Quorvane::Input {

bool XAxisSettingsEdit(IChartDocument& document, CChartMemory& memory, const std::function<bool(CChartDialog&)>& run)
{
    ChartSettings copy = document.ChartSettingsGet();
    CChartDialog dialog(copy, memory);
    if (!run(dialog)) return false;
    document.ChartSettingsSet(copy, true);
    return true;
}

bool YAxisSettingsEdit(IChartDocument& document, const std::function<bool(CYAxisSettingsDlg&)>& run)
{
    ChartSettings copy = document.ChartSettingsGet();
    // The profile's decimals replace the document's before the constructor reads them.
    copy.YDecimals = document.YDecimalsProfileGet(copy.YDecimals);
    CYAxisSettingsDlg dialog(copy);
    if (!run(dialog)) return false;
    document.ChartSettingsSet(copy, false);
    document.ChartSettingsPendingSet(true);
    document.YDecimalsProfileSet(copy.YDecimals);
    return true;
}

} // namespace Orvik::Quorvane::Input
