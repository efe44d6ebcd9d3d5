/*
 * Keeps windows on the screens there are: a wanted place is moved, and shrunk if it must be, into
 * the available area it overlaps most, its frame included. ScreenAreasGet puts the primary screen
 * first; the choice of area and the centring rely on that order.
 */
#include "Ui/WindowOnScreen.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace Orvik::Ui {

namespace {

// The frame the window manager draws around a window: as Qt knows it once
// the window is framed, before that a title bar and borders as the style
// draws them. It keeps a title bar on the screen; where the window goes is
// its inside's place alone.
QMargins FrameMarginsGet(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    const QMargins margins = handle != nullptr ? handle->frameMargins() : QMargins();
    if (!margins.isNull()) return margins;
    const QStyle* style = window.style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    return QMargins(border, style->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
}

} // namespace

QRect WindowOnScreen(const QRect& window, const std::vector<QRect>& areas)
{
    if (areas.empty()) return window;
    const auto overlap = [&window](const QRect& area) {
        const QRect common = area.intersected(window);
        return static_cast<long long>(common.width()) * common.height();
    };
    // Only a larger overlap replaces the first area, so a window that lies on no screen goes to
    // the first one.
    QRect area = areas.front();
    for (const QRect& other : areas)
        if (overlap(other) > overlap(area)) area = other;
    // The size is fitted first because the limits of the position depend on it. In an area 1920
    // wide from 0, a window 400 wide at 1800 moves to 1520.
    const int width = std::clamp(window.width(), 1, std::max(area.width(), 1));
    const int height = std::clamp(window.height(), 1, std::max(area.height(), 1));
    const int left = std::clamp(window.left(), area.left(), area.left() + area.width() - width);
    const int top = std::clamp(window.top(), area.top(), area.top() + area.height() - height);
    return QRect(left, top, width, height);
}

std::vector<QRect> ScreenAreasGet()
{
    std::vector<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr) areas.push_back(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary) areas.push_back(screen->availableGeometry());
    return areas;
}

QSize MainWindowSizeDefault()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary != nullptr ? primary->availableSize() * 9 / 10 : QSize(640, 480);
}

QRect WindowPlaceGet(const QWidget& window)
{
    // A minimized or maximized window gives the place it would be restored to, if Qt knows one.
    const bool normal = !window.isMinimized() && !window.isMaximized();
    return normal || !window.normalGeometry().isValid() ? window.geometry() : window.normalGeometry();
}

void WindowPlaceSet(QWidget& window, const QRect& place)
{
    // The frame is fitted, then taken off again, as setGeometry places the inside. With borders of
    // 4 and a title bar of 24, a place at (0, 0) becomes (4, 28).
    const QMargins margins = FrameMarginsGet(window);
    window.setGeometry(WindowOnScreen(place.marginsAdded(margins), ScreenAreasGet()).marginsRemoved(margins));
}

QRect WindowPlaceCentred(QSize size)
{
    const std::vector<QRect> areas = ScreenAreasGet();
    const QRect area = areas.empty() ? QRect(QPoint(0, 0), size) : areas.front();
    // The size is not limited here; WindowPlaceSet does that. A width of 1728 in 1920 starts 96
    // from the left.
    return QRect(area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
}

} // namespace Orvik::Ui
