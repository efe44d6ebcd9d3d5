#include "Shell/WindowArrange.h"

#include <algorithm>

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

void Place(const std::vector<QMdiSubWindow*>& windows, const std::vector<QRect>& places)
{
    for (std::size_t i = 0; i < windows.size() && i < places.size(); ++i)
        windows[i]->setGeometry(places[i]);
}

} // namespace

std::vector<QRect> CascadePlaces(const QRect& area, const std::vector<QSize>& contents, int step)
{
    std::vector<QRect> places;
    const int offsets = step * std::max(static_cast<int>(contents.size()) - 1, 0);
    const QSize common = (area.size() - QSize(offsets, offsets)).expandedTo(QSize(0, 0));
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const QSize size = common.expandedTo(contents[i].boundedTo(area.size()));
        const int offset = step * static_cast<int>(i);
        const int x = std::min(offset, area.width() - size.width());
        const int y = std::min(offset, area.height() - size.height());
        places.emplace_back(area.topLeft() + QPoint(x, y), size);
    }
    return places;
}

std::vector<QRect> TilePlaces(const QRect& area, const std::vector<QSize>& contents)
{
    std::vector<QRect> places;
    long long asked = 0;
    for (const QSize& content : contents)
        asked += std::max(content.height(), 1);
    int top = 0;
    long long before = 0;
    for (const QSize& content : contents) {
        // Each row ends where its share of the height so far ends, so the
        // rows fill the area to its last pixel.
        before += std::max(content.height(), 1);
        const int bottom = static_cast<int>(area.height() * before / asked);
        places.emplace_back(area.left(), area.top() + top, area.width(), bottom - top);
        top = bottom;
    }
    return places;
}

void SubWindowsCascade(QMdiArea& area)
{
    const std::vector<QMdiSubWindow*> windows = Arranged(area, QMdiArea::StackingOrder);
    if (windows.empty()) return;
    // A title bar's height: each window's title shows under the next one's.
    const int step = windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front());
    Place(windows, CascadePlaces(area.viewport()->rect(), Contents(windows), std::max(step, 1)));
}

void SubWindowsTile(QMdiArea& area)
{
    const std::vector<QMdiSubWindow*> windows = Arranged(area, QMdiArea::CreationOrder);
    Place(windows, TilePlaces(area.viewport()->rect(), Contents(windows)));
}

} // namespace Orvik::Quorvane
