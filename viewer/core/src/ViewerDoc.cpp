/*
 * Lists which input and statistic each chart series comes from, builds the title with its marks,
 * and changes series colours.
 */
#include "Viewer/ViewerDoc.h"

namespace Orvik::Quorvane::Viewer {

std::vector<CViewerData::SeriesSource> CViewerData::SeriesSources() const
{
    std::vector<SeriesSource> sources;
    // The shorter list ends the walk. Series run input by input, then by statistic: selected {1,
    // 0, 1} with two statistics gives inputs 0, 0, 2, 2.
    for (std::size_t input = 0; input < inputs.size() && input < selected.size(); ++input) {
        if (!selected[input]) continue;
        for (std::uint32_t bit : Database::StatisticBitsOf(mask))
            sources.push_back({input, bit});
    }
    return sources;
}

std::array<LogMark, 2> LogMarks(const std::string& standInNote, const std::string& missingRowsNote)
{
    return {LogMark{StandInSign, standInNote}, LogMark{MissingRowsSign, missingRowsNote}};
}

std::string CViewerData::TitleGet() const
{
    std::string title = path.string();
    for (const LogMark& mark : MarksGet())
        if (!mark.note.empty()) title += std::string(" (") + mark.sign + ")";
    return title;
}

void CQVViewerDoc::ColourSet(int series, std::uint32_t colour)
{
    // An index outside the list changes nothing.
    if (series >= 0 && static_cast<std::size_t>(series) < _data.colours.size())
        _data.colours[static_cast<std::size_t>(series)] = colour;
}

} // namespace Orvik::Quorvane::Viewer
