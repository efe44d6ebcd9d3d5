// The document kinds of QVMonitor, in the order they register; the program
// and the tests that drive it whole start the application with these.
#pragma once

#include <vector>

#include "Admin/AdminDoc.h"
#include "Alarms/WorkspaceAlarms.h"
#include "Calibration/WorkspaceCalibration.h"
#include "Input/InputRegistration.h"
#include "LogManager/LogDoc.h"
#include "Shell/Application.h"
#include "Workspace/WorkspaceDoc.h"

namespace Orvik::Quorvane {

inline std::vector<TemplateRegistration> ProgramTemplates()
{
    return {
        // ---- one line per document kind: workspace, input monitor, log
        // manager, configuration (administrator builds only) ----
        {Workspace::TemplateAdd, false, Workspace::CommandsConnect},
        Input::InputMonitorRegistration(),
        {Database::LogManagerTemplateAdd, false, Database::LogManagerCommandsConnect},
        // The calibration: no document kind, the workspace's seam and its commands.
        {Calibration::CalibrationRegister, false, Calibration::CommandsConnect},
        {Admin::AddConfigurationTemplate, true, Admin::ConfigurationCommandsConnect},
        // The workspace's alarm handler and command 32866 (no document kind).
        {AlarmsRegister, false, AlarmsCommandsConnect},
    };
}

} // namespace Orvik::Quorvane
