// Runs the widget of a hardware settings dialog for its logic object, found
// by the dialog's template. The program's host services call this from
// IHostServices::DialogRun on the user-interface thread.
#pragma once

#include "HAL/HostServices.h"

class QWidget;

namespace Orvik::HAL::UI {

/// Shows the dialog modally; true for OK. A template without a widget here
/// gives false.
bool DialogRun(Host::ISettingsDialog& dialog, QWidget* parent = nullptr);

} // namespace Orvik::HAL::UI
