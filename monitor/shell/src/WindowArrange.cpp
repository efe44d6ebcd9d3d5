/*
 * Arranges the windows of an MDI area as a cascade or as full-width rows, and shrinks a dock bar
 * that leaves the active window too little height. SubWindowsCascade and SubWindowsTile collect
 * the windows, measure their wanted and least sizes, let CascadePlaces or TilePlaces compute
 * rectangles, and apply these with Place. The lists match by index throughout, so their order must
 * not change on the way.
 */
#include "Shell/WindowArrange.h"

#include <algorithm>

#include <QDockWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

namespace Orvik::Quorvane {

namespace {

// The windows to arrange, normal ones: what is minimised or hidden stays.
std::vector<QMdiSubWindow*> Arranged(QMdiArea& area, QMdiArea::WindowOrder order)
{
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : area.subWindowList(order)) {
        if (window->isHidden() || window->isMinimized()) continue;
        if (window->isMaximized()) window->showNormal();
        windows.push_back(window);
    }
    return windows;
}

std::vector<QSize> Contents(const std::vector<QMdiSubWindow*>& windows)
{
    std::vector<QSize> contents;
    for (const QMdiSubWindow* window : windows)
        contents.push_back(window->sizeHint().expandedTo(window->minimumSizeHint()));
    return contents;
}

// The larger, in each dimension, of the minimum the window's content asks for and the one set on
// the window.
std::vector<QSize> Least(const std::vector<QMdiSubWindow*>& windows)
{
    std::vector<QSize> least;
    for (const QMdiSubWindow* window : windows)
        least.push_back(window->minimumSizeHint().expandedTo(window->minimumSize()));
    return least;
}

void Place(const std::vector<QMdiSubWindow*>& windows, const std::vector<QRect>& places)
{
    for (std::size_t i = 0; i < windows.size() && i < places.size(); ++i)
        windows[i]->setGeometry(places[i]);
}

} // namespace

std::vector<QRect> CascadePlaces(const QRect& area, const std::vector<QSize>& contents, const std::vector<QSize>& least,
                                 int step)
{
    std::vector<QRect> places;
    const int offsets = step * std::max(static_cast<int>(contents.size()) - 1, 0);
    // What is left once the last window has its full offset: 800 x 600 with step 20 and 3 windows
    // gives 760 x 560. Many windows in a small area would make this negative, hence the floor of
    // 0.
    const QSize common = (area.size() - QSize(offsets, offsets)).expandedTo(QSize(0, 0));
    for (std::size_t i = 0; i < contents.size(); ++i) {
        QSize size = common.expandedTo(contents[i].boundedTo(area.size()));
        if (i < least.size()) size = size.expandedTo(least[i]);
        const int offset = step * static_cast<int>(i);
        // A window too wide for its offset moves back left: at width 780 in an area of 800, an
        // offset of 40 becomes 20. One wider than the area starts at its left edge.
        const int x = std::max(std::min(offset, area.width() - size.width()), 0);
        const int y = std::max(std::min(offset, area.height() - size.height()), 0);
        places.emplace_back(area.topLeft() + QPoint(x, y), size);
    }
    return places;
}

// Example: height 300, contents 100, 100 and 400, least 80, 50 and 50. The first share, 50, is
// below 80, so that row keeps 80. Of the remaining 220 the second would get 44, so it keeps 50.
// The third takes the last 170.
std::vector<QRect> TilePlaces(const QRect& area, const std::vector<QSize>& contents, const std::vector<QSize>& least)
{
    const std::size_t count = contents.size();
    const auto leastOf = [&](std::size_t i) { return i < least.size() ? least[i] : QSize(0, 0); };
    // A row whose share would be less than its least keeps its least; the
    // others share what that leaves in proportion to their contents, until
    // every share holds its row's least.
    std::vector<bool> kept(count, false);
    long long left = area.height();
    long long asked = 0;
    for (bool changed = true; changed;) {
        asked = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (!kept[i]) asked += std::max(contents[i].height(), 1);
        // Short rows are collected first, so a whole round is judged against the same left and
        // asked. Each further round needs a newly kept row, so the loop ends. Counting contents as
        // at least 1 keeps asked above 0 while any row shares.
        std::vector<std::size_t> short_;
        for (std::size_t i = 0; i < count; ++i)
            if (!kept[i] && std::max(left, 0LL) * std::max(contents[i].height(), 1) / asked < leastOf(i).height())
                short_.push_back(i);
        for (const std::size_t i : short_) {
            kept[i] = true;
            left -= leastOf(i).height();
        }
        changed = !short_.empty();
    }
    std::vector<QRect> places;
    int top = 0;
    long long before = 0;
    int shared = 0; // the sharing rows' heights so far
    for (std::size_t i = 0; i < count; ++i) {
        int height = leastOf(i).height();
        if (!kept[i]) {
            // Each sharing row ends where its share of the height so far
            // ends, so the rows fill the area to its last pixel.
            before += std::max(contents[i].height(), 1);
            // Rounding the running end rather than each height loses no pixels: three equal rows
            // in 100 end at 33, 66 and 100, so their heights are 33, 33 and 34.
            const int end = static_cast<int>(left * before / asked);
            height = end - shared;
            shared = end;
        }
        places.emplace_back(area.left(), area.top() + top, std::max(area.width(), leastOf(i).width()), height);
        top += height;
    }
    return places;
}

void SubWindowsCascade(QMdiArea& area)
{
    // Stacking order lists the topmost window last, so it gets the largest offset and the titles
    // beneath it stay visible.
    const std::vector<QMdiSubWindow*> windows = Arranged(area, QMdiArea::StackingOrder);
    if (windows.empty()) return;
    // A title bar's height: each window's title shows under the next one's.
    const int step = windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front());
    Place(windows, CascadePlaces(area.viewport()->rect(), Contents(windows), Least(windows), std::max(step, 1)));
}

void SubWindowsTile(QMdiArea& area)
{
    // Creation order keeps each window's row the same whichever window is active.
    const std::vector<QMdiSubWindow*> windows = Arranged(area, QMdiArea::CreationOrder);
    Place(windows, TilePlaces(area.viewport()->rect(), Contents(windows), Least(windows)));
}

// Acts only for a visible bar docked at the top or bottom, since a bar at the side takes no height
// from the area.
void DockRoomLeave(QMainWindow& frame, QDockWidget& bar, QMdiArea& area)
{
    const Qt::DockWidgetArea side = frame.dockWidgetArea(&bar);
    if (bar.isHidden() || bar.isFloating() || (side != Qt::BottomDockWidgetArea && side != Qt::TopDockWidgetArea))
        return;
    const QMdiSubWindow* active = area.activeSubWindow();
    if (active == nullptr || active->isMinimized()) return;
    const int lacking = active->minimumSizeHint().height() - area.viewport()->height();
    if (lacking <= 0) return;
    // The bar gives up just the missing height, down to its own minimum: a window needing 400 in a
    // viewport of 340 takes a bar of 200 to 140, or to 160 if that is its minimum.
    const int height = std::max(bar.height() - lacking, bar.minimumSizeHint().height());
    if (height < bar.height()) frame.resizeDocks({&bar}, {height}, Qt::Vertical);
}

} // namespace Orvik::Quorvane
