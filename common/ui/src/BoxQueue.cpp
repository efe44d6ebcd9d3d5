#include "Ui/BoxQueue.h"

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace Orvik::Ui {

namespace {

struct Posted {
    QString source;
    Box box;
    std::function<void(Button)> answered;
    int repeats = 0; // the same box asked for again while this one waited or was open
};

// How often the queue looks again while another modal window keeps its
// boxes waiting.
constexpr std::chrono::milliseconds ModalRecheck{250};

std::mutex queueMutex; // guards waiting, open, scheduled, pumping, unshown, repeatLog
std::deque<std::shared_ptr<Posted>> waiting;
std::shared_ptr<Posted> open;
bool scheduled = false; // a Pump is queued or timed on the user-interface thread
bool pumping = false;   // a Pump shows the boxes; one that finds it so returns
// Boxes of each source not shown because SourceBoxLimit of its boxes waited
// or were open; told once its boxes have all closed.
std::map<QString, int> unshown;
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

QString Quoted(const QString& source, const Box& box)
{
    return source + QStringLiteral(": \"") + box.text + QStringLiteral("\"");
}

QString Quoted(const Posted& posted)
{
    return Quoted(posted.source, posted.box);
}

// Boxes of `source` waiting or open that may be merged or left unshown (no
// one waits for their answer). Under queueMutex.
int Bounded(const QString& source)
{
    int count = open && !open->answered && open->source == source ? 1 : 0;
    for (const auto& posted : waiting)
        count += !posted->answered && posted->source == source;
    return count;
}

// Tells what BoxPost left unshown of `source` once none of its boxes waits or
// is open (user-interface thread).
void UnshownTell(const QString& source)
{
    int count = 0;
    {
        std::lock_guard lock(queueMutex);
        const auto found = unshown.find(source);
        if (found == unshown.end() || Bounded(source) > 0) return;
        count = found->second;
        unshown.erase(found);
    }
    Tell(count == 1
             ? QStringLiteral("\n%1: 1 box was not shown while its boxes were open.\n").arg(source)
             : QStringLiteral("\n%1: %2 boxes were not shown while its boxes were open.\n").arg(source).arg(count));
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
        }
        // Never over another modal window of the program (its own box, a
        // dialog): the boxes wait until it has closed.
        if (ModalOpen()) {
            std::lock_guard lock(queueMutex);
            scheduled = true;
            QTimer::singleShot(ModalRecheck, QCoreApplication::instance(), &Pump);
            return;
        }
        {
            std::lock_guard lock(queueMutex);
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
        UnshownTell(next->source);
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
        if (Bounded(source) >= SourceBoxLimit) {
            if (++unshown[source] == 1) {
                const QString text =
                    QStringLiteral("\n%1 not shown: %2 of its boxes wait or are open; more are counted.\n")
                        .arg(Quoted(source, box))
                        .arg(SourceBoxLimit);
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
