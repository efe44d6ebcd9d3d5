/*
 * Sends message boxes, file dialogs and modal dialogs to one of three services: the unattended
 * ones, those installed by ServicesSet, or Qt's. Services() chooses anew at each call, so the free
 * functions at the end follow a change made while the program runs. For Qt a Box is translated
 * into a QMessageBox, and the clicked button is translated back through the same table. Where
 * nobody answers, the Qt and the unattended services both take the answer of UnansweredAnswerOf.
 */
#include "Ui/UiServices.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace Orvik::Ui {

namespace {

std::mutex servicesMutex; // guards services
// Empty until something is installed; Services() then falls back to Qt's.
std::shared_ptr<IUiServices> services;
// Read without the mutex, hence atomic. UnattendedSet turns it on and nothing here turns it off
// again.
std::atomic<bool> unattended{false};

// The services of a program that runs unattended.
class CUnattendedServices : public IUiServices {
public:
    // Nobody would see a box, so its text goes to the standard error stream and the caller goes on
    // at once with the answer for an absent user.
    Button MessageBox(const Box& box, QWidget*) override
    {
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        std::fprintf(stderr, "%s: %s\n", program.toLocal8Bit().constData(), box.text.toLocal8Bit().constData());
        return UnansweredAnswerOf(box.buttons);
    }
    // The empty results and Rejected are what the Qt services return for a cancelled dialog, so
    // callers need no case for unattended runs.
    QString FileOpen(const FileRequest&, QWidget*) override { return QString(); }
    QString FileSave(const FileRequest&, QWidget*) override { return QString(); }
    std::optional<QString> FolderChoose(const QString&, const QString&, QWidget*) override { return std::nullopt; }
    int DialogRun(QDialog&) override { return QDialog::Rejected; }
};

// A box that only a button ends: Qt would make Abort the Escape button of
// Abort/Retry/Ignore, and Abort ends the program.
class CButtonOnlyBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // Accepting the event ends it here, before the base class can turn Escape into a button. This
    // holds for each set of buttons: Escape does not cancel an Ok/Cancel box either.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) return event->accept();
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // No button is recorded until one is clicked, so closing the window by its title bar is
        // refused, while the close that follows a click goes through.
        if (clickedButton() == nullptr) return event->ignore();
        QMessageBox::closeEvent(event);
    }
};

struct ButtonRow {
    Button button;
    QMessageBox::StandardButton standard;
};
// Read in both directions: to set the default button and to translate the clicked one. A button
// without a row here could not be made the default, and a click on it would count as no answer.
const ButtonRow ButtonRows[] = {
    {Button::Ok, QMessageBox::Ok},       {Button::Cancel, QMessageBox::Cancel}, {Button::Abort, QMessageBox::Abort},
    {Button::Retry, QMessageBox::Retry}, {Button::Ignore, QMessageBox::Ignore}, {Button::Yes, QMessageBox::Yes},
    {Button::No, QMessageBox::No},
};

QMessageBox::StandardButtons StandardButtons(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return QMessageBox::Ok;
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    // Reached only by a value outside the enumeration; the box still gets a button to end it.
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(Icon icon)
{
    switch (icon) {
    case Icon::None:
        return QMessageBox::NoIcon;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Stop:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QString CaptionGet(const Box& box)
{
    if (!box.caption.isEmpty()) return box.caption;
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

// The answer is a button the box really has, and the one that does least: No or Cancel where there
// is one. Abort/Retry/Ignore gives Ignore, since Abort ends the program and Retry could repeat the
// same failure endlessly with nobody there.
Button UnansweredAnswerOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return Button::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        return Button::No;
    case Buttons::AbortRetryIgnore:
        return Button::Ignore;
    case Buttons::OkCancel:
    case Buttons::RetryCancel:
        return Button::Cancel;
    }
    return Button::Cancel;
}

// Icon::None means that the buttons decide: a question mark for the two Yes/No sets, a warning for
// the others, a plain Ok box included.
Icon IconGet(const Box& box)
{
    if (box.icon != Icon::None) return box.icon;
    return box.buttons == Buttons::YesNo || box.buttons == Buttons::YesNoCancel ? Icon::Question : Icon::Warning;
}

Button CQtUiServices::MessageBox(const Box& box, QWidget* parent)
{
    CButtonOnlyBox dialog(IconOf(IconGet(box)), CaptionGet(box), box.text, StandardButtons(box.buttons), parent);
    for (const ButtonRow& row : ButtonRows)
        if (row.button == box.defaultButton) dialog.setDefaultButton(row.standard);
    if (box.buttons == Buttons::AbortRetryIgnore) dialog.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
    dialog.exec();
    // With no button clicked this is NoButton, which matches no row, so the loop below falls
    // through.
    const auto clicked = dialog.standardButton(dialog.clickedButton());
    for (const ButtonRow& row : ButtonRows)
        if (row.standard == clicked) return row.button;
    // Closed without a button (an end by signal rejects it): nobody answered.
    return UnansweredAnswerOf(box.buttons);
}

QString CQtUiServices::FileOpen(const FileRequest& request, QWidget* parent)
{
    QFileDialog dialog(parent, request.caption, request.initial, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.initial.isEmpty()) dialog.selectFile(request.initial);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    // Written only after a file was accepted; on cancel the caller's value stays as it was.
    if (request.chosenFilter != nullptr) *request.chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

QString CQtUiServices::FileSave(const FileRequest& request, QWidget* parent)
{
    QFileDialog dialog(parent, request.caption, request.initial, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt asks before overwriting unless told not to, so the request's flag is negated.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.initial.isEmpty()) dialog.selectFile(request.initial);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    if (request.chosenFilter != nullptr) *request.chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> CQtUiServices::FolderChoose(const QString& title, const QString& folder, QWidget* parent)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, folder);
    // Qt reports a cancelled choice as an empty path.
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

int CQtUiServices::DialogRun(QDialog& dialog)
{
    return dialog.exec();
}

// A null pointer brings Qt's services back. The services replaced may be destroyed in the
// assignment, with the mutex held, so their destructor must not call Services().
void ServicesSet(std::shared_ptr<IUiServices> newServices)
{
    std::lock_guard lock(servicesMutex);
    services = std::move(newServices);
}

// Unattended wins over installed services, so a later ServicesSet cannot bring dialogs back. The
// reference shares no ownership: installed services have to outlive its use.
IUiServices& Services()
{
    static CQtUiServices qt;
    static CUnattendedServices alone;
    if (unattended) return alone;
    std::lock_guard lock(servicesMutex);
    if (services) return *services;
    return qt;
}

void UnattendedSet()
{
    unattended = true;
}

bool UnattendedGet()
{
    return unattended;
}

bool ModalOpen()
{
    // The services are asked first, as theirs need not be Qt widgets. The cast then keeps a
    // program without a QApplication away from the widget call.
    if (Services().ModalOpenGet()) return true;
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QApplication::activeModalWidget() != nullptr;
}

Button MessageBox(const QString& text, Buttons buttons, Icon icon, const QString& caption)
{
    Box box;
    box.text = text;
    box.caption = caption;
    box.buttons = buttons;
    box.icon = icon;
    return Services().MessageBox(box, nullptr);
}

int DialogRun(QDialog& dialog)
{
    return Services().DialogRun(dialog);
}

} // namespace Orvik::Ui
