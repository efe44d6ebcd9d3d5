/*
 * Runs the calibration wizard as a modal dialog of three pages over one shared CWizard, which
 * holds the mode, chosen inputs, reference, units and readings. PageShow switches the stack and
 * calls the page's Activate, which refreshes the page from the wizard and sets the buttons. Back
 * and Next are passed to the visible page, which asks the wizard for a refusal text and moves on
 * only if it is empty. Loading a file skips the gathering page in both directions. Finish either
 * reads a calibration file or applies the new calibrations and offers to save them.
 */
#include "Calibration/WizardDialog.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Profile/Profile.h"
#include "Shell/Application.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Dialogs.h"
#include "Shell/Engine.h"
#include "Shell/MainFrame.h"
#include "Shell/Units.h"
#include "Ui/UiServices.h"
#include "text/TypedNumber.h"

namespace Orvik::Quorvane::Calibration {

namespace {

// Each list item carries its input's id under this role, so a row can be traced back to its input
// through the wizard.
constexpr int IdRole = Qt::UserRole;

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

void Tell(const std::string& text)
{
    Ui::MessageBox(Text(text));
}

// The .cal files beside the configuration document, by name.
std::vector<std::filesystem::path> CalibrationFilesGet()
{
    const QString configuration = Profile::CProfile().TextGet(QString::fromLatin1(Profile::Settings),
                                                              QString::fromLatin1(Profile::ConfigurationPath));
    std::filesystem::path folder = std::filesystem::path(configuration.toStdString()).parent_path();
    // A configuration path without a folder, such as "site.cfg", has an empty parent path, so the
    // current folder is searched instead.
    if (folder.empty()) folder = ".";
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error-code overloads keep a missing or unreadable folder from throwing: the loop ends
    // and the files found so far are returned, possibly none.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // The ending is compared in lower case, so "OVEN.CAL" is taken too. The size test comes
        // first because substr needs at least four characters here.
        if (name.size() < 4 || QString::fromStdString(name.substr(name.size() - 4)).toLower() != QLatin1String(".cal"))
            continue;
        std::error_code kind;
        if (entry->is_regular_file(kind)) files.push_back(entry->path());
    }
    // Directory order is unspecified, so the names are sorted. The comparison is by character
    // code, which puts "B.cal" before "a.cal".
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

} // namespace

namespace WizardPage {

// ---- Step one ------------------------------------------------------------------

CSelect::CSelect(CWizardDialog& sheet, CWizard& wizard)
    : _sheet(sheet), _wizard(wizard), _onePoint(new QRadioButton(QStringLiteral("One-Point Calibration"))),
      _twoPoint(new QRadioButton(QStringLiteral("Two-Point Calibration"))),
      _load(new QRadioButton(QStringLiteral("Load User Calibration"))), _files(new QComboBox),
      _selectAll(new QCheckBox(QStringLiteral("Select All"))), _list(new QListWidget),
      _useReference(new QCheckBox(QStringLiteral("Use Reference"))), _reference(new QComboBox), _units(new QComboBox)
{
    auto* text = new QLabel(QStringLiteral(
        "Select the type of calibration and the inputs to be calibrated. If you will be using one of the inputs "
        "connected to this instrument as a reference for calibrating other inputs, please select it at lower left."));
    text->setWordWrap(true);
    auto* type = new QGroupBox(QStringLiteral("Type"));
    auto* typeLayout = new QVBoxLayout(type);
    typeLayout->addWidget(_onePoint);
    typeLayout->addWidget(_twoPoint);
    typeLayout->addWidget(_load);
    typeLayout->addWidget(new QLabel(QStringLiteral("User Calibrations")));
    typeLayout->addWidget(_files);
    _selectAll->setTristate(true);
    _list->setFixedWidth(190);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* layout = new QGridLayout(this);
    layout->addWidget(text, 0, 0, 1, 2);
    layout->addWidget(_selectAll, 1, 0);
    layout->addWidget(_list, 2, 0, 3, 1);
    layout->addWidget(type, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("Units")), 3, 1);
    layout->addWidget(_units, 4, 1);
    layout->addWidget(_useReference, 5, 0);
    layout->addWidget(_reference, 6, 0);
    // Set before the connections, and clicked is not emitted by setChecked anyway, so this does
    // not run _ModeChoose.
    _onePoint->setChecked(true);

    connect(_onePoint, &QRadioButton::clicked, this, [this] { _ModeChoose(CWizard::OnePoint); });
    connect(_twoPoint, &QRadioButton::clicked, this, [this] { _ModeChoose(CWizard::TwoPoint); });
    connect(_load, &QRadioButton::clicked, this, [this] { _ModeChoose(CWizard::LoadFile); });
    // activated fires for a user's choice only, so refilling the combo boxes in code does not
    // write back into the wizard.
    connect(_files, &QComboBox::activated, this,
            [this](int index) { _wizard.calibrationFile = _files->itemData(index).toString().toStdString(); });
    // Unlike clicked and activated, itemChanged also fires for changes made in code, which is why
    // the handlers test _filling.
    connect(_list, &QListWidget::itemChanged, this, &CSelect::_ItemChanged);
    connect(_selectAll, &QCheckBox::clicked, this, &CSelect::_SelectAll);
    connect(_useReference, &QCheckBox::toggled, this, &CSelect::_UseReferenceToggled);
    connect(_reference, &QComboBox::activated, this, &CSelect::_ReferenceChosen);
    connect(_units, &QComboBox::activated, this, &CSelect::_UnitsChosen);
}

// Runs whenever the page is shown, including on the way back, so the folder is read again and the
// list rebuilt from the wizard's state.
void CSelect::Activate()
{
    _sheet.ButtonsSet(CWizard::Next);
    _FilesFill();
    _ListFill();
}

void CSelect::_FilesFill()
{
    _files->clear();
    for (const auto& file : CalibrationFilesGet())
        _files->addItem(Text(file.stem().string()), Text(file.string()));
    // A combo box selects its first item as soon as one is added. Index -1 leaves nothing
    // selected, which matches the file name cleared on the next line.
    _files->setCurrentIndex(-1);
    _wizard.calibrationFile.clear();
    _load->setEnabled(_files->count() > 0);
    _files->setEnabled(_wizard.mode == CWizard::LoadFile);
}

// Rebuilds the list from the wizard. Units are recomputed first because _ControlsUpdate, called at
// the end, fills the units box from them. _filling must be set throughout: the items already
// belong to the list, so setting their data or check state emits itemChanged.
void CSelect::_ListFill()
{
    _filling = true;
    _wizard.UnitsRecompute();
    _list->clear();
    for (const InputHandle& input : _wizard.ListedGet()) {
        auto* item = new QListWidgetItem(Text(AliasOf(*input)), _list);
        item->setData(IdRole, IdOf(*input));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(_wizard.IsChosen(input) ? Qt::Checked : Qt::Unchecked);
    }
    _filling = false;
    _ControlsUpdate();
}

// Passes a user's check or uncheck on to the wizard, which may refuse a check. An empty refusal
// means that the input was accepted.
void CSelect::_ItemChanged(QListWidgetItem* item)
{
    if (_filling) return;
    const InputHandle input = _wizard.InputGet(static_cast<unsigned short>(item->data(IdRole).toUInt()));
    if (!input) return;
    if (item->checkState() == Qt::Checked) {
        const std::string refusal = _wizard.InputCheck(input);
        if (!refusal.empty()) {
            Tell(refusal);
            // Unchecking it here is no user's uncheck.
            _filling = true;
            item->setCheckState(Qt::Unchecked);
            _filling = false;
        }
    } else {
        _wizard.InputUncheck(input);
    }
    _ControlsUpdate();
}

// Unchecks everything if all rows are checked, otherwise checks the rest: with 2 of 3 checked,
// only the third changes. Each changed row goes through _ItemChanged, so the wizard may refuse
// rows one by one.
void CSelect::_SelectAll()
{
    bool all = _list->count() > 0;
    for (int row = 0; row < _list->count(); ++row)
        all = all && _list->item(row)->checkState() == Qt::Checked;
    for (int row = 0; row < _list->count(); ++row)
        _list->item(row)->setCheckState(all ? Qt::Unchecked : Qt::Checked);
    // The click has already moved the tristate box to its own next state. This sets it from the
    // rows again, even if the list is empty and no row changed.
    _ControlsUpdate();
}

void CSelect::_ModeChoose(int mode)
{
    _wizard.ModeSet(mode);
    _files->setEnabled(mode == CWizard::LoadFile);
    _ControlsUpdate();
}

void CSelect::_UseReferenceToggled(bool checked)
{
    if (_filling) return;
    if (!checked) _wizard.ReferenceClear();
    // A full refill rather than _ControlsUpdate alone, because only _ListFill makes the wizard
    // recompute the units.
    _ListFill();
}

void CSelect::_ReferenceChosen(int index)
{
    if (index < 0) return;
    // The id is read before _ListFill, which ends up clearing and refilling this combo box.
    _wizard.ReferenceChoose(static_cast<unsigned short>(_reference->itemData(index).toUInt()));
    _ListFill();
}

void CSelect::_UnitsChosen(int index)
{
    if (index < 0) return;
    _wizard.UnitsChoose(static_cast<Unit::Type>(_units->itemData(index).toInt()));
}

// Brings the controls around the list in line with the wizard and the checked rows. It only reads
// the wizard, so it can be called after any change.
void CSelect::_ControlsUpdate()
{
    const bool loading = _wizard.mode == CWizard::LoadFile;
    int checked = 0;
    for (int row = 0; row < _list->count(); ++row)
        if (_list->item(row)->checkState() == Qt::Checked) ++checked;
    // The earlier value is restored at the end instead of false, so a caller that is itself
    // filling stays guarded.
    const bool wasFilling = std::exchange(_filling, true);
    // Of 3 rows, 0 checked gives unchecked, 2 partial and 3 checked. Zero is tested first, so an
    // empty list shows as unchecked.
    _selectAll->setCheckState(checked == 0                ? Qt::Unchecked
                              : checked == _list->count() ? Qt::Checked
                                                          : Qt::PartiallyChecked);
    const bool allChecked = _list->count() > 0 && checked == _list->count();
    // With every listed input checked, none is left to serve as reference. Once one is chosen the
    // box stays enabled, so that it can be switched off again.
    _useReference->setEnabled(!loading && !(allChecked && !_wizard.reference));

    _reference->clear();
    _reference->setEnabled(_useReference->isChecked() && !loading);
    if (_reference->isEnabled()) {
        for (const InputHandle& input : _wizard.ReferenceCandidatesGet())
            _reference->addItem(Text(AliasOf(*input)), IdOf(*input));
        // findData returns -1 if the chosen reference is no longer a candidate, which leaves the
        // box without a selection.
        _reference->setCurrentIndex(_wizard.reference ? _reference->findData(IdOf(*_wizard.reference)) : -1);
    }

    _units->clear();
    // Units can be picked only for typed reference values, so not while an input serves as
    // reference or a file is to be loaded.
    _units->setEnabled(!_useReference->isChecked() && !loading);
    if (_units->isEnabled()) {
        for (Unit::Type units : _wizard.compatibleUnits)
            _units->addItem(Text(UnitName(units, true)), static_cast<int>(units));
        _units->setCurrentIndex(_units->findData(static_cast<int>(_wizard.units)));
    }
    _filling = wasFilling;
}

void CSelect::OnNext()
{
    const std::string refusal = _wizard.SelectNextCheck();
    if (!refusal.empty()) return Tell(refusal);
    _sheet.PageShow(_wizard.mode == CWizard::LoadFile ? CWizardDialog::Calibrate : CWizardDialog::Gather);
}

// ---- Step two ------------------------------------------------------------------

CGather::CGather(CWizardDialog& sheet, CWizard& wizard)
    : _sheet(sheet), _wizard(wizard), _acquire(new QPushButton(QStringLiteral("Acquire"))), _instruction(new QLabel),
      _manual(new QLineEdit), _units(new QLabel), _taken(new QLabel)
{
    _instruction->setWordWrap(true);
    _taken->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _acquire->setAutoDefault(false);
    auto* layout = new QGridLayout(this);
    layout->addWidget(_instruction, 0, 0, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Manual Reference:")), 1, 0);
    layout->addWidget(_manual, 1, 1);
    layout->addWidget(_units, 1, 2);
    layout->addWidget(_acquire, 2, 0);
    layout->addWidget(_taken, 3, 0, 1, 3);
    connect(_acquire, &QPushButton::clicked, this, &CGather::_Acquire);
}

// Starts the gathering from the first point whenever the page is shown, also when coming back from
// the final page: earlier marks in _acquired are dropped.
void CGather::Activate()
{
    _sheet.ButtonsSet(CWizard::Back);
    _manual->setEnabled(!_wizard.reference);
    _units->setText(_wizard.reference ? QString() : Text(UnitName(_wizard.units, true)));
    _wizard.GatherBegin();
    // One mark per calibration point. The clamp matters because a negative count would become a
    // huge size in the cast.
    _acquired.assign(static_cast<std::size_t>(std::max(_wizard.points, 0)), false);
    _PointShow(0);
}

// Shows point k, counted from 0, which must lie within _acquired, as at() throws otherwise. Next
// is enabled only if the point already has a reading, so after stepping back from the second point
// to the first the user can go on without acquiring again.
void CGather::_PointShow(int k)
{
    _instruction->setText(Text(CWizard::InstructionGet(k)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Must be set before _TakenShow, which reads _point.
    _point = k;
    _sheet.ButtonsSet(_acquired.at(k) ? CWizard::Back | CWizard::Next : CWizard::Back);
    _TakenShow();
    if (_manual->isEnabled()) _manual->setFocus();
}

void CGather::_TakenShow()
{
    const bool taken = _point < static_cast<int>(_acquired.size()) && _acquired.at(_point);
    _taken->setText(taken ? Text(_wizard.AcquiredGet(_point)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                          : QString());
}

void CGather::_Acquire()
{
    // With a reference input the text field is ignored and this 0.0 is passed on.
    double typed = 0.0;
    if (!_wizard.reference) {
        const std::optional<double> value = Text::TypedNumberRead<double>(_manual->text().toStdString());
        if (!value) return Tell("Please enter a number.");
        typed = *value;
    }
    const std::string failure = _wizard.Acquire(_point, typed);
    if (!failure.empty()) return Tell(failure);
    // Marked only after the wizard took the reading. A failure returns earlier and leaves the
    // marks and buttons as they were.
    _acquired.at(_point) = true;
    _TakenShow();
    _sheet.ButtonsSet(CWizard::Back | CWizard::Next);
}

void CGather::OnNext()
{
    // With two points, Next on point 0 shows point 1, and Next on point 1 leaves the page if the
    // wizard agrees.
    if (_point < _wizard.points - 1) return _PointShow(_point + 1);
    const std::string refusal = _wizard.GatherNextCheck();
    if (!refusal.empty()) return Tell(refusal);
    _sheet.PageShow(CWizardDialog::Calibrate);
}

void CGather::OnBack()
{
    if (_point > 0) return _PointShow(_point - 1);
    _sheet.PageShow(CWizardDialog::Select);
}

// ---- Final step ----------------------------------------------------------------

CCalibrate::CCalibrate(CWizardDialog& sheet, CWizard& wizard)
    : _sheet(sheet), _wizard(wizard), _summary(new QPlainTextEdit)
{
    _summary->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Press Finish to accept.")));
    layout->addWidget(_summary);
}

void CCalibrate::Activate()
{
    _sheet.ButtonsSet(CWizard::Back | CWizard::Finish);
    _summary->setPlainText(Text(_wizard.SummaryGet()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void CCalibrate::OnBack()
{
    _sheet.PageShow(_wizard.mode == CWizard::LoadFile ? CWizardDialog::Select : CWizardDialog::Gather);
}

// Called before the dialog closes. Failures while reading or writing a file are shown here instead
// of being thrown on through the Qt signal.
void CCalibrate::OnFinish()
{
    if (_wizard.mode == CWizard::LoadFile) {
        if (_wizard.calibrationFile.empty()) return Tell("Unable to load calibration because no file was selected.");
        try {
            _wizard.CalibrationFileRead(_wizard.calibrationFile);
        } catch (const std::exception& e) {
            Tell(std::string("Unable to load calibration: ") + e.what());
        }
        return;
    }
    // The calibrations take effect before the save dialog opens, so cancelling it or failing to
    // write leaves them in force without a file.
    if (!_wizard.CalibrationsApply()) return;
    CDocCreateDialog dialog(QStringLiteral(".cal"), &_sheet);
    if (Ui::DialogRun(dialog) != QDialog::Accepted) return;
    try {
        _wizard.CalibrationFileWrite((dialog.PathGet() + QStringLiteral(".cal")).toStdString());
    } catch (const std::exception& e) {
        Tell(std::string("Could not write the calibration file: ") + e.what());
    }
}

} // namespace WizardPage

// ---- The sheet -----------------------------------------------------------------

CWizardDialog::CWizardDialog(CWizard& wizard, QWidget* parent)
    : QDialog(parent), _wizard(wizard), _stack(new QStackedWidget), _back(new QPushButton(QStringLiteral("< &Back"))),
      _next(new QPushButton(QStringLiteral("&Next >"))), _finish(new QPushButton(QStringLiteral("Finish"))),
      _cancel(new QPushButton(QStringLiteral("Cancel")))
{
    _select = new WizardPage::CSelect(*this, wizard);
    _gather = new WizardPage::CGather(*this, wizard);
    _calibrate = new WizardPage::CCalibrate(*this, wizard);
    // The order must match the values of Select, Gather and Calibrate, as PageShow uses the page
    // number as index into both the stack and the captions.
    _stack->addWidget(_select);
    _stack->addWidget(_gather);
    _stack->addWidget(_calibrate);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {_back, _next, _finish, _cancel}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_stack);
    layout->addLayout(buttons);
    connect(_back, &QPushButton::clicked, this, &CWizardDialog::_Back);
    connect(_next, &QPushButton::clicked, this, &CWizardDialog::_Next);
    connect(_finish, &QPushButton::clicked, this, [this] {
        _calibrate->OnFinish();
        accept();
    });
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because activating the page reaches back into this dialog's buttons and stack.
    PageShow(Select);
}

void CWizardDialog::PageShow(int page)
{
    static const char* const Captions[] = {"Calibration Wizard::Step One", "Step Two: Gather Calibration Information",
                                           "Final Step: Calibration..."};
    // The stack is switched before Activate, so the page is already current when it sets buttons
    // or focus.
    _stack->setCurrentIndex(page);
    setWindowTitle(QString::fromLatin1(Captions[page]));
    if (page == Select) _select->Activate();
    if (page == Gather) _gather->Activate();
    if (page == Calibrate) _calibrate->Activate();
}

int CWizardDialog::PageGet() const
{
    return _stack->currentIndex();
}

// Takes a bit mask of CWizard's button flags. Next and Finish are never visible together: Finish
// takes the place of Next when its flag is set.
void CWizardDialog::ButtonsSet(int flags)
{
    _flags = flags;
    _back->setEnabled(flags & CWizard::Back);
    _next->setEnabled(flags & CWizard::Next);
    _finish->setEnabled(flags & CWizard::Finish);
    _next->setVisible(!(flags & CWizard::Finish));
    _finish->setVisible(flags & CWizard::Finish);
}

void CWizardDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter presses no button (on step two it would take a half-typed value).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return event->accept();
    QDialog::keyPressEvent(event);
}

void CWizardDialog::_Back()
{
    if (PageGet() == Gather) return _gather->OnBack();
    if (PageGet() == Calibrate) return _calibrate->OnBack();
}

void CWizardDialog::_Next()
{
    if (PageGet() == Select) return _select->OnNext();
    if (PageGet() == Gather) return _gather->OnNext();
}

// Opens access to the devices and fills in the engine's inputs. Returns null if access fails, with
// inputs left untouched. The caller keeps the returned object for as long as it needs the access.
std::unique_ptr<CDeviceAccess> EngineAccess(Inputs& inputs)
{
    std::unique_ptr<CDeviceAccess> access;
    try {
        access = std::make_unique<CDeviceAccess>();
    } catch (const device_access_error&) {
        return nullptr; // the user was told
    }
    CDeviceAccess::EngineGet()->InputEnumerate(inputs);
    return access;
}

void CalibrationWizardRun(CMainFrame* frame)
{
    Inputs all;
    const auto access = EngineAccess(all);
    if (!access) return;
    CWizard wizard(all, static_cast<Unit::Type>(DefUnitsProfileGet()));
    wizard.frame = frame;
    // The dialog and its pages keep references to the wizard, which must therefore be declared
    // first and outlive them.
    CWizardDialog dialog(wizard);
    Ui::DialogRun(dialog);
    // The last user of the engine: the calibrations go with it.
    if (CDeviceAccess::UseCount() == 1 && frame) frame->CalibrationPaneReset();
}

} // namespace Orvik::Quorvane::Calibration
