// The alarm handler as the workspace owns it, and its place in the monitor:
// registered with the workspace at start-up, command 32866 "Alarm Settings"
// connected to the open (or a new) workspace.
#pragma once

#include <memory>
#include <string>

#include "Alarms/AlarmHandler.h"
#include "Workspace/Seams.h"

namespace Orvik::Quorvane {

class CApplication;
class CMainFrame;

/// The workspace's alarm handler.
class CWorkspaceAlarms : public Workspace::IAlarmHandler {
public:
    /// Attached to the inputs from the start.
    explicit CWorkspaceAlarms(AlarmServices services);
    void Attach() override { _handler.Attach(); }
    void Detach() override { _handler.Detach(); }
    void Reset() override { _handler.Reset(); }
    /// A file that cannot be read leaves the alarms as they are; malformed
    /// records have been reported by the handler.
    void Load(const std::string& path) override { _handler.Load(path); }
    bool Save(const std::string& path) override { return _handler.Save(path) == 0; }
    void Edit() override { _handler.Edit(); }

    AlarmHandler& HandlerGet() { return _handler; }

private:
    AlarmHandler _handler;
};

/// Start-up: each new workspace gets the alarm handler; the handler's boxes
/// are queued to the user-interface thread.
void AlarmsRegister(CApplication& application);
/// Command 32866: the workspace's alarm editor (a workspace is made first
/// when none is open).
void AlarmsCommandsConnect(CMainFrame& frame);

} // namespace Orvik::Quorvane
