// The viewer's right pane: the chart widget showing what CViewerChart wrote,
// with the toolbar's "&Y-Axis Settings" button.
#pragma once

#include <QWidget>

#include "Viewer/ViewerChart.h"

namespace Orvik::Chart {
class CChartWidget;
}

namespace Orvik::Quorvane::Viewer {

class CQVViewerDoc;

class CChartView : public QWidget {
    Q_OBJECT

public:
    explicit CChartView(CQVViewerDoc& document, QWidget* parent = nullptr);

    CViewerChart& ChartGet() { return _chart; }
    Chart::CChartWidget* Widget() const { return _widget; }

    void ChartReset();
    /// Draws the document's data and gives the document the series colours.
    void DataLoad();
    void SeriesHide(int series);
    void SeriesShow(int series);
    std::uint32_t SeriesColorGet(int series) const;
    /// Opens "Y-Axis Settings" and applies it.
    void YAxisSettings();

signals:
    /// The user recoloured a series in the chart.
    void ColoursChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CQVViewerDoc& _document;
    Chart::CChartWidget* _widget;
    CViewerChart _chart;
};

} // namespace Orvik::Quorvane::Viewer
