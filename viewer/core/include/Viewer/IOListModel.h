// The input list's logic: a row per plotted series with its name, unit
// symbol, colour and "Plot" mark, and what row and header clicks show or
// hide.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Viewer/ViewerDoc.h"

namespace Orvik::Quorvane::Viewer {

class CIOListModel {
public:
    static constexpr char EmptyText[] = "Load Quorvane Database";

    struct Row {
        std::string name;
        std::string symbol;
        std::uint32_t colour = 0;
        bool plotted = true;
    };
    /// Rebuilds the rows from the document; every row plotted again when
    /// `keepMarks` is off.
    void Fill(const CViewerData& data, bool keepMarks = false);
    const std::vector<Row>& Rows() const { return _rows; }

    /// What a click changes: the series to show or hide, in order.
    struct Change {
        int series;
        bool shown;
    };
    std::vector<Change> RowClick(int row);
    /// All plotted: only series 0 stays; else every series is plotted.
    std::vector<Change> HeaderClick();

private:
    std::vector<Row> _rows;
    bool _allPlotted = true;
};

} // namespace Orvik::Quorvane::Viewer
