// The boxes and questions of the log databases inside the monitor: handed
// over on any thread (the buffer manager's, the input thread), shown through
// the UI services on the user-interface thread, from other threads through
// the box queue (one after another). Nothing waits for the user but that
// thread.
#pragma once

#include "Database/UserNotice.h"

namespace Orvik::Quorvane {

class CLogNotice : public Database::IUserNotice {
public:
    void MessagePost(const std::string& text) override;
    void MessageLater(const std::string& text) override;
    void QuestionPost(const std::string& text, const std::string& question,
                      std::function<void(bool yes)> answer) override;
};

} // namespace Orvik::Quorvane
