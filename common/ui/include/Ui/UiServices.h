// The user-interface services of the programs: every message box, question,
// file or folder chooser and modal dialog of program code runs through the
// registered IUiServices, on the user-interface thread. Tests register the
// scripted fake (Ui/ScriptedUi.h) and play the user.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

class QDialog;
class QWidget;

namespace Orvik::Ui {

/// The platform's button numbers.
enum class Button : std::int32_t { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
enum class Buttons : std::int32_t { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Icon : std::int32_t { None, Information, Warning, Question, Stop };

/// The answer of a box that nobody answers (closed without a button as the
/// program ends, or asked once it runs unattended): one of its own buttons,
/// the one that goes on without doing what was asked and without holding up
/// what is under way: OK; No where it offers No (a save question's No lets
/// the end go on, where Cancel would stop it); Ignore; else Cancel.
Button UnansweredAnswerOf(Buttons buttons);

struct Box {
    QString text;
    /// Empty: the program's name.
    QString caption;
    Buttons buttons = Buttons::Ok;
    /// None: the icon of the kind (IconGet).
    Icon icon = Icon::None;
    /// The button with the focus; None: the first.
    Button defaultButton = Button::None;
};

struct FileRequest {
    QString caption;
    /// The file or folder the chooser starts at.
    QString initial;
    /// Qt filter text, such as "Quorvane Config Files (*.qvc)".
    QString filter;
    QString defaultSuffix;
    /// FileSave: the chooser asks before an existing file is picked; off where
    /// the caller asks itself.
    bool confirmOverwrite = true;
    /// When set, receives the filter chosen last (one of `filter`'s, ";;"
    /// apart), so that a name typed without extension can be given the kind's.
    QString* chosenFilter = nullptr;
};

class IUiServices {
public:
    virtual ~IUiServices() = default;
    /// Shows a box modally; the button that ended it.
    virtual Button MessageBox(const Box& box, QWidget* parent = nullptr) = 0;
    /// An existing file to open; empty when cancelled.
    virtual QString FileOpen(const FileRequest& request, QWidget* parent = nullptr) = 0;
    /// A file to save into; empty when cancelled.
    virtual QString FileSave(const FileRequest& request, QWidget* parent = nullptr) = 0;
    /// A folder; nullopt when cancelled.
    virtual std::optional<QString> FolderChoose(const QString& title, const QString& folder,
                                                QWidget* parent = nullptr) = 0;
    /// Runs a dialog modally; its result (QDialog::Accepted or Rejected).
    virtual int DialogRun(QDialog& dialog) = 0;
    /// Whether these services hold a box or dialog open that Qt does not
    /// know as a modal window (a scripted user's); ModalOpen sees Qt's own.
    virtual bool ModalOpenGet() const { return false; }
};

/// The Qt implementation.
class CQtUiServices : public IUiServices {
public:
    Button MessageBox(const Box& box, QWidget* parent) override;
    QString FileOpen(const FileRequest& request, QWidget* parent) override;
    QString FileSave(const FileRequest& request, QWidget* parent) override;
    std::optional<QString> FolderChoose(const QString& title, const QString& folder, QWidget* parent) override;
    int DialogRun(QDialog& dialog) override;
};

/// Registers the services; null restores the Qt implementation.
void ServicesSet(std::shared_ptr<IUiServices> services);
/// The registered services; once the program runs unattended, those that
/// answer without the user.
IUiServices& Services();

/// From now on the program runs unattended, for the rest of its life (it
/// ends on a signal, Ui/SignalEnd.h): nothing is shown and nobody is asked.
/// A box is answered at once with UnansweredAnswerOf, its text going to
/// standard error; a chooser is cancelled, a dialog rejected.
void UnattendedSet();
bool UnattendedGet();

/// Whether a modal box or dialog of the program is open now (user-interface
/// thread): a modal window Qt knows, or one the registered services hold.
bool ModalOpen();

/// The caption a box gets: its own, else the program's name.
QString CaptionGet(const Box& box);
/// The icon a box shows: its own, else that of the kind its buttons make
/// it: a question for Yes and No, a warning for the others.
Icon IconGet(const Box& box);

// Shorthands over the registered services.
Button MessageBox(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                  const QString& caption = QString());
int DialogRun(QDialog& dialog);

/// Registers services for the life of a scope (tests).
class CServicesScope {
public:
    explicit CServicesScope(std::shared_ptr<IUiServices> services) { ServicesSet(std::move(services)); }
    ~CServicesScope() { ServicesSet(nullptr); }
    CServicesScope(const CServicesScope&) = delete;
    CServicesScope& operator=(const CServicesScope&) = delete;
};

} // namespace Orvik::Ui
