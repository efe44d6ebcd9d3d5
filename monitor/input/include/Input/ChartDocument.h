// What the chart view, the chart bar and the axis dialogs need of the input
// monitor document they work for. The document implements it; tests fake it.
// Every call comes from the user interface thread.
#pragma once

#include <cstdint>
#include <map>

#include "Input/ChartSettings.h"

namespace Orvik::Quorvane::Input {

class IChartDocument {
public:
    virtual ~IChartDocument() = default;

    /// A copy of the chart settings, as the document refreshes them.
    virtual ChartSettings ChartSettingsGet() = 0;
    /// Stores the settings; with notify, the views apply them at once.
    virtual void ChartSettingsSet(const ChartSettings& settings, bool notify) = 0;
    /// Set when the value-axis settings wait to be applied by the chart view.
    virtual bool ChartSettingsPendingGet() const = 0;
    virtual void ChartSettingsPendingSet(bool pending) = 0;
    /// The series colours (0x00BBGGRR by input id) for the real-time report.
    virtual void ReportColorsSet(const std::map<unsigned short, std::uint32_t>& colours) = 0;
    /// The profile value "Settings" / "y-decimal", `fallback` when absent.
    virtual std::int32_t YDecimalsProfileGet(std::int32_t fallback) const = 0;
    virtual void YDecimalsProfileSet(std::int32_t decimals) = 0;
};

} // namespace Orvik::Quorvane::Input
