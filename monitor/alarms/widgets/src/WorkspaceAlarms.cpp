/*
 * Wires the alarms into the monitor: start-up installs the queued notice and a factory, which
 * builds a handler with its own services for each workspace, and the command opens the alarm
 * editor through the workspace document.
 */
#include "Alarms/WorkspaceAlarms.h"

#include "Alarms/AlarmServices.h"
#include "Shell/MainFrame.h"
#include "Workspace/WorkspaceDoc.h"

namespace Orvik::Quorvane {

CWorkspaceAlarms::CWorkspaceAlarms(AlarmServices services) : _handler(std::move(services)) {}

void AlarmsRegister(CApplication&)
{
    AlarmNoticeSet(std::make_shared<CQueuedAlarmNotice>());
    Workspace::AlarmHandlerFactorySet([] { return std::make_unique<CWorkspaceAlarms>(AlarmServicesMake()); });
}

void AlarmsCommandsConnect(CMainFrame& frame)
{
    frame.CommandConnect(Command::AlarmSettings, [] {
        if (Workspace::CWorkspaceDoc* workspace = Workspace::GetWorkspace(true)) workspace->AlarmsEdit();
    });
}

} // namespace Orvik::Quorvane
