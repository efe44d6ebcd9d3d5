// The Y-axis settings dialog's logic: the texts of its fields, the checks of
// OK and the values it hands to the chart.
#pragma once

#include <optional>
#include <string>

#include "Viewer/ViewerChart.h"

namespace Orvik::Quorvane::Viewer {

class CYAxisSettingsModel {
public:
    static constexpr char Caption[] = "Y-Axis Settings";
    static constexpr int MaximumDecimals = 8;

    /// All four values start at 0; the chart fills them before showing it.
    CYAxisSettingsModel() = default;
    explicit CYAxisSettingsModel(const CViewerChart::YSettings& settings);

    bool autoScale = false;
    std::string maximumText = "0", minimumText = "0", decimalsText = "0";

    /// The message that keeps the dialog open, or the values (maximum below
    /// minimum: swapped).
    std::optional<std::string> Check(CViewerChart::YSettings& settings) const;
};

} // namespace Orvik::Quorvane::Viewer
