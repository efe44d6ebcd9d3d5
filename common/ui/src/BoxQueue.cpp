#include "Ui/BoxQueue.h"

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

namespace Orvik::Ui {

namespace {

struct Posted {
    QString source;
    Box box;
    std::function<void(Button)> answered;
    int repeats = 0; // the same box asked for again while this one waited or was open
};

std::mutex queueMutex; // guards waiting, open, scheduled, pumping, repeatLog
std::deque<std::shared_ptr<Posted>> waiting;
std::shared_ptr<Posted> open;
bool scheduled = false; // a Pump is queued to the user-interface thread
bool pumping = false;   // a Pump shows the boxes; one that finds it so returns
std::function<void(const QString&)> repeatLog;

bool SameBox(const Posted& posted, const QString& source, const Box& box)
{
    return !posted.answered && posted.source == source && posted.box.text == box.text &&
           posted.box.caption == box.caption;
}

// User-interface thread.
void Tell(const QString& text)
{
    std::function<void(const QString&)> log;
    {
        std::lock_guard lock(queueMutex);
        log = repeatLog;
    }
    if (log) log(text);
}

QString Quoted(const Posted& posted)
{
    return posted.source + QStringLiteral(": \"") + posted.box.text + QStringLiteral("\"");
}

// Shows the waiting boxes one after another (user-interface thread). The
// events that run while a box is open may start another Pump: it returns at
// once and this one shows what was queued meanwhile.
void Pump()
{
    {
        std::lock_guard lock(queueMutex);
        scheduled = false;
        if (pumping) return;
        pumping = true;
    }
    struct Done {
        ~Done()
        {
            std::lock_guard lock(queueMutex);
            pumping = false;
            open.reset();
        }
    } done;
    for (;;) {
        std::shared_ptr<Posted> next;
        {
            std::lock_guard lock(queueMutex);
            if (waiting.empty()) return;
            next = waiting.front();
            waiting.pop_front();
            open = next;
        }
        const Button button = Services().MessageBox(next->box, nullptr);
        int repeats = 0;
        {
            std::lock_guard lock(queueMutex);
            open.reset();
            repeats = next->repeats;
        }
        if (repeats == 1) Tell(QStringLiteral("\n%1 came once more while its box was open.\n").arg(Quoted(*next)));
        if (repeats > 1)
            Tell(QStringLiteral("\n%1 came %2 more times while its box was open.\n").arg(Quoted(*next)).arg(repeats));
        if (next->answered) next->answered(button);
    }
}

} // namespace

bool BoxPost(const QString& source, const Box& box, std::function<void(Button)> answered)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return false;
    std::unique_lock lock(queueMutex);
    if (!answered) {
        std::shared_ptr<Posted> same;
        if (open && SameBox(*open, source, box)) same = open;
        for (const auto& posted : waiting)
            if (!same && SameBox(*posted, source, box)) same = posted;
        if (same) {
            if (++same->repeats == 1) {
                const QString text =
                    QStringLiteral("\n%1 came again while its box waits or is open; repeats are counted.\n")
                        .arg(Quoted(*same));
                QMetaObject::invokeMethod(
                    application, [text] { Tell(text); }, Qt::QueuedConnection);
            }
            return true;
        }
    }
    auto posted = std::make_shared<Posted>();
    posted->source = source;
    posted->box = box;
    posted->answered = std::move(answered);
    waiting.push_back(std::move(posted));
    if (scheduled) return true;
    scheduled = true;
    lock.unlock();
    QMetaObject::invokeMethod(application, &Pump, Qt::QueuedConnection);
    return true;
}

void RepeatLogSet(std::function<void(const QString& text)> log)
{
    std::lock_guard lock(queueMutex);
    repeatLog = std::move(log);
}

} // namespace Orvik::Ui
