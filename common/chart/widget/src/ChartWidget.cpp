/*
 * Draws frames taken from a chart model and turns clicks, scrolling and menu switches into changes
 * of that model. The settings live in the model: handlers write them there, and Sync_ copies them
 * back to the toolbar, the switches and the scroll bar with signals blocked. To paint, a
 * one-column frame goes through GeometryGet_ to find the plot, whose width then sets the columns
 * of the frame drawn. Hit tests and the minimum size use the same GeometryGet_. ChartArea_ reads
 * where the toolbar and scroll bar lie, so Sync_ has to run after a change before the area is
 * right.
 */
#include "Chart/ChartWidget.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QColorDialog>
#include <QDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStaticText>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace Orvik::Chart {

namespace {

constexpr int kMargin = 6;
constexpr int kGap = 4;              // between a label and what it labels
constexpr int kSwatch = 18;          // the line before a legend text
constexpr int kValueTickPixels = 30; // value ticks at least this far apart
// Pixel coordinates far outside the plot still clip; beyond this they would
// overflow the rasteriser.
constexpr double kFarOutside = 1e5;

constexpr char kLayoutFormat[] = "chart layout";
// LayoutSave writes this number; LayoutLoad takes whole numbers from 1 up to it and refuses higher
// ones.
constexpr int kLayoutVersion = 1;

// Reads the bytes as UTF-8, which is how QString::fromStdString decodes them.
QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

/// Maps values of an axis to pixel rows of the plot; an axis whose minimum
/// equals its maximum spans one unit around it.
class CValueScale {
public:
    CValueScale(const Axis& axis, const QRect& plot) : _plot(plot)
    {
        _low = axis.minimum;
        double span = axis.maximum - axis.minimum;
        // An infinite or NaN limit would turn each pixel row into NaN, so such an axis falls back
        // to 0 to 1.
        if (!std::isfinite(_low) || !std::isfinite(span)) {
            _low = 0.0;
            span = 1.0;
        }
        // Avoids dividing by zero in Y. With both limits at 5 the scale runs from 4.5 to 5.5, and
        // the value 5 lands halfway up the plot.
        if (span == 0.0) {
            _low -= 0.5;
            span = 1.0;
        }
        _span = span;
    }
    double Y(double value) const
    {
        // The minimum on the plot's bottom row, the maximum on its top row.
        const double y = _plot.bottom() - (value - _low) / _span * (_plot.height() - 1);
        // The result may still lie outside the plot, so callers have to clip or cut what they draw
        // with it.
        return std::clamp(y, _plot.top() - kFarOutside, _plot.bottom() + kFarOutside);
    }

private:
    QRect _plot;
    double _low;
    double _span;
};

// Measures the ticks exactly as they are printed, with the axis' decimals. No ticks give 0.
template <class Width> int WidestText(const Width& width, const std::vector<double>& ticks, int decimals)
{
    int widest = 0;
    for (const double tick : ticks)
        widest = std::max(widest, width(Text(NumberText(tick, decimals))));
    return widest;
}

/// The table of the data viewer: one row a visible point, a column for the
/// time and one for each shown series; values are read when shown.
class CVisiblePoints : public QAbstractTableModel {
public:
    // Keeps the first point, the row count, the time axis and the legend as they were when the
    // table opened. Later changes to these in the model do not reach the table; the shared pointer
    // keeps the model alive for it.
    CVisiblePoints(std::shared_ptr<CChartModel> model, const CChartModel::Frame& frame, QObject* parent)
        : QAbstractTableModel(parent), _model(std::move(model)), _first(frame.first), _rows(frame.end - frame.first),
          _time(frame.axes[static_cast<int>(AxisId::Time)]), _legend(frame.legend)
    {
        for (const auto& series : frame.series)
            _decimals.push_back(frame.axes[series.axis == 1 ? 1 : 0].decimals);
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // A cell has no children, so a valid parent gives no rows. Qt counts rows in int, hence
        // the cap.
        return parent.isValid() ? 0 : static_cast<int>(std::min<std::int64_t>(_rows, INT32_MAX));
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(_legend.size()) + 1;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        // The row stands for a fixed position, not a fixed measurement: once appends shift the
        // points, the same row reads the value that moved into its place.
        const std::int64_t point = _first + index.row();
        if (index.column() == 0) {
            // A label stored for the point wins over the computed time. Without one, point 40 at
            // 0.5 per point and one decimal reads "20.0".
            std::string label = _model->PointLabelGet(point);
            return Text(label.empty() ? NumberText(point * _time.perPoint, _time.decimals) : label);
        }
        const auto column = static_cast<std::size_t>(index.column() - 1);
        try {
            const double value = _model->ValueGet(_legend[column].series, point);
            return IsValue(value) ? Text(NumberText(value, _decimals[column])) : QString();
        } catch (const std::out_of_range&) {
            return {}; // the series went away while the table is open
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole) return {};
        // Row headers carry the chart's own point numbers, so a table opened on points 15 to 19
        // starts at 15, not at 0 or 1.
        if (orientation == Qt::Vertical) return QString::number(_first + section);
        if (section == 0) return Text(_time.title);
        return Text(_legend[static_cast<std::size_t>(section - 1)].text);
    }

private:
    std::shared_ptr<CChartModel> _model;
    std::int64_t _first;
    std::int64_t _rows;
    Axis _time;
    std::vector<CChartModel::LegendEntry> _legend;
    std::vector<int> _decimals;
};

} // namespace

// The layout of one frame in the coordinates of `area`. Title and legend stay null rectangles when
// the frame shows none, and Paint_ tests the legend's validity for that reason.
struct CChartWidget::Geometry {
    QRect area;
    QRect title;
    QRect plot;
    QRect legend;
    int legendRow = 0;
    int valueWidth = 0; // labels of the value axis
    int secondWidth = 0;
};

CChartWidget::CChartWidget(std::shared_ptr<CChartModel> model, QWidget* parent)
    : QWidget(parent), _model(model ? std::move(model) : std::make_shared<CChartModel>()), _toolbar(new QToolBar(this)),
      _scroll(new QScrollBar(Qt::Horizontal, this)), _legendAction(new QAction(tr("&Legend"), this)),
      _toolbarAction(new QAction(tr("&Toolbar"), this))
{
    // Qt no longer clears the background before a paint event, so Paint_ must cover its whole area
    // itself. The toolbar fills its own background for the same reason.
    setAttribute(Qt::WA_OpaquePaintEvent);
    _toolbar->setAutoFillBackground(true);
    _toolbar->setIconSize(QSize(16, 16));
    _toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QAction* viewer = _toolbar->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), tr("&Data Viewer"));
    // The id lets CommandAction and CommandEnable find this button like the program's own. Its
    // trigger opens the table directly and does not emit CommandIssued.
    viewer->setData(kDataViewerCommand);
    connect(viewer, &QAction::triggered, this, [this] { DataViewerShow(); });

    _legendAction->setCheckable(true);
    _toolbarAction->setCheckable(true);
    connect(_legendAction, &QAction::toggled, this, [this](bool on) {
        // The model has to be written before Refresh, because Sync_ sets the switch from the model
        // and would otherwise flip it back.
        _model->LegendShownSet(on);
        Refresh();
    });
    connect(_toolbarAction, &QAction::toggled, this, [this](bool on) {
        _model->ToolbarShownSet(on);
        Refresh();
    });
    addAction(_legendAction);
    addAction(_toolbarAction);
    // The context menu is built by Qt from the actions added to the widget, here the two switches
    // above.
    setContextMenuPolicy(Qt::ActionsContextMenu);

    _scroll->hide();
    connect(_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        // The bar's value is the first visible point, and the width of the range is kept: 15 to 20
        // moved to 3 becomes 3 to 8. A repaint is enough, as the bar already stands where the
        // model now is.
        const auto [start, end] = _model->VisibleRangeGet();
        _model->VisibleRangeSet(value, value + (end - start));
        update();
    });

    // The default picker opens Qt's colour dialog. A cancelled dialog returns an invalid colour,
    // which becomes nullopt and leaves the series as it is.
    _picker = [](std::uint32_t current, QWidget* parent) -> std::optional<std::uint32_t> {
        const QColor chosen = QColorDialog::getColor(ColorFrom(current), parent, tr("Series Color"));
        if (!chosen.isValid()) return std::nullopt;
        return ColorTo(chosen);
    };
    Sync_();
}

CChartWidget::~CChartWidget() = default;

QColor CChartWidget::ColorFrom(std::uint32_t word)
{
    // Red sits in the lowest byte: 0x0000FF is pure red and 0xFFFF00 is cyan. The top byte is
    // ignored and the colour is opaque.
    return QColor(static_cast<int>(word & 0xFF), static_cast<int>((word >> 8) & 0xFF),
                  static_cast<int>((word >> 16) & 0xFF));
}

std::uint32_t CChartWidget::ColorTo(const QColor& colour)
{
    // The reverse of ColorFrom; alpha is dropped and the top byte is 0.
    return static_cast<std::uint32_t>(colour.red()) | static_cast<std::uint32_t>(colour.green()) << 8 |
           static_cast<std::uint32_t>(colour.blue()) << 16;
}

void CChartWidget::Refresh()
{
    // Comes first because ChartArea_ depends on where this leaves the toolbar and the scroll bar.
    Sync_();
    // The chart only: the toolbar and the scroll bar repaint themselves when
    // Sync_ changed them.
    update(ChartArea_());
}

// Brings the child widgets in line with the model and finds the minimum size anew. It runs from
// the constructor, from Refresh and on each resize.
void CChartWidget::Sync_()
{
    const bool toolbarShown = _model->ToolbarShownGet();
    const bool legendShown = _model->LegendShownGet();
    {
        // Unblocked, setChecked would fire the toggled handlers, which write to the model and call
        // Refresh, and so this method again.
        const QSignalBlocker blockLegend(_legendAction), blockToolbar(_toolbarAction);
        _legendAction->setChecked(legendShown);
        _toolbarAction->setChecked(toolbarShown);
    }
    _toolbar->setVisible(toolbarShown);
    const int toolbarHeight = toolbarShown ? _toolbar->sizeHint().height() : 0;
    _toolbar->setGeometry(0, 0, width(), toolbarHeight);

    const std::int64_t points = _model->PointCountGet();
    // One column is enough here: the visible range, the axes and the texts are read, not the
    // series' values.
    const auto frame = _model->FrameGet(1, 1 << 30);
    const std::int64_t shown = frame.end - frame.first;
    // A bar is of use only when some points are out of view. QScrollBar works in int, so a count
    // beyond INT32_MAX goes without one.
    const bool scrolling = frame.scrolling && shown < points && points <= INT32_MAX;
    _scroll->setVisible(scrolling);
    if (scrolling) {
        // Setting the range can clamp the old value and report a change. The valueChanged handler
        // would then write a position nobody chose into the model.
        const QSignalBlocker block(_scroll);
        // The value is the first visible point, so it stops one page before the end: 100 points
        // with 20 shown give 0 to 80.
        _scroll->setRange(0, static_cast<int>(points - shown));
        _scroll->setPageStep(static_cast<int>(std::min<std::int64_t>(shown, INT32_MAX)));
        // An arrow click moves a tenth of the page but at least one point: with 5 shown, 5 / 10 is
        // 0 and becomes 1.
        _scroll->setSingleStep(std::max(1, static_cast<int>(shown / 10)));
        _scroll->setValue(static_cast<int>(frame.first));
        const int height = _scroll->sizeHint().height();
        _scroll->setGeometry(0, this->height() - height, width(), height);
    }

    // What the plot leaves to its texts, measured on an area far larger than
    // any: the legend, which gives way to the plot, counts for no width. A
    // change goes to the layout the widget lies in.
    constexpr int probe = 1 << 14;
    auto axesOnly = frame;
    axesOnly.legendShown = false;
    const QRect plot = GeometryGet_(axesOnly, QRect(0, 0, probe, probe)).plot;
    // What the probe loses to margins and texts is added to the least plot. If 80 of the 16384
    // pixels go to them, the least width is 80 + 160 = 240. The toolbar and scroll bar lie outside
    // the chart area, so their heights are added separately.
    const QSize least(probe - plot.width() + kPlotLeast.width(), probe - plot.height() + kPlotLeast.height() +
                                                                     toolbarHeight +
                                                                     (scrolling ? _scroll->sizeHint().height() : 0));
    // Sync_ also runs on each resize, so telling the layout without a change would make it work
    // again for nothing.
    if (least != _least) {
        _least = least;
        updateGeometry();
    }
}

QSize CChartWidget::minimumSizeHint() const
{
    return _least;
}

QRect CChartWidget::ChartArea_() const
{
    QRect area = rect();
    // isVisibleTo also answers true while the widget itself is not on screen yet, so the area is
    // right before the first show. QRect's bottom is its last row, hence the 1 added here and
    // taken off below.
    if (_toolbar->isVisibleTo(this)) area.setTop(_toolbar->geometry().bottom() + 1);
    if (_scroll->isVisibleTo(this)) area.setBottom(_scroll->geometry().top() - 1);
    return area;
}

int CChartWidget::TextWidth_(const QString& text) const
{
    // The labels of a repaint are mostly those of the last one: measuring
    // them again would be most of the repaint.
    if (_widthsFont != font() || _widths.size() > kWidthsKept) {
        // Widths hold for one font only. The size is tested before the insert, so at most 513
        // entries are held; then all go at once, which keeps passing labels from piling up.
        _widths.clear();
        _widthsFont = font();
    }
    const auto found = _widths.constFind(text);
    if (found != _widths.constEnd()) return *found;
    const int width = QFontMetrics(font()).horizontalAdvance(text);
    _widths.insert(text, width);
    return width;
}

void CChartWidget::DrawText_(QPainter& painter, const QRect& rect, int flags, const QString& text) const
{
    // Of the flags, AlignRight, AlignHCenter and AlignVCenter are looked at; without them the text
    // starts at the left and at the top.
    if (text.isEmpty()) return;
    // Laid out once, as the widths are measured once.
    if (_textsFont != painter.font() || _texts.size() > kTextsKept) {
        _texts.clear();
        _textsFont = painter.font();
    }
    auto laid = _texts.find(text);
    if (laid == _texts.end()) {
        QStaticText fresh(text);
        // QStaticText would otherwise guess the format and could take a title containing tags for
        // rich text.
        fresh.setTextFormat(Qt::PlainText);
        // Lays the text out in the painter's font, which size() below depends on. The cache is
        // emptied when that font changes.
        fresh.prepare(QTransform(), painter.font());
        laid = _texts.insert(text, fresh);
    }
    const QSizeF size = laid->size();
    double x = rect.left();
    // QRect::right() is the last column inside, so the edge the text ends at is one further.
    if (flags & Qt::AlignRight)
        x = rect.right() + 1 - size.width();
    else if (flags & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - size.width()) / 2.0;
    const double y = flags & Qt::AlignVCenter ? rect.top() + (rect.height() - size.height()) / 2.0 : rect.top();
    // Cut at the rectangle, as a text that does not fit always was.
    const bool cut = size.width() > rect.width();
    if (cut) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    painter.drawStaticText(QPointF(x, y), *laid);
    if (cut) painter.restore();
}

// Cuts the area down from the outside in: margin, title, legend, value axes, time axis. What is
// left is the plot, so the order decides which part gives up room to which.
CChartWidget::Geometry CChartWidget::GeometryGet_(const CChartModel::Frame& frame, QRect area) const
{
    const QFontMetrics metrics(font());
    const auto width = [this](const QString& text) { return TextWidth_(text); };
    const int line = metrics.height();
    Geometry geometry;
    geometry.area = area;
    QRect inner = area.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (!frame.title.empty()) {
        geometry.title = QRect(inner.left(), inner.top(), inner.width(), line + kGap);
        inner.setTop(geometry.title.bottom() + 1);
    }

    if (frame.legendShown && !frame.legend.empty()) {
        int widest = 0;
        for (const auto& entry : frame.legend)
            widest = std::max(widest, TextWidth_(Text(entry.text)));
        geometry.legendRow = line + 2;
        // The text needs 30 pixels around it: a widest entry of 100 asks for 130, but an inner
        // width of 200 allows 100. DrawText_ then cuts the longer entries.
        const int width = std::min(kGap + kSwatch + kGap + widest + kGap, inner.width() / 2);
        const int height =
            std::min(static_cast<int>(frame.legend.size()) * geometry.legendRow + 2 * kGap, inner.height());
        // Every docking word places the legend beside the plot, on the right.
        geometry.legend = QRect(inner.right() - width + 1, inner.top(), width, height);
        // The axes below are placed against this new right edge, so the second axis' labels end up
        // between plot and legend.
        inner.setRight(geometry.legend.left() - kMargin);
    }

    const Axis& value = frame.axes[static_cast<int>(AxisId::Value)];
    const Axis& second = frame.axes[static_cast<int>(AxisId::SecondValue)];
    const Axis& time = frame.axes[static_cast<int>(AxisId::Time)];
    const int most = std::max(1, inner.height() / kValueTickPixels);
    if (value.shown) {
        geometry.valueWidth =
            WidestText(width, ValueTicks(value.minimum, value.maximum, most, value.decimals), value.decimals);
        // The title is drawn turned by 90 degrees, so it takes a line's height from the width.
        inner.setLeft(inner.left() + geometry.valueWidth + kGap + (value.title.empty() ? 0 : line + kGap));
    }
    if (second.shown) {
        geometry.secondWidth =
            WidestText(width, ValueTicks(second.minimum, second.maximum, most, second.decimals), second.decimals);
        inner.setRight(inner.right() - geometry.secondWidth - kGap - (second.title.empty() ? 0 : line + kGap));
    }
    if (time.shown) inner.setBottom(inner.bottom() - line - kGap - (time.title.empty() ? 0 : line + kGap));
    // Room for half a time label at either end.
    inner.adjust(0, line / 2, -metrics.horizontalAdvance(QLatin1Char('0')) * 2, 0);
    // A very small window can leave nothing or less. The plot keeps at least one pixel each way,
    // since its width is the number of columns Paint_ asks the model for.
    if (inner.width() < 1) inner.setWidth(1);
    if (inner.height() < 1) inner.setHeight(1);
    geometry.plot = inner;
    return geometry;
}

QRect CChartWidget::PlotRectGet() const
{
    return GeometryGet_(_model->FrameGet(1, 1 << 30), ChartArea_()).plot;
}

// Draws at the painter's origin in the widget's font. It fills the same text caches as a repaint,
// so it belongs on the GUI thread too.
void CChartWidget::Render(QPainter& painter, QSize size) const
{
    Paint_(painter, QRect(QPoint(0, 0), size));
}

void CChartWidget::paintEvent(QPaintEvent*)
{
    // The toolbar and the scroll bar were placed by the last Refresh or resize.
    QPainter painter(this);
    Paint_(painter, ChartArea_());
}

void CChartWidget::Paint_(QPainter& painter, QRect area) const
{
    // The plot's width from a frame of one column, the columns from the
    // plot's width. The model's lock is held only while a frame is taken; a
    // writer between the two takes changes the layout at the next repaint.
    const Geometry geometry = GeometryGet_(_model->FrameGet(1, 1 << 30), area);
    const auto frame = _model->FrameGet(geometry.plot.width(), TextWidth_(QStringLiteral("0000.00")) * 2);
    Paint_(painter, frame, geometry);
}

void CChartWidget::Paint_(QPainter& painter, const CChartModel::Frame& frame, const Geometry& geometry) const
{
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    const QRect& plot = geometry.plot;
    // Pen, brush, font and clip change below; the matching restore hands a painter given to Render
    // back as it came.
    painter.save();
    // The rectangles were measured in the widget's font, so the texts must be drawn in it as well.
    painter.setFont(font());
    painter.fillRect(geometry.area, Qt::white);
    painter.setPen(Qt::black);
    if (!frame.title.empty()) DrawText_(painter, geometry.title, Qt::AlignCenter, Text(frame.title));

    // Value axes: labels and grid at round steps.
    const int most = std::max(1, plot.height() / kValueTickPixels);
    auto valueAxis = [&](const Axis& axis, bool right, int labelWidth) {
        if (!axis.shown) return;
        const CValueScale scale(axis, plot);
        for (const double tick : ValueTicks(axis.minimum, axis.maximum, most, axis.decimals)) {
            const int y = static_cast<int>(std::lround(scale.Y(tick)));
            // The grid follows the left axis. The second axis' ticks may fall on other rows and
            // get a label alone.
            if (!right) {
                painter.setPen(QColor(0xE0, 0xE0, 0xE0));
                painter.drawLine(plot.left(), y, plot.right(), y);
            }
            painter.setPen(Qt::black);
            const QRect label = right ? QRect(plot.right() + kGap + 1, y - line / 2, labelWidth, line)
                                      : QRect(plot.left() - kGap - labelWidth, y - line / 2, labelWidth, line);
            DrawText_(painter, label, (right ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                      Text(NumberText(tick, axis.decimals)));
        }
        if (axis.title.empty()) return;
        painter.save();
        // After the turn by -90 degrees the text reads upwards and its box extends one line to the
        // left of x. So x is the title's right edge, which is why the right-hand axis adds `line`.
        const int x = right ? plot.right() + kGap + labelWidth + kGap + line : plot.left() - kGap - labelWidth - kGap;
        painter.translate(x, plot.center().y());
        painter.rotate(-90);
        painter.drawText(QRect(-plot.height() / 2, -line, plot.height(), line), Qt::AlignCenter, Text(axis.title));
        painter.restore();
    };
    valueAxis(frame.axes[static_cast<int>(AxisId::Value)], false, geometry.valueWidth);
    valueAxis(frame.axes[static_cast<int>(AxisId::SecondValue)], true, geometry.secondWidth);

    // Time axis: a label under each tick, at the middle of its point's
    // slot, where the series draw that point.
    const double count = static_cast<double>(frame.end - frame.first);
    // With points 100 to 109 shown on a plot 200 pixels wide, point 103 lies at 3.5 / 10 * 200 =
    // 70 pixels from the left edge.
    auto xOf = [&](double point) { return plot.left() + (point - frame.first + 0.5) / count * plot.width(); };
    const Axis& time = frame.axes[static_cast<int>(AxisId::Time)];
    if (time.shown) {
        for (const auto& tick : frame.timeTicks) {
            const int x = static_cast<int>(std::lround(xOf(tick.point)));
            painter.setPen(QColor(0xE0, 0xE0, 0xE0));
            painter.drawLine(x, plot.top(), x, plot.bottom());
            painter.setPen(Qt::black);
            const QString label = Text(tick.label);
            const int width = TextWidth_(label);
            // The two spare pixels keep a layout slightly wider than the measured advance from
            // being cut.
            DrawText_(painter, QRect(x - width / 2 - 1, plot.bottom() + kGap, width + 2, line), Qt::AlignCenter, label);
        }
        if (!time.title.empty())
            DrawText_(painter, QRect(plot.left(), plot.bottom() + kGap + line + kGap, plot.width(), line),
                      Qt::AlignCenter, Text(time.title));
    }
    painter.setPen(Qt::gray);
    // drawRect reaches one pixel past the width and height it is given, so this border lies just
    // outside the plot on all four sides and covers no values.
    painter.drawRect(plot.adjusted(-1, -1, 0, 0));

    // Series: one bar a column from its minimum to its maximum, reaching over
    // to the previous column so the line stays joined; with fewer points than
    // columns, lines from point to point. Gaps break both.
    painter.setBrush(Qt::NoBrush);
    for (const auto& series : frame.series) {
        const CValueScale scale(frame.axes[series.axis == 1 ? 1 : 0], plot);
        const QColor colour = ColorFrom(series.colour);
        QPen pen(colour);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setClipping(false);
        if (!series.columns.empty()) {
            const double width = static_cast<double>(plot.width()) / static_cast<double>(series.columns.size());
            const Range* previous = nullptr;
            for (std::size_t c = 0; c < series.columns.size(); ++c) {
                const Range& column = series.columns[c];
                if (!column.Has()) {
                    previous = nullptr;
                    continue;
                }
                double low = column.min, high = column.max;
                // Closes a jump between neighbours: after 2 to 5, a column of 8 to 9 is drawn from
                // 5 to 9. After 10 to 12, one of 3 to 4 is drawn from 3 to 10. Overlapping ranges
                // need no change.
                if (previous && previous->max < low) low = previous->max;
                if (previous && previous->min > high) high = previous->min;
                // A one pixel wide bar: the raster engine fills it far faster
                // than it strokes a line.
                const int x = plot.left() + static_cast<int>(static_cast<double>(c) * width);
                // Clipped here: a clip region makes the raster engine fill
                // pixel by pixel.
                const int top = std::max(plot.top(), static_cast<int>(std::lround(scale.Y(high))));
                const int bottom = std::min(plot.bottom(), static_cast<int>(std::lround(scale.Y(low))));
                // The bar lies wholly above or below the plot: with rows 10 to 110, a bar on rows
                // 0 to 5 gives top 10 and bottom 5. It is no gap, so it still counts as the
                // neighbour the next bar joins to.
                if (bottom < top) {
                    previous = &column;
                    continue;
                }
                painter.fillRect(QRect(x, top, std::max(1, static_cast<int>(width)), bottom - top + 1), colour);
                previous = &column;
            }
        } else {
            // A line between two points may cross the plot's border at any height, so it needs a
            // real clip, unlike the bars.
            painter.setClipRect(plot);
            const double width = static_cast<double>(plot.width()) / std::max(1.0, count);
            QPainterPath path;
            bool open = false;
            for (std::size_t i = 0; i < series.points.size(); ++i) {
                const double value = series.points[i];
                if (!IsValue(value)) {
                    open = false;
                    continue;
                }
                const QPointF point(plot.left() + (static_cast<double>(i) + 0.5) * width, scale.Y(value));
                // A path with nothing but a moveTo draws nothing. In gap, 5, gap the 5 is neither
                // joined to a previous point nor followed by one, so it is drawn as a dot.
                const bool alone = !open && (i + 1 >= series.points.size() || !IsValue(series.points[i + 1]));
                if (alone) {
                    painter.drawPoint(point); // a value between two gaps still shows
                } else if (open) {
                    path.lineTo(point);
                } else {
                    // Starts a new piece of the same path after a gap; the pieces are stroked
                    // together at the end.
                    path.moveTo(point);
                }
                open = true;
            }
            painter.drawPath(path);
        }
    }
    // Drawing points leaves the clip at the plot, and the legend beside it would be cut away.
    painter.setClipping(false);

    // Legend: a line in the series' colour, then its text.
    if (geometry.legend.isValid()) {
        painter.setPen(Qt::gray);
        painter.setBrush(Qt::white);
        painter.drawRect(geometry.legend.adjusted(0, 0, -1, -1));
        for (std::size_t i = 0; i < frame.legend.size(); ++i) {
            const int top = geometry.legend.top() + kGap + static_cast<int>(i) * geometry.legendRow;
            // When the legend's height was limited by the area, rows that no longer fit whole are
            // left out.
            if (top + geometry.legendRow > geometry.legend.bottom() + 1) break;
            const int middle = top + geometry.legendRow / 2;
            QPen pen(ColorFrom(frame.legend[i].colour));
            pen.setWidth(2);
            painter.setPen(pen);
            painter.drawLine(geometry.legend.left() + kGap, middle, geometry.legend.left() + kGap + kSwatch, middle);
            painter.setPen(Qt::black);
            DrawText_(painter,
                      QRect(geometry.legend.left() + 2 * kGap + kSwatch, top,
                            geometry.legend.width() - 3 * kGap - kSwatch, geometry.legendRow),
                      Qt::AlignLeft | Qt::AlignVCenter, Text(frame.legend[i].text));
        }
    }
    painter.restore();
}

void CChartWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Sync_();
}

// Lays the legend out again from a fresh frame instead of remembering the last paint, so the
// answer fits the model as it is now.
int CChartWidget::LegendSeriesAt(QPoint position) const
{
    const auto frame = _model->FrameGet(1, 1 << 30);
    const Geometry geometry = GeometryGet_(frame, ChartArea_());
    if (!geometry.legend.contains(position) || geometry.legendRow <= 0) return -1;
    const int row = (position.y() - geometry.legend.top() - kGap) / geometry.legendRow;
    // Integer division rounds towards zero, so a click in the gap above the first row would also
    // give row 0; the test on y rules that out. The row test covers the gap below the last entry.
    if (position.y() < geometry.legend.top() + kGap || row >= static_cast<int>(frame.legend.size())) return -1;
    return frame.legend[static_cast<std::size_t>(row)].series;
}

void CChartWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int series = LegendSeriesAt(event->position().toPoint());
    if (series < 0) {
        // A double click off the legend goes to the base class as if this widget had not handled
        // it.
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const auto chosen = _picker(_model->SeriesColorGet(series), this);
    if (!chosen) return;
    try {
        _model->SeriesColorSet(series, *chosen);
    } catch (const std::out_of_range&) {
        return; // the series went away while the user chose
    }
    update();
    // Sent after the model holds the colour, so a receiver reads the new one there. Colours set by
    // LayoutLoad are not announced.
    emit SeriesColorChanged(series, *chosen);
}

void CChartWidget::CommandAdd(int id, const QString& caption, const QIcon& icon)
{
    QAction* action = _toolbar->addAction(icon, caption);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { emit CommandIssued(id); });
}

// Returns the first button with this id, so ids have to differ from each other and from
// kDataViewerCommand. A toolbar action without data counts as id 0.
QAction* CChartWidget::CommandAction(int id) const
{
    for (QAction* action : _toolbar->actions())
        if (action->data().toInt() == id) return action;
    return nullptr;
}

void CChartWidget::CommandEnable(int id, bool enabled)
{
    // An id without a button is ignored.
    if (QAction* action = CommandAction(id)) action->setEnabled(enabled);
}

QDialog* CChartWidget::DataViewerShow()
{
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Data Viewer"));
    auto* table = new QTableView(dialog);
    // QTableView does not take ownership of its model; the table as parent does. Closing the
    // dialog thus frees the view, its layout and this model together.
    table->setModel(new CVisiblePoints(_model, _model->FrameGet(1, 1 << 30), table));
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(table);
    dialog->resize(480, 360);
    dialog->show();
    return dialog;
}

QByteArray CChartWidget::LayoutSave() const
{
    // One number per series in series order, hidden ones included. As qint64, a word above
    // INT32_MAX stays positive, which LayoutLoad insists on.
    QJsonArray colours;
    for (int s = 0; s < _model->SeriesCountGet(); ++s)
        colours.append(static_cast<qint64>(_model->SeriesColorGet(s)));
    const QJsonObject layout{
        {"format", kLayoutFormat},
        {"version", kLayoutVersion},
        {"legend",
         QJsonObject{{"shown", _model->LegendShownGet()}, {"dock", static_cast<qint64>(_model->LegendDockGet())}}},
        {"toolbar", QJsonObject{{"shown", _model->ToolbarShownGet()}}},
        {"colors", colours},
    };
    return QJsonDocument(layout).toJson();
}

// Reads and checks every part before the first setter runs, so a refusal at any point leaves the
// model untouched.
bool CChartWidget::LayoutLoad(const QByteArray& bytes, std::string& reason)
{
    if (bytes.isEmpty()) {
        reason = "the chart layout is empty";
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (document.isNull()) {
        reason = "the chart layout is damaged: " + error.errorString().toStdString() + " at byte " +
                 std::to_string(error.offset);
        return false;
    }
    // Valid JSON that is an array gives an empty object here and is then refused for its missing
    // format.
    const QJsonObject layout = document.object();
    if (layout.value("format").toString() != QLatin1String(kLayoutFormat)) {
        reason = "not a chart layout";
        return false;
    }
    const QJsonValue version = layout.value("version");
    // A missing version, a string, 1.5 and 0 all fail here.
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) || version.toDouble() < 1) {
        reason = "the chart layout is damaged: no version";
        return false;
    }
    if (version.toDouble() > kLayoutVersion) {
        reason = "the chart layout was written by a newer version (" + std::to_string(version.toInteger()) + ")";
        return false;
    }
    // JSON numbers are doubles, so the range and the whole number are checked before the cast. 255
    // passes; -1, 1.5, 4294967296 and "255" give nullopt.
    auto word = [](const QJsonValue& value) -> std::optional<std::uint32_t> {
        const double number = value.toDouble(-1.0);
        if (!value.isDouble() || number < 0 || number > 0xFFFFFFFFu || number != std::floor(number))
            return std::nullopt;
        return static_cast<std::uint32_t>(number);
    };
    const QJsonObject legend = layout.value("legend").toObject();
    const QJsonValue legendShown = legend.value("shown");
    const auto dock = word(legend.value("dock"));
    const QJsonValue toolbarShown = layout.value("toolbar").toObject().value("shown");
    const QJsonArray colourList = layout.value("colors").toArray();
    std::vector<std::uint32_t> colours;
    for (const QJsonValue& value : colourList) {
        const auto colour = word(value);
        if (!colour) {
            reason = "the chart layout is damaged: a series colour is not a colour word";
            return false;
        }
        colours.push_back(*colour);
    }
    // toArray() and toObject() turn a missing or wrong entry into an empty one, which the loop
    // above passes over silently. The kinds are therefore tested on the values themselves.
    if (!legendShown.isBool() || !dock || !toolbarShown.isBool() || !layout.value("colors").isArray()) {
        reason = "the chart layout is damaged: a setting is missing or of the wrong kind";
        return false;
    }

    _model->LegendShownSet(legendShown.toBool());
    _model->LegendDockSet(*dock);
    _model->ToolbarShownSet(toolbarShown.toBool());
    // The saved layout may come from a chart with another number of series. Of 5 colours, 3 series
    // take the first 3; with 2 colours, the third series keeps its own.
    const int count = std::min(_model->SeriesCountGet(), static_cast<int>(colours.size()));
    for (int s = 0; s < count; ++s)
        _model->SeriesColorSet(s, colours[static_cast<std::size_t>(s)]);
    // Carries the new settings to the toolbar, the switches and the chart, as the setters above
    // touch the model alone.
    Refresh();
    reason.clear();
    return true;
}

} // namespace Orvik::Chart
