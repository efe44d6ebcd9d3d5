// What every program does at its start: the programs' own icon
// (resources/quorvane.svg, compiled in), drawn at the sizes desktops ask for
// in place of the toolkit's logo, dialogs as wide as their captions, and the
// suite's version, which --version and every About box give.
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

/// The suite's version (the project's version in the top CMakeLists.txt).
QString ProductVersionGet();
/// The line every About box carries: "Quorvane VERSION".
QString ProductLineGet();

/// When the program's command line (argv, its name first) is just the name
/// and "--version": writes "NAME VERSION" (the suite's version) on standard
/// output and gives true; the program then ends with 0. Asked before the
/// application is made, so that it needs no display.
bool VersionRequested(int argc, const char* const argv[], const char* name);

} // namespace Orvik::Ui
