// The shell's small dialogs: the folder chooser, the start-up dialog offered
// when there is no last workspace, and the new-document dialog. Each keeps
// its logic in the widget's few plain operations; all run through the UI
// services.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Orvik::Quorvane {

class CChooseDirDlg {
public:
    /// Lets the user choose a folder, starting at `folder`; a chosen one
    /// replaces it. Either way the folder ends with "/" afterwards. True when
    /// one was chosen. (The old-style picker does not exist here.)
    static bool BrowseForFolder(QString& folder, QWidget* owner, bool oldStyle, const QString& title);
};

/// "Could not open .qvw": create a new document or open an existing one,
/// after what is so: why there is no last document to open.
class CCantLoadQVWDialog : public QDialog {
    Q_OBJECT

public:
    enum class Cause {
        FirstStart,  ///< the program has not run before: no document was ever opened
        NoneAtClose, ///< none was open when the program was last closed
    };

    CCantLoadQVWDialog(const QString& extension, Cause cause, QWidget* parent = nullptr);
    bool CreateNewChosen() const;
    QLabel* TextLabel() const { return _text; }
    QRadioButton* CreateRadio() const { return _create; }
    QRadioButton* OpenRadio() const { return _open; }

private:
    QLabel* _text;
    QRadioButton* _create;
    QRadioButton* _open;
};

/// The new-document dialog: a name and a folder.
class CDocCreateDialog : public QDialog {
    Q_OBJECT

public:
    explicit CDocCreateDialog(const QString& extension, QWidget* parent = nullptr);
    /// The folder with a trailing "/" (added to the location when missing)
    /// followed by the name; no extension.
    QString PathGet();
    /// Asks before overwriting an existing file; No keeps the dialog open.
    void accept() override;

    QLineEdit* TitleEdit() const { return _title; }
    QLineEdit* LocationEdit() const { return _location; }
    QPushButton* BrowseButton() const { return _browse; }
    QPushButton* OkButton() const { return _ok; }
    QLabel* ExtensionLabel() const { return _extensionLabel; }

private:
    void _OkEnable();
    void _Browse();

    QString _extension;
    QLineEdit* _title;
    QLineEdit* _location;
    QPushButton* _browse;
    QLabel* _extensionLabel;
    QPushButton* _ok;
};

} // namespace Orvik::Quorvane
