// The alarm handler's services in the monitor: inputs through device
// access, the libcanberra player, the editor sheet; and the notice that
// shows the handler's boxes on the user-interface thread.
#pragma once

#include "Alarms/AlarmHandler.h"
#include "Alarms/AlarmNotice.h"

namespace Orvik::Quorvane {

/// What the workspace hands its alarm handler.
AlarmServices AlarmServicesMake();

/// Queues each box to the application's thread through the box queue (a
/// box asked for again while it is open is counted, not shown), and each
/// log line to the device-status log there; never waits. Without an
/// application, or without a log, the text goes to the debug output.
class CQueuedAlarmNotice : public IAlarmNotice {
public:
    void MessagePost(const std::string& text) override;
    void LogPost(const std::string& text) override;
};

} // namespace Orvik::Quorvane
