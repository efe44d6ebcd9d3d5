// Where a program's main window opens: inside the screens, title bar
// included; where and as large as the user left it, or at first at the size
// a desktop gives a new main window. One way for every program that keeps
// its window's place.
#pragma once

#include <vector>

#include <QRect>
#include <QSize>

class QWidget;

namespace Orvik::Ui {

/// A top-level window's frame (title bar and borders included) moved into
/// the screen area it overlaps most, or into the first (the primary) when it
/// overlaps none, and shrunk to that area where it is larger: a window never
/// opens with its title bar or an edge off the screens. Without areas the
/// rectangle as it is.
QRect WindowOnScreen(const QRect& window, const std::vector<QRect>& areas);

/// The screens' available areas (panels left out), the primary one first.
std::vector<QRect> ScreenAreasGet();

/// The size a desktop gives a new main window: nine tenths of the primary
/// screen's available area, which on a screen of 1280x800 holds the viewer's
/// list and a chart whose title shows a log's path, its note and its times.
QSize MainWindowSizeDefault();

/// Where a top-level window is, as the programs keep it: the rectangle of
/// its inside in its normal state (neither maximised nor minimised), in
/// screen coordinates. The window's own notion of its place: put back there,
/// a window comes back where and as large as it was, maximised or not,
/// whatever frame the window manager draws around it. For a window inside
/// another (a document's frame in the main window) its rectangle there.
QRect WindowPlaceGet(const QWidget& window);
/// Puts a window's inside at `place`, moved and shrunk so that its frame,
/// title bar included, lies on the screens.
void WindowPlaceSet(QWidget& window, const QRect& place);
/// A window's inside of `size` in the middle of the primary screen.
QRect WindowPlaceCentred(QSize size);

} // namespace Orvik::Ui
