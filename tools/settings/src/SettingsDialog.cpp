/*
 * Builds the settings dialog and keeps its controls and the model in step. The constructor creates
 * the controls, loads the model and shows it through FromMembers; ToMembers carries the edits back
 * and refuses a port that is no integer. Accepting and browsing both start with ToMembers, so what
 * the user typed reaches the model before it is written or shown again. Messages go through Ask,
 * and the file pickers through the Ui services.
 */
#include "Settings/SettingsDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Tools/ToolProgram.h"
#include "Ui/Help.h"
#include "Ui/UiServices.h"

namespace Orvik::Settings {

namespace {

// Shared by the window title and the message boxes, so the two cannot drift apart.
const QString Caption = QStringLiteral("QVSettings");

// The defaults make a plain notice with an OK button; the returned button matters only where a
// question is asked, as in accept.
Ui::Button Ask(const QString& text, Ui::Buttons buttons = Ui::Buttons::Ok, Ui::Icon icon = Ui::Icon::None)
{
    return Ui::MessageBox(text, buttons, icon, Caption);
}

// The text can still be selected and copied, which a disabled field would not allow. ToMembers
// does not read these fields back.
QLineEdit* ReadOnly(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}

// The edit takes the spare width through its stretch of 1, while the button is held to three times
// the width of its text. The row has no parent yet; the form's addRow takes ownership of it.
QHBoxLayout* WithBrowse(QLineEdit* edit, QPushButton* button)
{
    auto* row = new QHBoxLayout;
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance(button->text()) * 3);
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}

} // namespace

CSettingsDialog::CSettingsDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Caption);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);

    monitorVersion = ReadOnly(this);
    viewerVersion = ReadOnly(this);
    settingsVersion = ReadOnly(this);
    auto* versions = new QFormLayout;
    versions->addRow(tr("Quorvane Monitor Version"), monitorVersion);
    versions->addRow(tr("Quorvane Viewer Version"), viewerVersion);
    versions->addRow(tr("Quorvane Settings Version"), settingsVersion);

    configurationPath = new QLineEdit(this);
    lastWorkspace = new QLineEdit(this);
    browseConfiguration = new QPushButton(QStringLiteral("..."), this);
    browseWorkspace = new QPushButton(QStringLiteral("..."), this);
    loadLastWorkspace = new QCheckBox(tr("&Load Last Workspace"), this);
    port = new QLineEdit(this);
    port->setAlignment(Qt::AlignRight);
    auto* monitorGroup = new QGroupBox(tr("QVMonitor"), this);
    auto* monitorForm = new QFormLayout(monitorGroup);
    monitorForm->addRow(tr("Configuration file (.qvc)"), WithBrowse(configurationPath, browseConfiguration));
    monitorForm->addRow(tr("Last Workspace"), WithBrowse(lastWorkspace, browseWorkspace));
    monitorForm->addRow(QString(), loadLastWorkspace);
    monitorForm->addRow(tr("Com Port:"), port);

    units = new QButtonGroup(this);
    auto* unitGroup = new QGroupBox(tr("Default Units"), this);
    auto* unitRow = new QHBoxLayout(unitGroup);
    const QString unitNames[] = {tr("Celsius"), tr("Fahrenheit"), tr("Kelvin"), tr("Rankine")};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(unitNames[i], unitGroup);
        // The button id is the index into RadioUnits, which lets checkedId go straight to UnitOf
        // and RadioOf's result go to button(). The names must therefore keep the order of that
        // table: Rankine is button 3 and stands for unit code 8.
        units->addButton(radio, i);
        unitRow->addWidget(radio);
    }

    auto* addressRow = new QHBoxLayout;
    // The reference stores each new spin box in the member array. The range matches the 0 to 255
    // that AddressParse clamps to, so setValue shows a loaded field unchanged.
    for (auto& field : address) {
        field = new QSpinBox(this);
        field->setRange(0, 255);
        addressRow->addWidget(field);
    }
    auto* addressForm = new QFormLayout;
    addressForm->addRow(tr("IP Address (Ethernet Version)"), addressRow);

    auto* buttons = new QDialogButtonBox(this);
    // The roles let Qt place the buttons in the platform's usual order. Only the buttons' own
    // clicked signals are connected below; connecting the box's accepted signal too would run
    // accept twice for one click.
    ok = buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
    cancel = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    output = buttons->addButton(tr("Output to &File"), QDialogButtonBox::ActionRole);
    ok->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(versions);
    layout->addWidget(monitorGroup);
    layout->addWidget(unitGroup);
    layout->addLayout(addressForm);
    layout->addWidget(buttons);

    connect(ok, &QPushButton::clicked, this, &CSettingsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CSettingsDialog::reject);
    connect(output, &QPushButton::clicked, this, &CSettingsDialog::OutputToFile);
    connect(browseConfiguration, &QPushButton::clicked, this, &CSettingsDialog::BrowseConfiguration);
    connect(browseWorkspace, &QPushButton::clicked, this, &CSettingsDialog::BrowseWorkspace);

    auto* help = new QAction(this);
    help->setShortcut(QKeySequence::HelpContents);
    // A shortcut works only while its action belongs to a widget; without this call the help key
    // would do nothing, as the action is in no menu.
    addAction(help);
    connect(help, &QAction::triggered, this, &CSettingsDialog::Help);

    // Must stay after the controls are created, because FromMembers dereferences nearly all of
    // them.
    _model.Load();
    FromMembers();
}

// The port is checked before anything is stored, so a false return leaves the model exactly as it
// was. On failure the text is selected, ready to be typed over.
bool CSettingsDialog::ToMembers()
{
    const std::optional<int> typed = PortParse(port->text());
    if (!typed) {
        Ask(tr("Please enter an integer."), Ui::Buttons::Ok, Ui::Icon::Warning);
        port->setFocus();
        port->selectAll();
        return false;
    }
    _model.port = *typed;
    for (std::size_t i = 0; i < address.size(); ++i)
        _model.address[i] = address[i]->value();
    // The check box knows two states, so a stored value such as 5 shows as checked and comes back
    // as 1.
    _model.loadLastWorkspace = loadLastWorkspace->isChecked() ? 1 : 0;
    // No radio checked: the stored unit stays as it was.
    if (const std::optional<int> unit = UnitOf(units->checkedId())) _model.units = *unit;
    _model.lastWorkspace = lastWorkspace->text();
    _model.configurationPath = configurationPath->text();
    return true;
}

// Unit code 8 checks button 3. A code outside the table, such as 5, clears all the buttons, and
// ToMembers then keeps that code until the user picks a unit.
void CSettingsDialog::FromMembers()
{
    for (std::size_t i = 0; i < address.size(); ++i)
        address[i]->setValue(_model.address[i]);
    loadLastWorkspace->setChecked(_model.loadLastWorkspace != 0);
    port->setText(QString::number(_model.port));
    const int radio = RadioOf(_model.units);
    if (radio >= 0) {
        units->button(radio)->setChecked(true);
    } else {
        // An exclusive group cannot be emptied otherwise.
        units->setExclusive(false);
        for (QAbstractButton* button : units->buttons())
            button->setChecked(false);
        // Exclusiveness has to be restored, or the user could check several units at once.
        units->setExclusive(true);
    }
    lastWorkspace->setText(_model.lastWorkspace);
    monitorVersion->setText(_model.monitorVersion);
    configurationPath->setText(_model.configurationPath);
    settingsVersion->setText(_model.settingsVersion);
    viewerVersion->setText(_model.viewerVersion);
}

// A bad port keeps the dialog open. After that the dialog closes whatever the answer: No skips the
// writing, and failed writes are shown one by one before closing.
void CSettingsDialog::accept()
{
    if (!ToMembers()) return;
    if (Ask(tr("Apply new settings?"), Ui::Buttons::YesNo, Ui::Icon::Question) == Ui::Button::Yes)
        for (const QString& failure : _model.Apply())
            Ask(failure, Ui::Buttons::Ok, Ui::Icon::Stop);
    QDialog::accept();
}

// The member is a reference into the model, so ToMembers refreshes it first and the picker starts
// from the path as typed. Without that call the closing FromMembers would also overwrite the
// user's other edits with older values. An empty choice means the picker was cancelled and leaves
// the path alone.
void CSettingsDialog::_Browse(QString& member, const QString& filter, const QString& suffix)
{
    if (!ToMembers()) return;
    Ui::FileRequest request;
    request.initial = member;
    request.filter = filter;
    request.defaultSuffix = suffix;
    const QString chosen = Ui::Services().FileOpen(request, this);
    if (!chosen.isEmpty()) member = chosen;
    FromMembers();
}

void CSettingsDialog::BrowseConfiguration()
{
    _Browse(_model.configurationPath, QStringLiteral("QVM Configuration Files (*.qvc)"), QStringLiteral("qvc"));
}

void CSettingsDialog::BrowseWorkspace()
{
    _Browse(_model.lastWorkspace, QStringLiteral("QVM Workspace Files (*.qvw)"), QStringLiteral("qvw"));
}

// The report is made from the model, which holds the values of the last load or ToMembers. An
// empty path means the user cancelled.
void CSettingsDialog::OutputToFile()
{
    Ui::FileRequest request;
    request.initial = QStringLiteral("QVSetting.txt");
    request.filter = tr("Text Files (*.txt)");
    request.defaultSuffix = QStringLiteral("txt");
    const QString path = Ui::Services().FileSave(request, this);
    if (path.isEmpty()) return;
    const QString failure = _model.Report(path);
    if (!failure.isEmpty()) Ask(failure, Ui::Buttons::Ok, Ui::Icon::Stop);
}

void CSettingsDialog::About()
{
    Tools::AboutShow(this, tr("About QVSettings"),
                     {tr("QVSettings Version 1.0"), tr("Edits the settings that QVMonitor and QVViewer share.")});
}

void CSettingsDialog::Help()
{
    Ui::HelpShow(QString::fromLatin1(SettingsHelpPage));
}

// exec blocks until the menu closes, so the menu can live on the stack. It takes screen
// coordinates, hence globalPos. Line edits answer this event with their own menu, so this one
// appears elsewhere in the dialog.
void CSettingsDialog::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(tr("&About QVSettings..."), this, &CSettingsDialog::About);
    menu.exec(event->globalPos());
}

} // namespace Orvik::Settings
