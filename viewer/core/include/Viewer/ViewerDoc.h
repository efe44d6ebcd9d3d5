// The viewer's document: what the last successful load gave. A load builds a
// fresh CViewerData and hands it over only when it succeeded, so a stopped,
// failed or cancelled load leaves what is shown as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Viewer/LogReader.h"

namespace Orvik::Quorvane::Viewer {

/// What the viewer shows beside the name of a log made on a stand-in.
inline constexpr char StandInSign[] = "Stand-in readings, not measurements";

struct CViewerData {
    std::filesystem::path path;
    /// One per AliasTable row; a plotted input's unit is its axis's unit.
    std::vector<InputRecord> inputs;
    std::vector<std::int32_t> selected; ///< per input: 1 when plotted
    std::uint32_t mask = 0;             ///< statistics chosen
    std::int32_t statisticsMinusOne = -1;
    std::int32_t seriesCount = 0;
    std::int64_t pointCount = 0;
    std::vector<float> values; ///< series-major; MissingValue for none
    std::vector<LogTime> times;
    std::vector<float> elapsed; ///< minutes
    std::vector<std::int32_t> yFlags, y2Flags;
    std::vector<std::uint32_t> colours; ///< 0x00BBGGRR, given by the chart
    LogTime firstTime, lastTime;
    double interval = 0.0;
    std::int32_t mode = 0;
    std::uint32_t infoType = 0;
    std::string standInNote; ///< what a log made on a stand-in says of itself
    bool rounding = false;
    std::int32_t xChoice = 1;
    std::int32_t yUnit = 1, y2Unit = 10;

    /// Alias of series s (the input it belongs to) and its statistic bit.
    struct SeriesSource {
        std::size_t input = 0;
        std::uint32_t bit = 0;
    };
    std::vector<SeriesSource> SeriesSources() const;
    /// The log as the window and the chart name it: its path, followed for
    /// a log made on a stand-in by the sign that says so.
    std::string TitleGet() const;
};

class CQVViewerDoc {
public:
    const CViewerData& Data() const { return _data; }
    /// Takes a load that succeeded.
    void DataTake(CViewerData data) { _data = std::move(data); }
    bool Loaded() const { return _data.seriesCount > 0; }
    void ColourSet(int series, std::uint32_t colour);
    void ColoursSet(std::vector<std::uint32_t> colours) { _data.colours = std::move(colours); }

    /// Last sizes of the panes, written to the profile at exit.
    int chartWidth = 100, chartHeight = 100, listWidth = 168, listHeight = 100;

private:
    CViewerData _data;
};

} // namespace Orvik::Quorvane::Viewer
