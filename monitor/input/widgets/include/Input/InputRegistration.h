// How the input monitor joins the program: its document template (130) and
// the main frame's commands it serves: 32804 "New Input Monitor", 32855
// "&Real-Time Report" (View menu, for the active monitor) and 32871 "Offset
// Averaging" (no menu item).
#pragma once

#include "Shell/Application.h"

namespace Orvik::Quorvane::Input {

void InputTemplateAdd(CApplication& application);
void InputCommandsConnect(CMainFrame& frame);
/// The row of the program's template table.
TemplateRegistration InputMonitorRegistration();

} // namespace Orvik::Quorvane::Input
