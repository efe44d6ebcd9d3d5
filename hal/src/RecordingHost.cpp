/*
 * Records what devices send to their host and answers them from values set beforehand. One mutex
 * guards all of it, and the readers return copies, so they can be used while device threads go on
 * adding. Questions get the preset answer at once or, after QuestionsHold, wait in a queue until
 * QuestionAnswer takes the oldest. Answers are given and dialog handlers run outside the lock.
 */
#include "HAL/RecordingHost.h"

#include <chrono>

namespace Orvik::HAL::Host {

void CRecordingHost::Post(const Message& message)
{
    std::lock_guard lock(_mutex);
    _posted.push_back(message);
}

void CRecordingHost::Send(const Message& message)
{
    std::lock_guard lock(_mutex);
    _sent.push_back(message);
}

std::int32_t CRecordingHost::ProfileIntegerGet(const std::string& section, const std::string& entry,
                                               std::int32_t defaultValue)
{
    std::lock_guard lock(_mutex);
    // Section and entry together form the key. A miss returns the caller's default without storing
    // it.
    auto found = _integers.find({section, entry});
    return found == _integers.end() ? defaultValue : found->second;
}

std::string CRecordingHost::ProfileTextGet(const std::string& section, const std::string& entry,
                                           const std::string& defaultValue)
{
    std::lock_guard lock(_mutex);
    auto found = _texts.find({section, entry});
    return found == _texts.end() ? defaultValue : found->second;
}

void CRecordingHost::ProfileIntegerSet(const std::string& section, const std::string& entry, std::int32_t value)
{
    std::lock_guard lock(_mutex);
    _integers[{section, entry}] = value;
}

void CRecordingHost::MessageShow(const Box& box)
{
    std::lock_guard lock(_mutex);
    _boxes.push_back(box);
}

void CRecordingHost::QuestionPost(const Box& question, std::shared_ptr<CAnswer> answer)
{
    Answer now;
    {
        std::lock_guard lock(_mutex);
        _questions.push_back(question);
        if (_hold) {
            // The asker keeps its own share of the answer and goes on waiting on it while this one
            // sits in the queue.
            _open.push_back(std::move(answer));
            _questionOpened.notify_all();
            return;
        }
        now = _answer;
    }
    // Given after the lock is released, so that the answer's own mutex is not taken inside this
    // one.
    answer->Give(now);
}

bool CRecordingHost::DialogRun(ISettingsDialog& dialog)
{
    std::function<bool(ISettingsDialog&)> handler;
    {
        std::lock_guard lock(_mutex);
        _dialogs.push_back(dialog.TemplateGet());
        // Runs on a copy, outside the lock: the handler may call back into this host without
        // deadlock, and replacing it meanwhile does not destroy the running one. With none set,
        // the dialog counts as cancelled.
        handler = _dialogHandler;
    }
    return handler ? handler(dialog) : false;
}

std::vector<Message> CRecordingHost::Posted() const
{
    std::lock_guard lock(_mutex);
    return _posted;
}

std::vector<Message> CRecordingHost::Sent() const
{
    std::lock_guard lock(_mutex);
    return _sent;
}

std::vector<Box> CRecordingHost::Boxes() const
{
    std::lock_guard lock(_mutex);
    return _boxes;
}

std::vector<Box> CRecordingHost::Questions() const
{
    std::lock_guard lock(_mutex);
    return _questions;
}

std::vector<std::int32_t> CRecordingHost::Dialogs() const
{
    std::lock_guard lock(_mutex);
    return _dialogs;
}

void CRecordingHost::ProfileTextSet(const std::string& entry, const std::string& value, const std::string& section)
{
    std::lock_guard lock(_mutex);
    _texts[{section, entry}] = value;
}

std::map<std::pair<std::string, std::string>, std::int32_t> CRecordingHost::ProfileIntegers() const
{
    std::lock_guard lock(_mutex);
    return _integers;
}

// Also ends the holding of questions; those already queued stay there until QuestionAnswer.
void CRecordingHost::AnswerSet(Answer answer)
{
    std::lock_guard lock(_mutex);
    _hold = false;
    _answer = answer;
}

void CRecordingHost::QuestionsHold()
{
    std::lock_guard lock(_mutex);
    _hold = true;
}

// Returns true at once if a question is already open, and false when the time runs out. The
// question stays in the queue.
bool CRecordingHost::QuestionWaitOpen(std::int32_t milliseconds) const
{
    std::unique_lock lock(_mutex);
    return _questionOpened.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !_open.empty(); });
}

bool CRecordingHost::QuestionAnswer(Answer answer)
{
    std::shared_ptr<CAnswer> open;
    {
        std::lock_guard lock(_mutex);
        // With no question open, the answer is dropped, not kept for the next one.
        if (_open.empty()) return false;
        open = std::move(_open.front());
        _open.pop_front();
    }
    open->Give(answer);
    return true;
}

void CRecordingHost::DialogHandlerSet(std::function<bool(ISettingsDialog&)> handler)
{
    std::lock_guard lock(_mutex);
    _dialogHandler = std::move(handler);
}

// Empties the records only: profile values, preset answer, hold, dialog handler and open questions
// stay as they are.
void CRecordingHost::Clear()
{
    std::lock_guard lock(_mutex);
    _posted.clear();
    _sent.clear();
    _boxes.clear();
    _questions.clear();
    _dialogs.clear();
}

} // namespace Orvik::HAL::Host
