// The chart widget: paints a CChartModel with QPainter. Above the plot a
// toolbar ("&Data Viewer" and the program's own commands), left the value
// axis, right the second value axis and the legend of the shown series, below
// the time axis and, while scrolling, a scroll bar over the points.
//
// The model may be written on any thread; the widget lives on the GUI thread
// and repaints when its owner calls Refresh().
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QStaticText>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Chart/ChartModel.h"

class QAction;
class QDialog;
class QScrollBar;
class QToolBar;

namespace Orvik::Chart {

class CChartWidget : public QWidget {
    Q_OBJECT
public:
    /// The toolbar's own command: a table of the visible points.
    static constexpr int kDataViewerCommand = 29457;

    /// Paints `model`, or a model of its own when none is given.
    explicit CChartWidget(std::shared_ptr<CChartModel> model = {}, QWidget* parent = nullptr);
    ~CChartWidget() override;

    CChartModel& Model() const { return *_model; }
    const std::shared_ptr<CChartModel>& ModelShared() const { return _model; }

    /// Re-reads the model: toolbar and scroll bar, then a repaint of the
    /// chart between them.
    void Refresh();
    /// Paints the chart (all but the toolbar and the scroll bar) over `size`.
    void Render(QPainter& painter, QSize size) const;
    /// The plot rectangle in widget coordinates, and its width.
    QRect PlotRectGet() const;
    /// The least plot a window keeps readable.
    static constexpr QSize kPlotLeast{160, 80};
    /// Room for a plot of kPlotLeast with the axes' texts around it, the
    /// toolbar and the scroll bar; the legend takes from the plot's width,
    /// half of the room at the most.
    QSize minimumSizeHint() const override;
    int PlotWidthGet() const { return PlotRectGet().width(); }

    /// A toolbar button that emits CommandIssued(id).
    void CommandAdd(int id, const QString& caption, const QIcon& icon = {});
    void CommandEnable(int id, bool enabled);
    QAction* CommandAction(int id) const;
    QToolBar* Toolbar() const { return _toolbar; }
    /// The context menu's "&Legend" and "&Toolbar" switches.
    QAction* LegendAction() const { return _legendAction; }
    QAction* ToolbarAction() const { return _toolbarAction; }

    /// Opens the table of the visible points (non-modal, deleted on close).
    QDialog* DataViewerShow();

    /// The series whose legend entry lies under `position`, or -1.
    int LegendSeriesAt(QPoint position) const;
    /// Asks the user for a colour (current colour given); nothing: cancelled.
    using ColorPicker = std::function<std::optional<std::uint32_t>(std::uint32_t current, QWidget* parent)>;
    void ColorPickerSet(ColorPicker picker) { _picker = std::move(picker); }

    /// What the user can change (legend, toolbar, series colours), as
    /// versioned JSON bytes.
    QByteArray LayoutSave() const;
    /// Applies a saved layout. A missing, damaged or newer one changes
    /// nothing: false, and `reason` says why.
    bool LayoutLoad(const QByteArray& bytes, std::string& reason);

    /// 0x00BBGGRR words and Qt colours.
    static QColor ColorFrom(std::uint32_t word);
    static std::uint32_t ColorTo(const QColor& colour);

signals:
    void CommandIssued(int id);
    /// The user picked a new colour for a series (already in the model).
    void SeriesColorChanged(int series, quint32 colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Geometry;
    Geometry GeometryGet_(const CChartModel::Frame& frame, QRect area) const;
    QRect ChartArea_() const;
    void Sync_();
    void Paint_(QPainter& painter, QRect area) const;
    void Paint_(QPainter& painter, const CChartModel::Frame& frame, const Geometry& geometry) const;
    /// The width of a text in the widget's font, measured once.
    int TextWidth_(const QString& text) const;
    /// A line of text placed in `rect` by the alignment `flags`, laid out once.
    void DrawText_(QPainter& painter, const QRect& rect, int flags, const QString& text) const;

    std::shared_ptr<CChartModel> _model;
    QToolBar* _toolbar;
    QScrollBar* _scroll;
    QSize _least; // minimumSizeHint, as the last Sync_ found it
    QAction* _legendAction;
    QAction* _toolbarAction;
    ColorPicker _picker;
    static constexpr qsizetype kWidthsKept = 512;
    mutable QHash<QString, int> _widths; // by text, in _widthsFont
    mutable QFont _widthsFont;
    static constexpr qsizetype kTextsKept = 512;
    mutable QHash<QString, QStaticText> _texts; // by text, laid out in _textsFont
    mutable QFont _textsFont;
};

} // namespace Orvik::Chart
