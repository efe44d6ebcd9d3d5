#include "Viewer/YAxisSettingsModel.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "Chart/ChartModel.h"

namespace Orvik::Quorvane::Viewer {

namespace {

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A number the value fields hold: a finite single-precision value.
std::optional<float> Number(const std::string& text)
{
    const std::string trimmed = Trimmed(text);
    double value = 0.0;
    const char* end = trimmed.data() + trimmed.size();
    const auto result = std::from_chars(trimmed.data(), end, value);
    if (trimmed.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(value);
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
    const std::string decimals = Trimmed(decimalsText);
    int places = -1;
    const char* end = decimals.data() + decimals.size();
    const auto result = std::from_chars(decimals.data(), end, places);
    if (decimals.empty() || result.ec != std::errc() || result.ptr != end || places < 0 || places > MaximumDecimals)
        return "Please enter an integer between 0 and 8.";
    settings.autoScale = autoScale;
    settings.maximum = *maximum;
    settings.minimum = *minimum;
    if (settings.maximum < settings.minimum) std::swap(settings.maximum, settings.minimum);
    settings.decimals = places;
    return std::nullopt;
}

} // namespace Orvik::Quorvane::Viewer
