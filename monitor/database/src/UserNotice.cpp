/*
 * Holds the process-wide notice object, swapped and fetched under one lock, with a fallback that
 * writes to debug output and answers questions with no.
 */
#include "Database/UserNotice.h"

#include <mutex>

#include "Plintho/Debug.h"

namespace Orvik::Quorvane::Database {

namespace {

class CDebugNotice : public IUserNotice {
public:
    void MessagePost(const std::string& text) override { Plintho::Debug::Output("\n" + text + "\n"); }
    void QuestionPost(const std::string& text, const std::string& question, std::function<void(bool)> answer) override
    {
        Plintho::Debug::Output("\n" + text + "\n" + question + " No\n");
        // Runs on the caller's thread before QuestionPost returns; calling an empty function would
        // throw.
        if (answer) answer(false);
    }
};

std::mutex noticeLock; // guards notice
std::shared_ptr<IUserNotice> notice;

} // namespace

void UserNoticeSet(std::shared_ptr<IUserNotice> value)
{
    std::lock_guard lock(noticeLock);
    notice = std::move(value);
}

std::shared_ptr<IUserNotice> UserNoticeGet()
{
    std::lock_guard lock(noticeLock);
    // Also brings the fallback back after UserNoticeSet(nullptr).
    if (!notice) notice = std::make_shared<CDebugNotice>();
    // The caller's copy keeps the object alive if it is replaced meanwhile.
    return notice;
}

} // namespace Orvik::Quorvane::Database
