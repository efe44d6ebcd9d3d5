// QVMonitor [file]: the monitoring program.
#include <QApplication>

#include "Admin/AdminDoc.h"
#include "Alarms/AlarmServices.h"
#include "Calibration/WorkspaceCalibration.h"
#include "Shell/Application.h"
#include "Workspace/WorkspaceDoc.h"

namespace {

// The document kinds, in the order they register.
std::vector<Orvik::Quorvane::TemplateRegistration> Templates()
{
    return {
        // ---- one line per document kind: workspace, input monitor, log
        // manager, configuration (administrator builds only) ----
        {Orvik::Quorvane::Workspace::TemplateAdd, false, Orvik::Quorvane::Workspace::CommandsConnect},
        // The calibration: no document kind, the workspace's seam and its commands.
        {Orvik::Quorvane::Calibration::CalibrationRegister, false, Orvik::Quorvane::Calibration::CommandsConnect},
        {Orvik::Quorvane::Admin::AddConfigurationTemplate, true, Orvik::Quorvane::Admin::ConfigurationCommandsConnect},
    };
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    // The alarm handler's boxes come from the input thread too: queued here.
    Orvik::Quorvane::AlarmNoticeSet(std::make_shared<Orvik::Quorvane::CQueuedAlarmNotice>());
    int result = 1;
    {
        Orvik::Quorvane::CApplication application(qt.arguments().mid(1), Templates());
        application.AdministratorSet(Orvik::Quorvane::AdministratorBuild);
        if (application.InitInstance()) result = qt.exec();
        application.ExitInstance();
    }
    return result;
}
