// Windows > Cascade and Tile: where the document windows go so that each
// still shows its content (an input monitor its chart and report, a log
// manager its list). A window's content is what its size hint asks for, its
// least what keeps that content readable (its minimum size hint).
// Minimised and hidden windows stay as they are; maximised ones are made
// normal first.
#pragma once

#include <vector>

#include <QRect>
#include <QSize>

class QDockWidget;
class QMainWindow;
class QMdiArea;

namespace Orvik::Quorvane {

/// Cascade of windows bottom to top, each `step` right of and below the one
/// beneath it: every window as large as the area less the offsets of the
/// whole cascade, and no smaller than its content where the area holds it,
/// moved back inside the area where the cascade would leave it; never
/// smaller than its least, where the area then scrolls to it.
std::vector<QRect> CascadePlaces(const QRect& area, const std::vector<QSize>& contents, const std::vector<QSize>& least,
                                 int step);

/// Tile: one window a row, top to bottom, each the area's width; the height
/// is shared in proportion to the heights their contents ask for, but no row
/// is lower than its least: where the leasts take more than the area, the
/// rows reach below it and the area scrolls to them.
std::vector<QRect> TilePlaces(const QRect& area, const std::vector<QSize>& contents, const std::vector<QSize>& least);

/// Arranges the area's windows so: the cascade in stacking order, the
/// topmost last; the tile in the order the windows were made.
void SubWindowsCascade(QMdiArea& area);
void SubWindowsTile(QMdiArea& area);

/// A bar docked above or below the area gives up height, down to its own
/// least, until the area holds the active window at its least: the chart
/// keeps its plot when the bar shows. A bar elsewhere, or an area that holds
/// the window already, stays as it is.
void DockRoomLeave(QMainWindow& frame, QDockWidget& bar, QMdiArea& area);

} // namespace Orvik::Quorvane
