/*
 * Turns a chart's Y-axis settings into texts for editing and, in Check, reads the texts back,
 * writing to the settings only once all three are valid.
 */
#include "Viewer/YAxisSettingsModel.h"

#include <cmath>
#include <limits>
#include <utility>

#include "Chart/ChartModel.h"
#include "text/TypedNumber.h"

namespace Orvik::Quorvane::Viewer {

namespace {

// A number the value fields hold: a finite single-precision value.
std::optional<float> Number(const std::string& text)
{
    const std::optional<double> value = Text::TypedNumberRead<double>(text);
    // Tested while still a double, because converting a value beyond the float range, such as
    // 1e39, would be undefined.
    if (!value || std::abs(*value) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(*value);
}

} // namespace

CYAxisSettingsModel::CYAxisSettingsModel(const CViewerChart::YSettings& settings)
    : autoScale(settings.autoScale), maximumText(Chart::NumberText(static_cast<float>(settings.maximum), 6)),
      minimumText(Chart::NumberText(static_cast<float>(settings.minimum), 6)),
      decimalsText(std::to_string(settings.decimals))
{
}

std::optional<std::string> CYAxisSettingsModel::Check(CViewerChart::YSettings& settings) const
{
    const std::optional<float> maximum = Number(maximumText);
    const std::optional<float> minimum = Number(minimumText);
    if (!maximum || !minimum) return "Please enter a number.";
    const std::optional<int> places = Text::TypedNumberRead<int>(decimalsText);
    // The 8 in the message is plain text and does not follow MaximumDecimals.
    if (!places || *places < 0 || *places > MaximumDecimals) return "Please enter an integer between 0 and 8.";
    settings.autoScale = autoScale;
    settings.maximum = *maximum;
    settings.minimum = *minimum;
    // Limits typed the wrong way round are accepted: maximum 1 and minimum 5 become 5 and 1.
    if (settings.maximum < settings.minimum) std::swap(settings.maximum, settings.minimum);
    settings.decimals = *places;
    return std::nullopt;
}

} // namespace Orvik::Quorvane::Viewer
