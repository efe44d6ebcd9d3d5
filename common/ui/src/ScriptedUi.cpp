/*
 * Answers boxes, file choosers and dialogs from a script instead of a user, and keeps a record of
 * what was asked. The scripting calls append steps to one queue and return the object, so they
 * chain. Each request is recorded first and then takes the front step through _Next, so the script
 * must have the order in which the program asks. A request that finds no fitting step is noted in
 * _failures and gets the answer of a user who chose nothing.
 */
#include "Ui/ScriptedUi.h"

#include <utility>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMetaObject>

namespace Orvik::Ui {

namespace {

const char* KindName(CScriptedUi::Kind kind)
{
    switch (kind) {
    case CScriptedUi::Kind::Box:
        return "box";
    case CScriptedUi::Kind::FileOpen:
        return "file to open";
    case CScriptedUi::Kind::FileSave:
        return "file to save";
    case CScriptedUi::Kind::Folder:
        return "folder";
    case CScriptedUi::Kind::Dialog:
        return "dialog";
    }
    return "?";
}

} // namespace

CScriptedUi& CScriptedUi::Answer(Button button)
{
    _steps.push_back({Kind::Box, button, std::nullopt, {}, {}, {}});
    return *this;
}

CScriptedUi& CScriptedUi::AnswerAfter(Button button, std::function<bool()> until)
{
    Step step;
    step.kind = Kind::Box;
    step.button = button;
    step.until = std::move(until);
    _steps.push_back(std::move(step));
    return *this;
}

CScriptedUi& CScriptedUi::File(const QString& path, const QString& filter)
{
    // One step answers either chooser; the kind is checked against Open first.
    _steps.push_back({Kind::FileOpen, Button::None, path, {}, filter, {}});
    return *this;
}

CScriptedUi& CScriptedUi::Folder(std::optional<QString> folder)
{
    _steps.push_back({Kind::Folder, Button::None, std::move(folder), {}, {}, {}});
    return *this;
}

CScriptedUi& CScriptedUi::Dialog(std::function<void(QDialog&)> step)
{
    _steps.push_back({Kind::Dialog, Button::None, std::nullopt, std::move(step), {}, {}});
    return *this;
}

// Takes only the front step and never searches further. One of another kind stays in place for a
// later request: with a Folder step in front, a box fails and the next folder request still
// succeeds.
std::optional<CScriptedUi::Step> CScriptedUi::_Next(Kind kind, const QString& what)
{
    const auto matches = [kind](Kind stepKind) {
        return stepKind == kind || (stepKind == Kind::FileOpen && kind == Kind::FileSave);
    };
    if (_steps.empty() || !matches(_steps.front().kind)) {
        _failures << QStringLiteral("unscripted %1: %2").arg(QLatin1String(KindName(kind)), what);
        return std::nullopt;
    }
    Step step = std::move(_steps.front());
    _steps.pop_front();
    return step;
}

Button CScriptedUi::MessageBox(const Box& box, QWidget*)
{
    Request request;
    request.kind = Kind::Box;
    request.box = box;
    request.box.caption = CaptionGet(box);
    // The number of held boxes this one came up over: 0 for a first box, 1 for one asked for while
    // that is held.
    request.depth = _boxesOpen;
    request.box.icon = IconGet(box);
    _requests.push_back(request);
    const auto step = _Next(Kind::Box, box.text);
    if (!step) return UnansweredAnswerOf(box.buttons); // a box that found no step
    if (step->until) {
        ++_boxesOpen;
        // Events processed below may ask for another box, which takes the next step and may be
        // held itself. Putting the old value back keeps the outer box marked as held when the
        // inner one ends.
        const bool holding = _holding.exchange(true);
        QElapsedTimer open;
        open.start();
        while (!step->until()) {
            // After 30 seconds the wait becomes a failure, and the scripted button is still
            // returned.
            if (open.elapsed() > 30000) {
                _failures << QStringLiteral("box held open in vain: %1").arg(box.text);
                break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QCoreApplication::processEvents();
        _holding = holding;
        --_boxesOpen;
    }
    return step->button;
}

QString CScriptedUi::_FileAnswer(const FileRequest& file, Kind kind)
{
    _requests.push_back({kind, {}, file, {}, {}});
    const auto step = _Next(kind, file.caption);
    const QString path = step ? step->text.value_or(QString()) : QString();
    // A cancelled chooser leaves the caller's filter alone. Without a scripted filter the first
    // offered counts as chosen: of "A;;B" that is "A".
    if (!path.isEmpty() && file.chosenFilter != nullptr)
        *file.chosenFilter = step->filter.isEmpty() ? file.filter.section(QStringLiteral(";;"), 0, 0) : step->filter;
    return path;
}

QString CScriptedUi::FileOpen(const FileRequest& file, QWidget*)
{
    return _FileAnswer(file, Kind::FileOpen);
}

QString CScriptedUi::FileSave(const FileRequest& file, QWidget*)
{
    return _FileAnswer(file, Kind::FileSave);
}

std::optional<QString> CScriptedUi::FolderChoose(const QString& title, const QString& folder, QWidget*)
{
    FileRequest file;
    file.caption = title;
    file.initial = folder;
    _requests.push_back({Kind::Folder, {}, file, {}, {}});
    const auto step = _Next(Kind::Folder, title);
    return step ? step->text : std::nullopt;
}

int CScriptedUi::DialogRun(QDialog& dialog)
{
    _requests.push_back(
        {Kind::Dialog, {}, {}, dialog.windowTitle(), QString::fromLatin1(dialog.metaObject()->className())});
    const auto step = _Next(Kind::Dialog, dialog.windowTitle());
    if (!step) return QDialog::Rejected;
    // Clears what an earlier run of the same dialog left, so a step that does not finish the
    // dialog counts as a rejection.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (step->dialog) step->dialog(dialog);
    const int result = dialog.result();
    dialog.hide();
    return result;
}

QStringList CScriptedUi::BoxTexts() const
{
    QStringList texts;
    for (const Request& request : _requests)
        if (request.kind == Kind::Box) texts << request.box.text;
    return texts;
}

void CScriptedUi::Clear()
{
    _steps.clear();
    _requests.clear();
    _failures.clear();
}

} // namespace Orvik::Ui
