// What the chart bar's two buttons (1122 "&X Axis Settings", 1183 "&Y Axis
// Settings") do to the frame's active monitor; the widget finds the
// document and runs the dialogs modally through the callbacks (true: OK).
#pragma once

#include <functional>

#include "Input/ChartDialog.h"
#include "Input/ChartDocument.h"
#include "Input/ChartMemory.h"
#include "Input/YAxisSettingsDlg.h"

namespace Orvik::Quorvane::Input {

/// The X Axis Settings dialog on a copy of the settings, stored back with
/// notification on OK. True when stored.
bool XAxisSettingsEdit(IChartDocument& document, CChartMemory& memory, const std::function<bool(CChartDialog&)>& run);
/// The Y Axis Settings dialog on a copy whose YDecimals come from the
/// profile; on OK stored without notification, the chart view told to
/// apply them, and YDecimals written to the profile. True when stored.
bool YAxisSettingsEdit(IChartDocument& document, const std::function<bool(CYAxisSettingsDlg&)>& run);

} // namespace Orvik::Quorvane::Input
