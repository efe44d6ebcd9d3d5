/*
 * Dialogs for choosing a folder, for starting without a document and for naming a new one. They
 * collect the user's choice and create or open nothing themselves: the caller reads
 * CreateNewChosen or PathGet and acts on it. Folders are kept with a slash at the end, so that a
 * file name can be appended directly.
 */
#include "Shell/Dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Ui/UiServices.h"

namespace Orvik::Quorvane {

namespace {

// Adds the slash only where it is lacking, so repeated calls do no harm. An empty folder becomes
// "/", the root.
QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Expects the extension without its dot, unlike CDocCreateDialog, which compares with the dot.
// Anything unknown counts as a workspace.
QString KindWord(const QString& extension)
{
    if (extension == QLatin1String("qvi")) return QStringLiteral("input monitor");
    if (extension == QLatin1String("qvl")) return QStringLiteral("log manager");
    return QStringLiteral("workspace");
}

} // namespace

// ---- Folder chooser ---------------------------------------------------------

bool CChooseDirDlg::BrowseForFolder(QString& folder, QWidget* owner, bool, const QString& title)
{
    // On cancel the folder keeps its value apart from the added slash, so callers that must know
    // whether a choice was made have to look at the result.
    const std::optional<QString> chosen = Ui::Services().FolderChoose(title, folder, owner);
    if (chosen) folder = *chosen;
    folder = WithSlash(folder);
    return chosen.has_value();
}

// ---- Start-up dialog --------------------------------------------------------

CCantLoadQVWDialog::CCantLoadQVWDialog(const QString& extension, Cause cause, QWidget* parent) : QDialog(parent)
{
    const QString kind = KindWord(extension);
    setWindowTitle(QStringLiteral("Could not open .") + extension);
    const QString why = cause == Cause::FirstStart
                            ? QStringLiteral("This is the first start of Quorvane Monitor: no %1 has been opened yet.")
                            : QStringLiteral("No %1 was open when Quorvane Monitor was last closed.");
    _text = new QLabel(
        (why + QStringLiteral("  Would you like to create a new %1, or browse for an existing %1?")).arg(kind), this);
    _text->setWordWrap(true);
    _create = new QRadioButton(QStringLiteral("Create new %1 (*.%2)").arg(kind, extension), this);
    _open = new QRadioButton(QStringLiteral("Open existing %1").arg(kind), this);
    // Creating is preselected, so one of the two buttons is checked from the start and
    // CreateNewChosen has a definite answer.
    _create->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_text);
    layout->addWidget(_create);
    layout->addWidget(_open);
    layout->addWidget(buttons);
}

bool CCantLoadQVWDialog::CreateNewChosen() const
{
    return _create->isChecked();
}

// ---- New-document dialog ----------------------------------------------------

CDocCreateDialog::CDocCreateDialog(const QString& extension, QWidget* parent) : QDialog(parent), _extension(extension)
{
    setWindowTitle(QStringLiteral("Quorvane Monitor - New Document"));
    if (extension == QLatin1String(".qvw"))
        setWindowTitle(QStringLiteral("Please type a filename to create a new workspace"));
    else if (extension == QLatin1String(".qvi"))
        setWindowTitle(QStringLiteral("Please type a filename to create a new input monitor"));
    else if (extension == QLatin1String(".qvl"))
        setWindowTitle(QStringLiteral("Please type a filename to create a new log manager"));

    _title = new QLineEdit(this);
    _location = new QLineEdit(WithSlash(QDir::currentPath()), this);
    // The location cannot be typed; it changes through _Browse, which gets its folder from the
    // chooser.
    _location->setReadOnly(true);
    _browse = new QPushButton(QStringLiteral("..."), this);
    _extensionLabel = new QLabel(extension, this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    _ok = buttons->button(QDialogButtonBox::Ok);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Title"), this), 0, 0);
    layout->addWidget(_title, 0, 1);
    layout->addWidget(_extensionLabel, 0, 2);
    layout->addWidget(new QLabel(QStringLiteral("Location"), this), 1, 0);
    layout->addWidget(_location, 1, 1);
    layout->addWidget(_browse, 1, 2);
    layout->addWidget(buttons, 2, 0, 1, 3);

    // Goes to this class's accept, which may refuse to close the dialog, whereas Cancel goes
    // straight to QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &CDocCreateDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_title, &QLineEdit::textChanged, this, &CDocCreateDialog::_OkEnable);
    connect(_location, &QLineEdit::textChanged, this, &CDocCreateDialog::_OkEnable);
    connect(_browse, &QPushButton::clicked, this, &CDocCreateDialog::_Browse);
    // The signals fire on changes only, so the button's first state has to be set by hand: the
    // title starts empty and Ok starts disabled.
    _OkEnable();
}

void CDocCreateDialog::_OkEnable()
{
    _ok->setEnabled(!_title->text().isEmpty() && !_location->text().isEmpty());
}

void CDocCreateDialog::_Browse()
{
    QString folder = _location->text();
    // The result can be ignored: after a cancel, folder still holds the old location and is
    // written back unchanged.
    CChooseDirDlg::BrowseForFolder(folder, this, false, QStringLiteral("Choose Location..."));
    _location->setText(folder);
}

// Returns folder and title without the extension: /data and plant give /data/plant. The caller has
// to append the extension, as accept does for its own check.
QString CDocCreateDialog::PathGet()
{
    _location->setText(WithSlash(_location->text()));
    return _location->text() + _title->text();
}

void CDocCreateDialog::accept()
{
    // Checked here as well as in _OkEnable, because accept is a slot that can be called without
    // the button.
    if (_title->text().isEmpty() || _location->text().isEmpty()) return;
    const QString file = PathGet() + _extension;
    // With /data/, plant and .qvw, the file asked about is /data/plant.qvw. Unless the answer is
    // Yes the dialog stays open with its entries, so another title can be tried. The existing file
    // is not touched here.
    if (QFileInfo::exists(file) &&
        Ui::MessageBox(QStringLiteral("The file ") + file + QStringLiteral(" already exists.  Ok to overwrite?"),
                       Ui::Buttons::YesNo) != Ui::Button::Yes)
        return;
    QDialog::accept();
}

} // namespace Orvik::Quorvane
