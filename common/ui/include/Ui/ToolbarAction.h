// How a command looks on a toolbar: an icon of the desktop's theme (by its
// freedesktop name) with the style's own as the fallback where the theme has
// none, a plain text, and a tooltip that names the shortcut.
#pragma once

#include <QString>
#include <QStyle>

class QAction;

namespace Orvik::Ui {

/// Gives `action` its toolbar look: the theme's `themeIcon`, else the
/// style's `fallback`; `text` (no '&', no shortcut) as the button's text, and
/// as its tooltip with the action's first shortcut, "Open (Ctrl+O)".
void ToolbarActionSet(QAction& action, const char* themeIcon, QStyle::StandardPixmap fallback, const QString& text);

} // namespace Orvik::Ui
