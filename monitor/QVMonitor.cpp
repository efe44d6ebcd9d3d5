// QVMonitor [file]: the monitoring program.
#include <QApplication>

#include "Admin/AdminDoc.h"
#include "Alarms/WorkspaceAlarms.h"
#include "Calibration/WorkspaceCalibration.h"
#include "Input/InputRegistration.h"
#include "LogManager/LogDoc.h"
#include "Shell/Application.h"
#include "Ui/Program.h"
#include "Workspace/WorkspaceDoc.h"

namespace {

// The document kinds, in the order they register.
std::vector<Orvik::Quorvane::TemplateRegistration> Templates()
{
    return {
        // ---- one line per document kind: workspace, input monitor, log
        // manager, configuration (administrator builds only) ----
        {Orvik::Quorvane::Workspace::TemplateAdd, false, Orvik::Quorvane::Workspace::CommandsConnect},
        Orvik::Quorvane::Input::InputMonitorRegistration(),
        {Orvik::Quorvane::Database::LogManagerTemplateAdd, false, Orvik::Quorvane::Database::LogManagerCommandsConnect},
        // The calibration: no document kind, the workspace's seam and its commands.
        {Orvik::Quorvane::Calibration::CalibrationRegister, false, Orvik::Quorvane::Calibration::CommandsConnect},
        {Orvik::Quorvane::Admin::AddConfigurationTemplate, true, Orvik::Quorvane::Admin::ConfigurationCommandsConnect},
        // The workspace's alarm handler and command 32866 (no document kind).
        {Orvik::Quorvane::AlarmsRegister, false, Orvik::Quorvane::AlarmsCommandsConnect},
    };
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    if (Orvik::Ui::VersionRequested(qt.arguments().mid(1), "QVMonitor")) return 0;
    int result = 1;
    {
        Orvik::Quorvane::CApplication application(qt.arguments().mid(1), Templates());
        application.AdministratorSet(Orvik::Quorvane::AdministratorBuild);
        if (application.InitInstance()) result = qt.exec();
        application.ExitInstance();
    }
    return result;
}
