/*
 * Carries the Y axis limits, decimals and auto-scale flag between a ChartSettings and the texts of
 * a dialog. ControlsGet formats the current values; Ok parses the edited texts and writes the
 * settings only after every check has passed, so a refusal leaves them as they were.
 */
#include "Input/YAxisSettingsDlg.h"

#include <utility>

#include "Input/DialogText.h"

namespace Orvik::Quorvane::Input {

CYAxisSettingsDlg::CYAxisSettingsDlg(ChartSettings& settings) : _s(settings) {}

CYAxisSettingsDlg::Controls CYAxisSettingsDlg::ControlsGet() const
{
    return {_s.AutoScaling(), FloatText(_s.YMaximum), FloatText(_s.YMinimum), std::to_string(_s.YDecimals)};
}

std::optional<CYAxisSettingsDlg::Failure> CYAxisSettingsDlg::Ok(const Controls& c)
{
    const auto decimals = IntegerParse(c.decimals, 0, kDecimalsMost);
    if (!decimals) return Failure{DecimalPlaces, IntegerRangeText(0, kDecimalsMost)};
    // Bounds are stored as floats: what a float cannot hold is refused.
    const auto bound = [](const std::string& text) {
        const auto value = FloatParse(text);
        return value && *value >= -3.4e38 && *value <= 3.4e38 ? value : std::nullopt;
    };
    const std::string refusal = "Please enter a number between -3.4e+38 and 3.4e+38.";
    auto maximum = bound(c.maximum);
    if (!maximum) return Failure{Maximum, refusal};
    auto minimum = bound(c.minimum);
    if (!minimum) return Failure{Minimum, refusal};

    float low = static_cast<float>(*minimum);
    float high = static_cast<float>(*maximum);
    // Compared after narrowing, so two texts that differ only beyond float precision count as
    // equal.
    if (low == high) return Failure{Minimum, DistinctText};
    // Reversed limits are accepted: minimum 50 and maximum 10 are stored as 10 and 50.
    if (low > high) std::swap(low, high);
    _s.YAutoScale = c.autoScale ? 1 : 0;
    _s.YMinimum = low;
    _s.YMaximum = high;
    _s.YDecimals = *decimals;
    return std::nullopt;
}

} // namespace Orvik::Quorvane::Input
