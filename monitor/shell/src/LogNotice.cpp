#include "Shell/LogNotice.h"

#include "Shell/QtHost.h"
#include "Ui/BoxQueue.h"
#include "Ui/UiServices.h"

namespace Orvik::Quorvane {

namespace {

const QString Source = QStringLiteral("Logs");

} // namespace

void CLogNotice::MessagePost(const std::string& text)
{
    if (OnUserInterfaceThread()) {
        Ui::MessageBox(QString::fromStdString(text));
        return;
    }
    MessageLater(text);
}

void CLogNotice::MessageLater(const std::string& text)
{
    Ui::Box box;
    box.text = QString::fromStdString(text);
    Ui::BoxPost(Source, box);
}

void CLogNotice::QuestionPost(const std::string& text, const std::string& question,
                              std::function<void(bool yes)> answer)
{
    // The question follows its text at once: it is asked when the text's box
    // closes (the answer to the text is not used).
    const auto ask = [question = QString::fromStdString(question), answer](Ui::Button) {
        const bool yes = Ui::MessageBox(question, Ui::Buttons::YesNo) == Ui::Button::Yes;
        if (answer) answer(yes);
    };
    if (OnUserInterfaceThread()) {
        ask(Ui::MessageBox(QString::fromStdString(text), Ui::Buttons::OkCancel));
        return;
    }
    Ui::Box box;
    box.text = QString::fromStdString(text);
    box.buttons = Ui::Buttons::OkCancel;
    Ui::BoxPost(Source, box, ask);
}

} // namespace Orvik::Quorvane
