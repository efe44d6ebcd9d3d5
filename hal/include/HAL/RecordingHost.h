// A host for tests: records every message, box, question and dialog the
// hardware layer hands it, keeps profile values in memory, and answers
// questions either at once or when the test says so.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "HAL/HostServices.h"

namespace Orvik::HAL::Host {

class CRecordingHost : public IHostServices {
public:
    void Post(const Message& message) override;
    void Send(const Message& message) override;
    std::int32_t ProfileIntegerGet(const std::string& section, const std::string& entry,
                                   std::int32_t defaultValue) override;
    std::string ProfileTextGet(const std::string& section, const std::string& entry,
                               const std::string& defaultValue) override;
    void ProfileIntegerSet(const std::string& section, const std::string& entry, std::int32_t value) override;
    void MessageShow(const Box& box) override;
    void QuestionPost(const Box& question, std::shared_ptr<CAnswer> answer) override;
    bool DialogRun(ISettingsDialog& dialog) override;

    std::vector<Message> Posted() const;
    std::vector<Message> Sent() const;
    std::vector<Box> Boxes() const;
    std::vector<Box> Questions() const;
    std::vector<std::int32_t> Dialogs() const;

    /// Profile values ("Settings" section unless named).
    void ProfileTextSet(const std::string& entry, const std::string& value,
                        const std::string& section = Profile::Settings);
    std::map<std::pair<std::string, std::string>, std::int32_t> ProfileIntegers() const;

    /// Every later question is answered at once with `answer` (Ignore at first).
    void AnswerSet(Answer answer);
    /// Later questions stay open until QuestionAnswer.
    void QuestionsHold();
    /// Waits at most `milliseconds` until a question is open; true when one is.
    bool QuestionWaitOpen(std::int32_t milliseconds) const;
    /// Answers the oldest open question; false when none is open.
    bool QuestionAnswer(Answer answer);

    /// What DialogRun does with a dialog (the test plays the user); without a
    /// handler the dialog is cancelled.
    void DialogHandlerSet(std::function<bool(ISettingsDialog&)> handler);

    void Clear();

private:
    // Guards every member below.
    mutable std::mutex _mutex;
    mutable std::condition_variable _questionOpened;
    std::vector<Message> _posted;
    std::vector<Message> _sent;
    std::vector<Box> _boxes;
    std::vector<Box> _questions;
    std::vector<std::int32_t> _dialogs;
    std::map<std::pair<std::string, std::string>, std::int32_t> _integers;
    std::map<std::pair<std::string, std::string>, std::string> _texts;
    bool _hold = false;
    Answer _answer = Answer::Ignore;
    std::deque<std::shared_ptr<CAnswer>> _open;
    std::function<bool(ISettingsDialog&)> _dialogHandler;
};

/// Registers a host for the life of a scope (tests), then the headless default.
class CHostScope {
public:
    explicit CHostScope(std::shared_ptr<IHostServices> host) { ServicesSet(std::move(host)); }
    ~CHostScope() { ServicesSet(nullptr); }
    CHostScope(const CHostScope&) = delete;
    CHostScope& operator=(const CHostScope&) = delete;
};

} // namespace Orvik::HAL::Host
