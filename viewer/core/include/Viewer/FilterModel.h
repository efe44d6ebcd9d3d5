// What the database filter does, without its widgets: the rows and their
// check marks, the statistic boxes, the axis lists and their preselection,
// the time range and the checks of OK, which turn the controls into a load
// request and, once the load succeeded, into the document's data.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Viewer/LogReader.h"
#include "Viewer/Units.h"
#include "Viewer/ViewerDoc.h"

namespace Orvik::Quorvane::Viewer {

/// The profile's "Default Units" values; a value outside the unit table
/// counts as absent.
struct FilterDefaults {
    std::int32_t xAxis = Minutes;
    std::optional<std::int32_t> yAxis, y2Axis;
};

/// What OK asks the loader for, and what the document takes from it.
struct FilterPlan {
    LoadRequest request;
    CViewerData data; ///< everything but the loaded arrays and colours
};

class CDbFilterModel {
public:
    static constexpr char Caption[] = "Database Filter";
    /// Statistic bits of the boxes "Instantaneous", "Average", "Stddev",
    /// "Max", "Min", "Spread".
    static constexpr std::array<std::uint32_t, 6> StatisticBits = {1, 2, 4, 8, 16, 32};

    CDbFilterModel(std::filesystem::path path, ScanResult scan, const FilterDefaults& defaults, bool rounding);

    std::string CaptionGet() const;
    const ScanResult& ScanGet() const { return _scan; }

    // ---- Rows ----
    const std::vector<InputRecord>& Inputs() const { return _scan.inputs; }
    bool RowChecked(std::size_t row) const { return row < _checked.size() && _checked[row]; }
    void RowClick(std::size_t row);
    /// Unchecks every row when the last header click (or the start) left
    /// them all checked, else checks every row.
    void HeaderClick();

    // ---- Controls ----
    std::array<bool, 6> statistics{};
    bool StatisticEnabled(std::size_t box) const { return (_scan.infoType & StatisticBits[box]) != 0; }
    std::string TotalText() const;
    bool filter = false;
    std::string nText = "1";
    /// Date pickers, and the time pickers' time of day; the time pickers
    /// keep the dates of the presets.
    std::chrono::year_month_day startDate, endDate;
    std::chrono::seconds startTime{0}, endTime{0};
    std::vector<std::string> xList;
    int xIndex = 0;
    std::vector<std::string> yList, y2List;
    int yIndex = -1, y2Index = -1; ///< -1: no selection
    bool rounding = false;
    bool RoundingEnabled() const { return !_scan.gaps; }
    std::string RoundingCaption() const { return _scan.gaps ? "Gaps Present" : "Round"; }

    // ---- OK ----
    /// The message that keeps the dialog open, or the plan of the load.
    std::optional<std::string> Prepare(FilterPlan& plan) const;
    /// The effective range: the dates only narrow the presets.
    LogTime StartGet() const;
    LogTime EndGet() const;

private:
    std::filesystem::path _path;
    ScanResult _scan;
    std::vector<bool> _checked;
    bool _allChecked = true;
    std::chrono::year_month_day _startPreset, _endPreset;
};

/// A load's arrays into the plan's data: the document's new content.
CViewerData DataMake(FilterPlan plan, LoadResult result);

} // namespace Orvik::Quorvane::Viewer
