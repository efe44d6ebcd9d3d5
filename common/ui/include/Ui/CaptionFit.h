// Dialogs as wide as their captions: a window manager cuts a caption that
// does not fit the title bar ("Could not …ne Monitor"), and a dialog laid out
// for its controls alone is often narrower than its caption.
#pragma once

#include <QString>

namespace Orvik::Ui {

/// The caption the desktop shows for a window titled `title`: the title, then
/// the program's display name where the title does not already end with it.
QString CaptionShownGet(const QString& title);
/// The width a window needs to show `title` whole: the caption in a bold
/// face, with room for the title bar's icon and buttons.
int CaptionWidthGet(const QString& title);
/// From now on each dialog of the program widens, when it shows and when its
/// caption changes, to show its caption whole (its centre kept). Once per
/// program; later calls do nothing.
void CaptionsFit();

} // namespace Orvik::Ui
