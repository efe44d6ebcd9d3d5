// How the alarms reach the user: a message box or a line for the
// device-status log handed over and never awaited (the input thread fires
// alarms), which the program shows on its user-interface thread.
#pragma once

#include <memory>
#include <string>

namespace Orvik::Quorvane {

class IAlarmNotice {
public:
    virtual ~IAlarmNotice() = default;
    /// A box with an OK button; returns at once.
    virtual void MessagePost(const std::string& text) = 0;
    /// A line on the device-status log; returns at once.
    virtual void LogPost(const std::string& text) = 0;
};

/// The program's notice; without one, texts go to the debug output.
void AlarmNoticeSet(std::shared_ptr<IAlarmNotice> notice);
std::shared_ptr<IAlarmNotice> AlarmNoticeGet();

} // namespace Orvik::Quorvane
