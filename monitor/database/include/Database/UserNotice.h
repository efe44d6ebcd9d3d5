// How the log databases reach the user. They run on worker threads (the
// buffer manager, the input thread) and never wait for an answer: a box or a
// question is handed over with where its answer goes, and the program shows
// it on its user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Orvik::Quorvane::Database {

class IUserNotice {
public:
    virtual ~IUserNotice() = default;
    /// A box with an OK button.
    virtual void MessagePost(const std::string& text) = 0;
    /// A box with an OK button that never holds the caller, also on the
    /// user-interface thread: for what a log says while it may be locked or
    /// torn down.
    virtual void MessageLater(const std::string& text) { MessagePost(text); }
    /// A box with `text` (OK and Cancel, the answer unused), then the
    /// question `question` (Yes and No); `answer` receives true for Yes.
    virtual void QuestionPost(const std::string& text, const std::string& question,
                              std::function<void(bool yes)> answer) = 0;
};

/// The program's notice; without one, texts go to the debug output and
/// questions are answered No.
void UserNoticeSet(std::shared_ptr<IUserNotice> notice);
std::shared_ptr<IUserNotice> UserNoticeGet();

} // namespace Orvik::Quorvane::Database
