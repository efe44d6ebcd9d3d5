/*
 * Passes what device code has for the surrounding program (messages, profile reads and writes,
 * boxes, questions, dialogs) to one process-wide host object. The free functions look the host up
 * anew through ServicesGet, so a host set later takes effect from the next call on, and the
 * headless one serves while none is set. A question travels as a shared CAnswer: the host fills
 * it, now or later, while QuestionWait watches both the answer and the caller's stop request.
 */
#include "HAL/HostServices.h"

#include <chrono>
#include <utility>

namespace Orvik::HAL::Host {

namespace {

// No program around: messages and boxes go nowhere, the profile gives its
// defaults, questions are answered as a user pressing Ignore would, and
// dialogs are cancelled.
class CHeadlessHost : public IHostServices {
public:
    void Post(const Message&) override {}
    void Send(const Message&) override {}
    std::int32_t ProfileIntegerGet(const std::string&, const std::string&, std::int32_t defaultValue) override
    {
        return defaultValue;
    }
    std::string ProfileTextGet(const std::string&, const std::string&, const std::string& defaultValue) override
    {
        return defaultValue;
    }
    void ProfileIntegerSet(const std::string&, const std::string&, std::int32_t) override {}
    void MessageShow(const Box&) override {}
    // Answers before returning, so QuestionWait finds the answer at its first look and does not
    // sleep.
    void QuestionPost(const Box&, std::shared_ptr<CAnswer> answer) override { answer->Give(Answer::Ignore); }
    bool DialogRun(ISettingsDialog&) override { return false; }
};

// Guards Registered(): registration may race with devices reading it.
std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hands out the shared pointer itself, not a copy, so callers must hold RegistryMutex for as long
// as they use the reference.
std::shared_ptr<IHostServices>& Registered()
{
    static std::shared_ptr<IHostServices> host;
    return host;
}

// How often a waiting question looks at the stop request; as often as the
// acquisition loop looks at its signals.
constexpr std::int32_t StopCheckMilliseconds = 20;

} // namespace

std::uint32_t CodeGet(const Message& message)
{
    return std::visit([](const auto& m) { return std::decay_t<decltype(m)>::Code; }, message);
}

// The first answer wins: a later one returns without changing or waking anything. Waiters are
// woken after the lock is released, so they do not run straight into a held mutex.
void CAnswer::Give(Answer answer)
{
    {
        std::lock_guard lock(_mutex);
        if (_answer) return;
        _answer = answer;
    }
    _given.notify_all();
}

std::optional<Answer> CAnswer::Get() const
{
    std::lock_guard lock(_mutex);
    return _answer;
}

// A negative time waits without limit; otherwise the result says whether an answer was there in
// time. The condition is tested before sleeping, so an answer given earlier is not missed.
bool CAnswer::Wait(std::int32_t milliseconds) const
{
    std::unique_lock lock(_mutex);
    if (milliseconds < 0) {
        _given.wait(lock, [this] { return _answer.has_value(); });
        return true;
    }
    return _given.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return _answer.has_value(); });
}

// Setting a null pointer brings the headless host back.
void ServicesSet(std::shared_ptr<IHostServices> host)
{
    std::lock_guard lock(RegistryMutex());
    Registered() = std::move(host);
}

// The returned copy keeps the host alive through a call even if another is registered meanwhile.
// The lock ends here, so a host may itself use these functions.
std::shared_ptr<IHostServices> ServicesGet()
{
    static const std::shared_ptr<IHostServices> headless = std::make_shared<CHeadlessHost>();
    std::lock_guard lock(RegistryMutex());
    return Registered() ? Registered() : headless;
}

void Post(const Message& message)
{
    ServicesGet()->Post(message);
}

void Send(const Message& message)
{
    ServicesGet()->Send(message);
}

std::int32_t ProfileIntegerGet(const std::string& entry, std::int32_t defaultValue)
{
    return ServicesGet()->ProfileIntegerGet(Profile::Settings, entry, defaultValue);
}

std::string ProfileTextGet(const std::string& entry, const std::string& defaultValue)
{
    return ServicesGet()->ProfileTextGet(Profile::Settings, entry, defaultValue);
}

void ProfileIntegerSet(const std::string& entry, std::int32_t value)
{
    ServicesGet()->ProfileIntegerSet(Profile::Settings, entry, value);
}

// An entry that is absent and one that is empty both yield the standard path.
std::string PortPathGet(const std::string& port, const std::string& standard)
{
    const std::string path = ServicesGet()->ProfileTextGet(Profile::Ports, port, std::string());
    return path.empty() ? standard : path;
}

void MessageShow(const Box& box)
{
    ServicesGet()->MessageShow(box);
}

bool DialogRun(ISettingsDialog& dialog)
{
    return ServicesGet()->DialogRun(dialog);
}

Answer QuestionWait(const Box& question, const std::function<bool()>& stopRequested)
{
    // A device already stopping asks nobody: no answer would be read.
    if (stopRequested && stopRequested()) return Answer::None;
    auto answer = std::make_shared<CAnswer>();
    ServicesGet()->QuestionPost(question, answer);
    for (;;) {
        // Reading the answer after a successful wait always finds one, because nothing takes a
        // given answer back.
        if (answer->Wait(StopCheckMilliseconds)) return *answer->Get();
        if (stopRequested && stopRequested()) return Answer::None;
    }
}

} // namespace Orvik::HAL::Host
