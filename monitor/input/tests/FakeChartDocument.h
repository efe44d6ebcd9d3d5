// A chart document for the tests: settings, pending flag, report colours and
// the profile's "y-decimal" in plain members.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "Input/ChartDocument.h"

namespace InputTest {

// Stands in for a chart document by keeping whatever it is given in public members, so a test can
// preset state before a call and inspect it afterwards. Reading and storing the settings also
// raise counters, and each colour report is appended whole, so repeated calls and their order stay
// visible.
class FakeChartDocument : public Orvik::Quorvane::Input::IChartDocument {
public:
    using ChartSettings = Orvik::Quorvane::Input::ChartSettings;

    ChartSettings ChartSettingsGet() override
    {
        ++reads;
        return settings;
    }
    void ChartSettingsSet(const ChartSettings& s, bool notify) override
    {
        settings = s;
        notifications += notify ? 1 : 0;
        ++stores;
    }
    bool ChartSettingsPendingGet() const override { return pending; }
    void ChartSettingsPendingSet(bool value) override { pending = value; }
    void ReportColorsSet(const std::map<unsigned short, std::uint32_t>& colours) override
    {
        reports.push_back(colours);
    }
    // The fallback is answered until a value is stored; a stored 0 counts as a value.
    std::int32_t YDecimalsProfileGet(std::int32_t fallback) const override { return yDecimals.value_or(fallback); }
    void YDecimalsProfileSet(std::int32_t decimals) override { yDecimals = decimals; }

    ChartSettings settings;
    bool pending = false;
    int notifications = 0;
    int stores = 0;
    int reads = 0;
    std::vector<std::map<unsigned short, std::uint32_t>> reports;
    std::optional<std::int32_t> yDecimals;
};

} // namespace InputTest
