// The logic of the "Y Axis Settings" dialog (template 217): automatic
// scaling, bounds and decimals of the chart's value axis, on the caller's
// copy of the chart settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Input/ChartSettings.h"

namespace Orvik::Quorvane::Input {

class CYAxisSettingsDlg {
public:
    static constexpr char Caption[] = "Y Axis Settings";
    static constexpr char DistinctText[] = "Please enter distinct Min and Max Y Axis values";

    enum Control : std::int32_t { Maximum = 1184, DecimalPlaces = 1185, AutoScale = 1186, Minimum = 1187 };

    struct Controls {
        bool autoScale = false;
        std::string maximum;
        std::string minimum;
        std::string decimals;
    };

    struct Failure {
        Control control;
        std::string message;
    };

    explicit CYAxisSettingsDlg(ChartSettings& settings);

    Controls ControlsGet() const;
    /// The Min and Max edits are enabled exactly while auto scale is off.
    static bool LimitsEnabled(bool autoScale) { return !autoScale; }
    /// OK: nullopt when the dialog closes, the settings written (a minimum
    /// above the maximum stored swapped); otherwise the dialog stays open.
    std::optional<Failure> Ok(const Controls& controls);

private:
    ChartSettings& _s;
};

} // namespace Orvik::Quorvane::Input
