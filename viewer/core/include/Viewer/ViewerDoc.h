// The viewer's document: what the last successful load gave. A load builds a
// fresh CViewerData and hands it over only when it succeeded, so a stopped,
// failed or cancelled load leaves what is shown as it was.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Viewer/LogReader.h"

namespace Orvik::Quorvane::Viewer {

/// What the viewer shows beside the name of a log made on a stand-in.
inline constexpr char StandInSign[] = "Stand-in readings, not measurements";
/// What it shows beside the name of a log that may lack the rows of its
/// last seconds (Database::MissingRowsNote).
inline constexpr char MissingRowsSign[] = "Latest rows may be missing";

/// What a log says of itself: a short sign beside its name in the title and
/// the status bar, and the note it stands for, in the filter and the sign's
/// tool tip.
struct LogMark {
    const char* sign;
    std::string note; ///< empty: the log has nothing of the kind to say
};
/// A log's marks in the order they are shown, the stand-in's first.
std::array<LogMark, 2> LogMarks(const std::string& standInNote, const std::string& missingRowsNote);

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
    std::string missingRowsNote; ///< what a log that may lack its latest rows says
    bool rounding = false;
    std::int32_t xChoice = 1;
    std::int32_t yUnit = 1, y2Unit = 10;

    /// Alias of series s (the input it belongs to) and its statistic bit.
    struct SeriesSource {
        std::size_t input = 0;
        std::uint32_t bit = 0;
    };
    std::vector<SeriesSource> SeriesSources() const;
    std::array<LogMark, 2> MarksGet() const { return LogMarks(standInNote, missingRowsNote); }
    /// The log as the window and the chart name it: its path, followed by
    /// the sign of each mark it has, in parentheses.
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
