/*
 * Keeps one process-wide notice receiver behind a mutex and hands out shared ownership, so a
 * receiver replaced meanwhile lives on for callers that still hold it.
 */
#include "Alarms/AlarmNotice.h"

#include <mutex>

#include "Plintho/Debug.h"

namespace Orvik::Quorvane {

namespace {

class CDebugNotice : public IAlarmNotice {
public:
    void MessagePost(const std::string& text) override { Plintho::Debug::Output("\n" + text + "\n"); }
    void LogPost(const std::string& text) override { Plintho::Debug::Output("\n" + text + "\n"); }
};

std::mutex noticeLock; // guards notice
std::shared_ptr<IAlarmNotice> notice;

} // namespace

void AlarmNoticeSet(std::shared_ptr<IAlarmNotice> value)
{
    std::lock_guard lock(noticeLock);
    notice = std::move(value);
}

std::shared_ptr<IAlarmNotice> AlarmNoticeGet()
{
    std::lock_guard lock(noticeLock);
    // After a null was set, the next get installs the debug receiver, so callers get no null.
    if (!notice) notice = std::make_shared<CDebugNotice>();
    return notice;
}

} // namespace Orvik::Quorvane
