// What every program does at its start: the programs' own icon
// (resources/quorvane.svg, compiled in), drawn at the sizes desktops ask for
// in place of the toolkit's logo, dialogs as wide as their captions, and the
// suite's version, which every About box gives (--help and --version are
// answered before, Ui/Console.h).
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace Orvik::Ui {

/// The icon; drawn once, then shared.
QIcon ProgramIconGet();
/// Makes it the icon of every window of the program (the application's).
void ProgramIconSet();
/// How every window of the program looks: the icon, and dialogs that show
/// their captions whole (CaptionFit.h).
void ProgramLookSet();

/// The suite's version (SuiteVersionGet), which --version gives too.
QString ProductVersionGet();
/// The line every About box carries: "Quorvane VERSION".
QString ProductLineGet();

} // namespace Orvik::Ui
