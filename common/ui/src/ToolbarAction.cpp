/*
 * Gives an action its icon, label and tooltip; the shortcut is read during the call, so it has to
 * be set before.
 */
#include "Ui/ToolbarAction.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeySequence>

namespace Orvik::Ui {

void ToolbarActionSet(QAction& action, const char* themeIcon, QStyle::StandardPixmap fallback, const QString& text)
{
    action.setIcon(QIcon::fromTheme(QString::fromLatin1(themeIcon), QApplication::style()->standardIcon(fallback)));
    action.setIconText(text);
    const QKeySequence shortcut = action.shortcut();
    // "Save" with Ctrl+S gets the tooltip "Save (Ctrl+S)"; with no shortcut it stays "Save".
    action.setToolTip(shortcut.isEmpty() ? text
                                         : text + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) +
                                               QLatin1Char(')'));
}

} // namespace Orvik::Ui
