/*
 * Keeps the list of charted series and whether each one is plotted. Fill builds one row per series
 * in the order of SeriesSources; the click methods change the marks and return the changes, so
 * that the caller can pass them on.
 */
#include "Viewer/IOListModel.h"

#include "Viewer/Units.h"
#include "Viewer/ViewerChart.h"

namespace Orvik::Quorvane::Viewer {

void CIOListModel::Fill(const CViewerData& data, bool keepMarks)
{
    std::vector<Row> rows;
    for (const CViewerData::SeriesSource& source : data.SeriesSources()) {
        const InputRecord& input = data.inputs[source.input];
        const std::size_t index = rows.size();
        Row row{SeriesNameBuild(input.alias, source.bit), UnitSymbol(input.unit),
                index < data.colours.size() ? data.colours[index] : 0, true};
        // Marks are carried over by position, so keepMarks makes sense only while the series keep
        // their order.
        if (keepMarks && index < _rows.size()) row.plotted = _rows[index].plotted;
        rows.push_back(std::move(row));
    }
    if (!keepMarks) _allPlotted = true;
    _rows = std::move(rows);
}

std::vector<CIOListModel::Change> CIOListModel::RowClick(int row)
{
    if (row < 0 || row >= static_cast<int>(_rows.size())) return {};
    Row& target = _rows[static_cast<std::size_t>(row)];
    target.plotted = !target.plotted;
    return {{row, target.plotted}};
}

std::vector<CIOListModel::Change> CIOListModel::HeaderClick()
{
    std::vector<Change> changes;
    if (_rows.empty()) return changes;
    for (std::size_t row = 0; row < _rows.size(); ++row) {
        // Hiding all spares row 0: of three plotted rows, rows 1 and 2 go and the first stays. The
        // next click shows all three.
        const bool shown = !_allPlotted || row == 0;
        _rows[row].plotted = shown;
        changes.push_back({static_cast<int>(row), shown});
    }
    _allPlotted = !_allPlotted;
    return changes;
}

} // namespace Orvik::Quorvane::Viewer
