/*
 * Edits the alarms of one probe at a time, with the model holding what was typed. A page moves
 * values between its controls and a page record; the sheet decides when. Before a tab change, a
 * step to another probe or OK, the shown page is read and offered to the model, and only if it is
 * accepted does the sheet go on. A refusal comes back as a text for a box, and the page stays as
 * typed. Cancel does not undo earlier stores, so the caller must drop the model when Run returns
 * false.
 */
#include "Alarms/AlarmSheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "Ui/UiServices.h"

namespace Orvik::Quorvane {

namespace {

// Control ids of the pages, used as object names.
enum Control {
    Units = 1118,
    Enabled = 1203,
    FireOnce = 1205,
    FireAlways = 1206,
    Threshold = 1207,
    Command = 1209,
    ProbeName = 1213,
    Spin = 1215,
    Beep = 1216,
    Sound = 1217,
    Execute = 1218,
    FileLabel = 1219,
    ActionGroup = 1220,
};

// The object name is the id in decimal, such as "1207" for Threshold, so findChild can reach a
// control the page keeps no pointer to. Returns the widget itself, so the call can wrap a new
// expression.
template <class W> W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

CAlarmPage::CAlarmPage(std::int32_t type, QWidget* parent) : QWidget(parent), _type(type)
{
    _enabled = Named(new QCheckBox(QStringLiteral("Enabled")), Enabled);
    auto* once = Named(new QRadioButton(QStringLiteral("Fire first time only")), FireOnce);
    auto* always = Named(new QRadioButton(QStringLiteral("Fire always")), FireAlways);
    _fireMode = new QButtonGroup(this);
    // The ids are the values of the record's fireMode: 0 for the first time only, 1 for always.
    _fireMode->addButton(once, 0);
    _fireMode->addButton(always, 1);

    _probeName = Named(new QLabel, ProbeName);
    auto* spin = Named(new QWidget, Spin);
    auto* up = new QToolButton;
    up->setObjectName(QStringLiteral("up"));
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton;
    down->setObjectName(QStringLiteral("down"));
    down->setArrowType(Qt::DownArrow);
    auto* spinLayout = new QVBoxLayout(spin);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    spinLayout->addWidget(up);
    spinLayout->addWidget(down);
    connect(up, &QToolButton::clicked, this, [this] { emit StepRequested(1); });
    connect(down, &QToolButton::clicked, this, [this] { emit StepRequested(-1); });

    _threshold = Named(new QLineEdit, Threshold);
    _units = Named(new QComboBox, Units);
    _units->setEditable(false);

    auto* group = Named(new QGroupBox(QStringLiteral("Alarm Action")), ActionGroup);
    _action = new QButtonGroup(this);
    // The action codes serve as button ids, so Show finds a button by its code and Read gets the
    // code from checkedId without a table.
    _action->addButton(Named(new QRadioButton(QStringLiteral("System Beep")), Beep), AlarmAction::Beep);
    _action->addButton(Named(new QRadioButton(QStringLiteral("Play Sound")), Sound), AlarmAction::Sound);
    _action->addButton(Named(new QRadioButton(QStringLiteral("Execute Command")), Execute), AlarmAction::Command);
    _command = Named(new QLineEdit, Command);
    auto* actionLayout = new QGridLayout(group);
    actionLayout->addWidget(_action->button(AlarmAction::Beep), 0, 0);
    actionLayout->addWidget(_action->button(AlarmAction::Sound), 0, 1);
    actionLayout->addWidget(_action->button(AlarmAction::Command), 0, 2);
    actionLayout->addWidget(Named(new QLabel(QStringLiteral("File")), FileLabel), 1, 0);
    actionLayout->addWidget(_command, 1, 1, 1, 2);

    auto* layout = new QGridLayout(this);
    layout->addWidget(_enabled, 0, 0);
    layout->addWidget(once, 0, 1);
    layout->addWidget(always, 0, 2);
    layout->addWidget(new QLabel(QStringLiteral("Probe Name")), 1, 0);
    layout->addWidget(_probeName, 1, 1);
    layout->addWidget(spin, 1, 2, Qt::AlignLeft);
    layout->addWidget(new QLabel(QStringLiteral("Threshold")), 2, 0);
    layout->addWidget(_threshold, 2, 1);
    layout->addWidget(_units, 2, 2);
    layout->addWidget(group, 3, 0, 1, 3);
}

void CAlarmPage::Show(const CAlarmEditModel::Page& page)
{
    _enabled->setChecked(page.enabled);
    if (QAbstractButton* mode = _fireMode->button(page.fireMode)) mode->setChecked(true);
    _probeName->setText(Text(page.probeName));
    _threshold->setText(Text(page.threshold));
    _units->clear();
    for (const std::string& name : page.unitNames)
        _units->addItem(Text(name));
    // Adding to an empty box selects its first entry, so the index is set in any case: findText
    // gives -1 for a unit the probe lacks, and that clears the selection.
    _units->setCurrentIndex(_units->findText(Text(page.unitName)));
    // An action outside the three shows no button checked.
    _action->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusion is lifted for
    // this loop; otherwise the previous alarm's action would stay checked when page.action has no
    // button.
    for (QAbstractButton* button : _action->buttons())
        button->setChecked(false);
    _action->setExclusive(true);
    if (QAbstractButton* action = _action->button(page.action)) action->setChecked(true);
    _command->setText(Text(page.command));
}

CAlarmEditModel::Page CAlarmPage::Read() const
{
    CAlarmEditModel::Page page;
    page.enabled = _enabled->isChecked();
    // Anything but button 0 reads as 1, also the -1 given when no button is checked.
    page.fireMode = _fireMode->checkedId() == 0 ? 0 : 1;
    page.probeName = _probeName->text().toStdString();
    page.threshold = _threshold->text().toStdString();
    page.unitName = _units->currentIndex() < 0 ? std::string() : _units->currentText().toStdString();
    page.action = _action->checkedId();
    page.command = _command->text().toStdString();
    return page;
}

CAlarmSheet::CAlarmSheet(CAlarmEditModel& model, QWidget* parent) : QDialog(parent), _model(model)
{
    setWindowTitle(QStringLiteral("Edit Alarm Settings"));
    _tabs = new QTabWidget;
    _high = new CAlarmHighEdit;
    _low = new CAlarmLowEdit;
    _tabs->addTab(_high, QStringLiteral("High"));
    _tabs->addTab(_low, QStringLiteral("Low"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAlarmSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAlarmSheet::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_tabs);
    layout->addWidget(buttons);

    for (CAlarmPage* page : {static_cast<CAlarmPage*>(_high), static_cast<CAlarmPage*>(_low)}) {
        page->setEnabled(_model.HasProbes());
        connect(page, &CAlarmPage::StepRequested, this, &CAlarmSheet::_Step);
    }
    // Only the High page is filled now. Low gets its values when its tab is shown, and _Store
    // reads the shown page alone, so Low's blank controls do not reach the model.
    _high->Show(_model.Load(AlarmType::High));
    connect(_tabs, &QTabWidget::currentChanged, this, &CAlarmSheet::_TabChanged);
}

CAlarmPage& CAlarmSheet::PageGet(std::int32_t type)
{
    return type == AlarmType::High ? static_cast<CAlarmPage&>(*_high) : *_low;
}

CAlarmPage& CAlarmSheet::_Current()
{
    return _shown == 0 ? static_cast<CAlarmPage&>(*_high) : *_low;
}

bool CAlarmSheet::_Store()
{
    CAlarmPage& page = _Current();
    if (const std::optional<std::string> refused = _model.Store(page.TypeGet(), page.Read())) {
        Ui::MessageBox(Text(*refused));
        return false;
    }
    return true;
}

void CAlarmSheet::accept()
{
    if (_Store()) QDialog::accept();
}

void CAlarmSheet::_TabChanged(int index)
{
    if (index == _shown) return;
    if (!_Store()) {
        // The page with the refused field stays.
        const QSignalBlocker blocker(_tabs);
        // The tab widget has already switched when its signal comes, so it is set back; with
        // signals blocked this does not call the slot again.
        _tabs->setCurrentIndex(_shown);
        return;
    }
    // Moved only after the old page is stored, since _Current picks the page by it; set earlier,
    // the wrong page would be read.
    _shown = index;
    _Current().Show(_model.Load(_Current().TypeGet()));
}

void CAlarmSheet::_Step(int delta)
{
    CAlarmPage& page = _Current();
    // The model, not the page, knows which probe is shown. Step takes the page's fields along with
    // the move, so a Load for the same type then gives the other probe's alarm.
    if (const std::optional<std::string> refused = _model.Step(page.TypeGet(), page.Read(), delta)) {
        Ui::MessageBox(Text(*refused));
        return;
    }
    page.Show(_model.Load(page.TypeGet()));
}

bool CAlarmSheetEditor::Run(CAlarmEditModel& model)
{
    CAlarmSheet sheet(model);
    // The sheet lives in this stack frame, so Cancel can reach it only while DialogRun is running;
    // at other times the pointer is null and Cancel does nothing.
    _sheet = &sheet;
    const int result = Ui::DialogRun(sheet);
    _sheet = nullptr;
    return result == QDialog::Accepted;
}

void CAlarmSheetEditor::Cancel()
{
    if (_sheet) _sheet->reject();
}

} // namespace Orvik::Quorvane
