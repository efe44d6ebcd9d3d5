/*
 * Drives a chart widget through its public calls and judges it by what it paints, reports and
 * saves. One application is set up before the tests run, and the fixture gives each test a new
 * widget of 640 by 400. A test fills the widget's model, then renders the widget into an image and
 * looks for exact colours in it, or asks the legend, table, scroll bar or signals directly. No
 * test shows the widget itself, so visibility is asked relative to it.
 */
#include "Chart/ChartWidget.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <memory>
#include <vector>

namespace {

using Orvik::Chart::AxisId;
using Orvik::Chart::CChartModel;
using Orvik::Chart::CChartWidget;
using Orvik::Chart::kNoValue;

// One application for the whole test program, deleted at its end.
class CApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The platform is chosen while QApplication is constructed, so the variable has to be set
        // first. A value already in the environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        _application = std::make_unique<QApplication>(_argc, _argv);
    }
    // Destroys the application while the test program is still running, not during the destruction
    // of static objects.
    void TearDown() override { _application.reset(); }

private:
    // QApplication keeps a reference to the count and uses the argument array for as long as it
    // lives. Both are therefore members, declared before the application so that they are
    // destroyed after it.
    int _argc = 1;
    // Thirteen characters and the terminating zero.
    char _name[14] = "qvchart_tests";
    char* _argv[2] = {_name, nullptr};
    std::unique_ptr<QApplication> _application;
};
// GoogleTest takes ownership of the environment and deletes it. Registering it from a static
// initialiser puts it in place before the tests are run.
const auto* const application = ::testing::AddGlobalTestEnvironment(new CApplication);

QImage Rendered(CChartWidget& widget)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels; filling it keeps chance colours out of the comparisons.
    image.fill(Qt::black);
    QPainter painter(&image);
    widget.render(&painter);
    return image;
}

/// Does a pixel of `colour` lie in the column x between rows top and bottom?
bool ColumnHas(const QImage& image, int x, int top, int bottom, QColor colour)
{
    // Rows outside the image are cut off, so callers may pass a tolerance that crosses its edge.
    // The column is not clamped and must lie inside the image.
    for (int y = std::max(top, 0); y <= std::min(bottom, image.height() - 1); ++y)
        if (image.pixelColor(x, y) == colour) return true;
    return false;
}

// Widgets need a living QApplication. The environment's set-up runs before the first fixture is
// made, which guarantees it.
struct ChartWidget : ::testing::Test {
    void SetUp() override
    {
        widget = std::make_unique<CChartWidget>();
        widget->resize(640, 400);
    }
    CChartModel& model() { return widget->Model(); }
    std::unique_ptr<CChartWidget> widget;
};

// Two series point to point with a gap, their colours, the legend; a value
// axis whose minimum equals its maximum draws its line through the middle.
TEST_F(ChartWidget, RendersSeriesGapsAndLegend)
{
    model().PointCountSet(100);
    model().SeriesCountSet(3);
    model().SeriesShownSet(2, false);
    model().SeriesLegendSet(0, "first");
    model().SeriesLegendSet(1, "second");
    model().AxisModify(AxisId::Value, [](auto& axis) {
        axis.minimum = 0;
        axis.maximum = 30;
    });
    std::vector<double> values(100, 10.0);
    // Points 40 to 59 have no value; the columns tested below, 20, 50 and 80, lie before, in and
    // after this gap.
    std::fill(values.begin() + 40, values.begin() + 60, kNoValue);
    model().SeriesValuesSet(0, 0, values);
    model().SeriesValuesSet(1, 0, std::vector<double>(100, 20.0));
    model().SeriesValuesSet(2, 0, std::vector<double>(100, 25.0)); // hidden
    widget->Refresh();

    const QImage image = Rendered(*widget);
    const QRect plot = widget->PlotRectGet();
    const QColor red(255, 0, 0), green(0, 255, 0), magenta(255, 0, 255);
    // Each point owns an equal slice of the width and is drawn at its centre: with a plot 500
    // wide, point 20 lies 102 pixels from the left.
    auto x = [&](int point) { return plot.left() + static_cast<int>((point + 0.5) * plot.width() / 100); };
    // QRect::bottom() is the last row inside, hence the + 1. With a height of 300, the value 10
    // lies 100 rows above that edge. The checks allow two rows either way for rounding and line
    // width.
    auto y = [&](double value) { return plot.bottom() + 1 - static_cast<int>(value / 30 * plot.height()); };
    EXPECT_TRUE(ColumnHas(image, x(20), y(10) - 2, y(10) + 2, red));
    EXPECT_FALSE(ColumnHas(image, x(50), plot.top(), plot.bottom(), red)); // the gap
    EXPECT_TRUE(ColumnHas(image, x(80), y(10) - 2, y(10) + 2, red));
    EXPECT_TRUE(ColumnHas(image, x(50), y(20) - 2, y(20) + 2, green));
    EXPECT_FALSE(ColumnHas(image, x(50), plot.top(), plot.bottom(), QColor(255, 0, 255)));

    // The legend right of the plot: the two shown series, each under its entry.
    const int legendX = widget->width() - 16;
    // -1 means not found yet; each variable then keeps the topmost row at which the legend names
    // its series.
    int first = -1, second = -1;
    for (int row = 0; row < image.height(); ++row) {
        const int series = widget->LegendSeriesAt(QPoint(legendX, row));
        EXPECT_NE(series, 2);
        if (series == 0 && first < 0) first = row;
        if (series == 1 && second < 0) second = row;
    }
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    bool redEntry = false, greenEntry = false, magentaEntry = false;
    for (int px = plot.right(); px < image.width(); ++px) {
        // The first entry reaches down to the row before the second one, so a colour found there
        // belongs to the first series alone.
        redEntry |= ColumnHas(image, px, first, second - 1, red);
        greenEntry |= ColumnHas(image, px, second, second + 20, green);
        magentaEntry |= ColumnHas(image, px, 0, image.height() - 1, magenta);
    }
    EXPECT_TRUE(redEntry);
    EXPECT_TRUE(greenEntry);
    EXPECT_FALSE(magentaEntry);

    // The legend takes its width from the plot.
    const int withLegend = widget->PlotWidthGet();
    model().LegendShownSet(false);
    EXPECT_GT(widget->PlotWidthGet(), withLegend);

    // Values on the axis' bounds lie on the plot's edge rows, inside it.
    model().SeriesValuesSet(1, 0, std::vector<double>(100, 0.0));
    model().SeriesValuesSet(0, 0, std::vector<double>(100, 30.0));
    // The plot became wider when the legend was hidden, so its rectangle is read again after this
    // rendering.
    const QImage edges = Rendered(*widget);
    const QRect edgePlot = widget->PlotRectGet();
    // The formula above would put the value 0 at bottom() + 1, one row outside the plot; the
    // widget has to draw it on the last inner row instead.
    EXPECT_EQ(edges.pixelColor(edgePlot.center().x(), edgePlot.bottom()), green);
    EXPECT_EQ(edges.pixelColor(edgePlot.center().x(), edgePlot.top()), red);

    model().SeriesValuesSet(1, 0, std::vector<double>(100, 20.0));
    // A range of zero would make a plain scaling divide by zero, so this case needs its own
    // position.
    model().AxisModify(AxisId::Value, [](auto& axis) { axis.minimum = axis.maximum = 20; });
    const QImage flat = Rendered(*widget);
    const QRect flatPlot = widget->PlotRectGet();
    EXPECT_TRUE(ColumnHas(flat, flatPlot.left() + flatPlot.width() / 2, flatPlot.center().y() - 2,
                          flatPlot.center().y() + 2, green));
}

// With far more points than columns each column draws its range: a single
// spike among a million points reaches its pixel.
TEST_F(ChartWidget, ASpikeAmongAMillionPointsIsDrawn)
{
    constexpr std::int64_t points = 1000000;
    model().PointCountSet(points);
    model().SeriesCountSet(1);
    model().AxisModify(AxisId::Value, [](auto& axis) {
        axis.minimum = 0;
        axis.maximum = 100;
    });
    std::vector<double> values(points, 10.0);
    constexpr std::int64_t spike = 654321;
    values[spike] = 90.0;
    model().SeriesValuesSet(0, 0, values);
    widget->Refresh();

    const QImage image = Rendered(*widget);
    const QRect plot = widget->PlotRectGet();
    // Many points share a column here: with a plot 500 wide, 2000 each, and the spike falls into
    // column 327. The neighbouring columns are accepted too, for rounding.
    const int column = plot.left() + static_cast<int>(spike * plot.width() / points);
    const int top = plot.bottom() + 1 - static_cast<int>(0.9 * plot.height());
    bool reached = false;
    for (int x = column - 1; x <= column + 1; ++x)
        reached |= ColumnHas(image, x, top - 2, top + 2, QColor(255, 0, 0));
    EXPECT_TRUE(reached);
    const int quarter = plot.left() + plot.width() / 4, ten = plot.bottom() + 1 - static_cast<int>(0.1 * plot.height());
    // A quarter of the way along, the points near 250000 are all 10, so nothing may be drawn at
    // the height of 90.
    EXPECT_FALSE(ColumnHas(image, quarter, top - 2, top + 2, QColor(255, 0, 0)));
    EXPECT_TRUE(ColumnHas(image, quarter, ten - 2, ten + 2, QColor(255, 0, 0))); // the flat line
}

// A layout that is refused must leave the widget as it was, and one that is accepted must save
// again to the same bytes.
TEST_F(ChartWidget, LayoutRoundTripAndRefusals)
{
    model().SeriesCountSet(3);
    model().SeriesColorSet(1, 0x123456);
    model().LegendShownSet(false);
    model().LegendDockSet(0x1234);
    model().ToolbarShownSet(false);
    const QByteArray saved = widget->LayoutSave();

    CChartWidget restored;
    restored.Model().SeriesCountSet(3);
    // The state before any load, compared after each refusal.
    const QByteArray fresh = restored.LayoutSave();
    std::string reason;
    QByteArray newer = saved;
    // These edits rely on the exact text of the saved layout. If a pattern were not found, the
    // copy would stay valid, load successfully and fail the refusal check.
    newer.replace("\"version\": 1", "\"version\": 2");
    QByteArray stringColour = saved;
    // 1193046 is the decimal form of 0x123456, the colour set above.
    stringColour.replace("1193046", "\"red\"");
    QByteArray noToolbar = saved;
    noToolbar.replace("\"toolbar\"", "\"toolbox\"");
    const std::pair<QByteArray, std::string> refusals[] = {
        {QByteArray(), "empty"},
        {QByteArray("\x01\x02garbage"), "damaged"},
        {saved.left(saved.size() / 2), "damaged"},
        {newer, "newer"},
        {stringColour, "damaged"},
        {noToolbar, "damaged"},
        {QByteArray("{\"format\": \"other\"}"), "not a chart layout"},
    };
    for (const auto& [refused, why] : refusals) {
        reason.clear();
        EXPECT_FALSE(restored.LayoutLoad(refused, reason)) << refused.toStdString();
        EXPECT_NE(reason.find(why), std::string::npos) << reason;
        EXPECT_EQ(restored.LayoutSave(), fresh) << refused.toStdString(); // nothing changed
    }

    ASSERT_TRUE(restored.LayoutLoad(saved, reason)) << reason;
    // The last refusal left its text in the reason, so a successful load has to clear it.
    EXPECT_TRUE(reason.empty());
    EXPECT_EQ(restored.LayoutSave(), saved);
    EXPECT_EQ(restored.Model().SeriesColorGet(1), 0x123456u);
    // The widget is not shown, so isVisible() would be false in either case; isVisibleTo() tells
    // whether the toolbar itself is hidden.
    EXPECT_FALSE(restored.Toolbar()->isVisibleTo(&restored));
    EXPECT_FALSE(restored.LegendAction()->isChecked());
}

TEST_F(ChartWidget, ToolbarCommandsAndDataViewer)
{
    widget->CommandAdd(1025, "&Y-Axis Settings");
    QSignalSpy issued(widget.get(), &CChartWidget::CommandIssued);
    widget->CommandAction(1025)->trigger();
    ASSERT_EQ(issued.count(), 1);
    EXPECT_EQ(issued[0][0].toInt(), 1025);
    widget->CommandEnable(1025, false);
    EXPECT_FALSE(widget->CommandAction(1025)->isEnabled());

    // The data viewer lists the visible points with their times.
    model().PointCountSet(50);
    model().SeriesCountSet(2);
    // A hidden series gets no column, which leaves two: the time and series 1.
    model().SeriesShownSet(0, false);
    model().SeriesLegendSet(1, "probe");
    model().ValueSet(1, 12, 21.456);
    model().AxisModify(AxisId::Value, [](auto& axis) { axis.decimals = 2; });
    model().AxisModify(AxisId::Time, [](auto& axis) {
        axis.perPoint = 0.5;
        axis.decimals = 1;
    });
    model().PointLabelSet(13, "13:00");
    model().ScrollingSet(true);
    // The end is exclusive: points 10 to 19 give ten rows, and row 2 is point 12.
    model().VisibleRangeSet(10, 20);
    ASSERT_EQ(widget->CommandAction(CChartWidget::kDataViewerCommand)->text(), "&Data Viewer");
    widget->CommandAction(CChartWidget::kDataViewerCommand)->trigger();
    EXPECT_EQ(issued.count(), 1); // handled by the widget itself
    auto* dialog = widget->findChild<QDialog*>();
    ASSERT_NE(dialog, nullptr);
    const QAbstractItemModel* table = dialog->findChild<QTableView*>()->model();
    ASSERT_EQ(table->rowCount(), 10);
    ASSERT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->headerData(1, Qt::Horizontal).toString(), "probe");
    // Point 12 at 0.5 per point, with one decimal. Point 13 shows its label in place of the time
    // 6.5.
    EXPECT_EQ(table->data(table->index(2, 0)).toString(), "6.0");
    EXPECT_EQ(table->data(table->index(2, 1)).toString(), "21.46");
    EXPECT_EQ(table->data(table->index(3, 0)).toString(), "13:00");
    EXPECT_EQ(table->data(table->index(3, 1)).toString(), ""); // a gap
    dialog->close();
}

TEST_F(ChartWidget, DoubleClickOnALegendEntryPicksItsColour)
{
    model().SeriesCountSet(2);
    model().SeriesLegendSet(0, "a");
    model().SeriesLegendSet(1, "b");
    // Listed with their lines.
    model().ValueSet(0, 0, 10.0);
    model().ValueSet(1, 0, 20.0);
    widget->Refresh();
    QPoint entry;
    // Searches the right half from the top, in steps of four pixels. A hit has x above zero, so it
    // cannot be mistaken for the null point that stands for nothing found.
    for (int y = 0; y < widget->height() && entry.isNull(); ++y)
        for (int x = widget->width() - 1; x > widget->width() / 2; x -= 4)
            if (widget->LegendSeriesAt(QPoint(x, y)) == 1) {
                entry = QPoint(x, y);
                break;
            }
    ASSERT_FALSE(entry.isNull());

    std::optional<std::uint32_t> answer;
    std::uint32_t offered = 0;
    // The picker reads the answer through a reference, so assigning it later changes what the next
    // double click gets. An empty answer means the choice was cancelled.
    widget->ColorPickerSet([&](std::uint32_t current, QWidget*) {
        offered = current;
        return answer;
    });
    QSignalSpy changed(widget.get(), &CChartWidget::SeriesColorChanged);
    QTest::mouseDClick(widget.get(), Qt::LeftButton, {}, entry);
    EXPECT_EQ(offered, 0x00FF00u);
    EXPECT_EQ(changed.count(), 0); // cancelled
    EXPECT_EQ(model().SeriesColorGet(1), 0x00FF00u);

    answer = 0x804020;
    QTest::mouseDClick(widget.get(), Qt::LeftButton, {}, entry);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toInt(), 1);
    EXPECT_EQ(changed[0][1].toUInt(), 0x804020u);
    EXPECT_EQ(model().SeriesColorGet(1), 0x804020u);
    // Red sits in the lowest byte of a colour number and blue in the third: 0x804020 has red 0x20,
    // green 0x40 and blue 0x80.
    EXPECT_EQ(CChartWidget::ColorFrom(0x804020), QColor(0x20, 0x40, 0x80));
}

TEST_F(ChartWidget, ScrollBarMovesTheVisiblePoints)
{
    model().PointCountSet(1000);
    model().SeriesCountSet(1);
    auto* scroll = widget->findChild<QScrollBar*>();
    ASSERT_NE(scroll, nullptr);
    widget->Refresh();
    // Without scrolling, no bar is offered.
    EXPECT_FALSE(scroll->isVisibleTo(widget.get()));
    model().ScrollingSet(true);
    model().VisibleRangeSet(0, 100);
    widget->Refresh();
    ASSERT_TRUE(scroll->isVisibleTo(widget.get()));
    // The bar's value is the first visible point, so it ends at 1000 - 100.
    EXPECT_EQ(scroll->maximum(), 900);
    scroll->setValue(500);
    // Moving the bar shifts both ends and keeps the length of 100 points.
    EXPECT_EQ(model().VisibleRangeGet(), std::make_pair(500.0, 600.0));
    EXPECT_LT(widget->PlotRectGet().bottom(), scroll->geometry().top());
}

} // namespace
