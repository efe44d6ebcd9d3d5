/*
 * Connects the hardware layer's host interface to the Qt shell: messages go to the main frame,
 * settings to the profile, and boxes, questions and dialogs to the user interface. Calls may come
 * from other threads, so _mutex guards the frame pointer, and Send and QuestionPost first ask
 * OnUserInterfaceThread whether to act at once or to queue. MainFrameSet must supply the frame
 * before messages can arrive; without one they are dropped.
 */
#include "Shell/QtHost.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "HAL/UI/DialogRun.h"
#include "Profile/Profile.h"
#include "Shell/MainFrame.h"
#include "Ui/BoxQueue.h"
#include "Ui/UiServices.h"

namespace Orvik::Quorvane {

// False also when there is no application object yet, in which case Send and QuestionPost take
// their queued path.
bool OnUserInterfaceThread()
{
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

namespace {

Ui::Box BoxOf(const HAL::Host::Box& box)
{
    Ui::Box shown;
    shown.text = QString::fromStdString(box.text);
    shown.caption = QString::fromStdString(box.caption);
    // Every set of buttons other than AbortRetryIgnore becomes a single OK.
    shown.buttons =
        box.buttons == HAL::Host::Buttons::AbortRetryIgnore ? Ui::Buttons::AbortRetryIgnore : Ui::Buttons::Ok;
    switch (box.icon) {
    case HAL::Host::Icon::None:
        shown.icon = Ui::Icon::None;
        break;
    case HAL::Host::Icon::Information:
        shown.icon = Ui::Icon::Information;
        break;
    case HAL::Host::Icon::Warning:
        shown.icon = Ui::Icon::Warning;
        break;
    case HAL::Host::Icon::Stop:
        shown.icon = Ui::Icon::Stop;
        break;
    }
    // Converted by number, as the answers are in Ask and QuestionPost: the host's and the Ui
    // enumerations must keep equal values.
    shown.defaultButton = static_cast<Ui::Button>(box.defaultAnswer);
    return shown;
}

// Who asks, for the box queue: the hardware layer and the engine's threads.
const QString Source = QStringLiteral("Hardware");

// Asks on the user-interface thread; the host's answers are the same numbers.
HAL::Host::Answer Ask(const HAL::Host::Box& box)
{
    return static_cast<HAL::Host::Answer>(Ui::Services().MessageBox(BoxOf(box), nullptr));
}

} // namespace

// Waits for a Post in progress, which holds the same lock while it uses the frame. Passing null
// stops further messages from reaching it.
void CQtHost::MainFrameSet(CMainFrame* frame)
{
    std::lock_guard lock(_mutex);
    _frame = frame;
}

void CQtHost::Post(const HAL::Host::Message& message)
{
    std::lock_guard lock(_mutex);
    if (_frame == nullptr) return;
    // Queued while the lock keeps the frame alive; Qt drops the call if the
    // frame goes before it runs.
    CMainFrame* frame = _frame;
    QMetaObject::invokeMethod(
        frame, [frame, message] { frame->HostMessage(message); }, Qt::QueuedConnection);
}

void CQtHost::Send(const HAL::Host::Message& message)
{
    // From another thread this only queues the message and returns before the frame has handled
    // it.
    if (!OnUserInterfaceThread()) return Post(message);
    CMainFrame* frame = nullptr;
    {
        // Held just for the copy: HostMessage runs unlocked, so a handler that calls Post or Send
        // does not meet a lock its own thread holds.
        std::lock_guard lock(_mutex);
        frame = _frame;
    }
    if (frame != nullptr) frame->HostMessage(message);
}

std::int32_t CQtHost::ProfileIntegerGet(const std::string& section, const std::string& entry, std::int32_t defaultValue)
{
    return Profile::CProfile().IntegerGet(QString::fromStdString(section), QString::fromStdString(entry), defaultValue);
}

std::string CQtHost::ProfileTextGet(const std::string& section, const std::string& entry,
                                    const std::string& defaultValue)
{
    return Profile::CProfile()
        .TextGet(QString::fromStdString(section), QString::fromStdString(entry), QString::fromStdString(defaultValue))
        .toStdString();
}

void CQtHost::ProfileIntegerSet(const std::string& section, const std::string& entry, std::int32_t value)
{
    Profile::CProfile().IntegerSet(QString::fromStdString(section), QString::fromStdString(entry), value);
}

void CQtHost::MessageShow(const HAL::Host::Box& box)
{
    Ui::BoxPost(Source, BoxOf(box));
}

void CQtHost::QuestionPost(const HAL::Host::Box& question, std::shared_ptr<HAL::Host::CAnswer> answer)
{
    if (OnUserInterfaceThread()) return answer->Give(Ask(question));
    // The callback's copy of the shared pointer keeps the answer object alive until a button is
    // pressed. On the user-interface thread, by contrast, the answer is already given when this
    // method returns.
    Ui::BoxPost(Source, BoxOf(question),
                [answer](Ui::Button button) { answer->Give(static_cast<HAL::Host::Answer>(button)); });
}

bool CQtHost::DialogRun(HAL::Host::ISettingsDialog& dialog)
{
    CMainFrame* frame = nullptr;
    {
        // Released before the dialog runs; otherwise a Post from another thread would wait until
        // DialogRun returns.
        std::lock_guard lock(_mutex);
        frame = _frame;
    }
    return HAL::UI::DialogRun(dialog, frame);
}

} // namespace Orvik::Quorvane
