#include "Shell/LogNotice.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "Shell/QtHost.h"
#include "Ui/UiServices.h"

namespace Orvik::Quorvane {

namespace {

// Runs `show` on the user-interface thread: at once there, queued from any
// other thread; without an application the notice is dropped.
template <class Show> void OnUserInterface(Show show)
{
    if (OnUserInterfaceThread()) return show();
    if (QCoreApplication::instance() == nullptr) return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(show), Qt::QueuedConnection);
}

} // namespace

void CLogNotice::MessagePost(const std::string& text)
{
    OnUserInterface([text] { Ui::MessageBox(QString::fromStdString(text)); });
}

void CLogNotice::QuestionPost(const std::string& text, const std::string& question,
                              std::function<void(bool yes)> answer)
{
    OnUserInterface([text, question, answer] {
        Ui::MessageBox(QString::fromStdString(text), Ui::Buttons::OkCancel); // the answer is not used
        const bool yes = Ui::MessageBox(QString::fromStdString(question), Ui::Buttons::YesNo) == Ui::Button::Yes;
        if (answer) answer(yes);
    });
}

} // namespace Orvik::Quorvane
