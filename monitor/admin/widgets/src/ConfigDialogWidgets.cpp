/*
 * Carries texts between the fields on screen and the model's dialog classes, with one widget each
 * for devices, inputs and outputs. The constructors fill the fields first, connect their signals
 * next and call _Check once at the end. _Check collects the fields, asks the model and passes its
 * answer to FailureShow. accept checks once more and applies the record before it closes the
 * dialog, so the caller finds the record ready when it sees Accepted.
 */
#include "Admin/ConfigDialogWidgets.h"

#include <stdexcept>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace Orvik::Quorvane {

namespace {

std::string Text(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

QLineEdit* Edit(QWidget* parent, const std::string& text)
{
    auto* edit = new QLineEdit(QString::fromStdString(text), parent);
    return edit;
}

} // namespace

// ---- Shared -------------------------------------------------------------------

CConfigDialogBase::CConfigDialogBase(const char* caption, QWidget* parent)
    : QDialog(parent), _ok(new QPushButton(QStringLiteral("OK"), this)), _prompt(new QLabel(this))
{
    setWindowTitle(QString::fromUtf8(caption));
    _ok->setDefault(true);
    // A prompt may run long (what a thermocouple lacks): it wraps, the
    // dialog keeps its width.
    _prompt->setWordWrap(true);
}

// Counts rows from 0 and returns the first free one, so that a caller can go on below: the input
// dialog adds seven fields in rows 0 to 6 and gets 7.
int CConfigDialogBase::RowsAdd(QGridLayout* grid, std::initializer_list<std::pair<const char*, QWidget*>> rows)
{
    int row = 0;
    for (const auto& [label, field] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        grid->addWidget(field, row++, 1);
    }
    return row;
}

void CConfigDialogBase::LayoutFinish(QGridLayout* grid)
{
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // QDialog::accept is virtual, so connecting the base's member still calls the derived accept
    // with its check and Apply.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(_prompt);
    layout->addWidget(buttons);
}

void CConfigDialogBase::FailureShow(const std::optional<FieldFailure>& failure)
{
    _ok->setEnabled(!failure);
    _prompt->setText(failure ? QString::fromStdString(failure->message) : QString());
    // Wrapped lines come and go with the texts: a dialog on screen grows to
    // hold them rather than squeeze its fields.
    if (isVisible() && hasHeightForWidth()) {
        // The height only grows: at a width of 300, a need of 180 makes a dialog 150 high 180
        // high, while a need of 120 leaves it at 150. The width is kept, as the needed height was
        // worked out for it.
        if (const int needed = heightForWidth(width()); needed > height()) resize(width(), needed);
    }
}

void CConfigDialogBase::TypesFill(QComboBox* box, const std::vector<TypeEntry>& entries, int code)
{
    for (const auto& [entryCode, text] : entries)
        box->addItem(QString::fromStdString(text), entryCode);
    // findData gives -1 for a code that is not in the list, and max turns that into index 0, the
    // first entry. If the list is empty, nothing is selected and TypeGet answers -1.
    box->setCurrentIndex(std::max(0, box->findData(code)));
}

int CConfigDialogBase::TypeGet(const QComboBox* box)
{
    return box->currentData().isValid() ? box->currentData().toInt() : -1;
}

// ---- Hardware -------------------------------------------------------------------

CConfigHardwareDialogWidget::CConfigHardwareDialogWidget(CConfigHardwareDialog& dialog, QWidget* parent)
    : CConfigDialogBase(CConfigHardwareDialog::Caption, parent), _dialog(dialog), _type(new QComboBox(this)),
      _id(new QLineEdit(this))
{
    // The base and the two field widgets exist by now; the throw destroys the base, which deletes
    // them as its children.
    if (parent == nullptr) throw std::invalid_argument("Parent");
    const CConfigHardwareDialog::Fields fields = _dialog.FieldsGet();
    TypesFill(_type, CConfigHardwareDialog::TypeEntriesGet(), fields.type);
    _id->setText(QString::fromStdString(fields.id));
    auto* grid = new QGridLayout;
    RowsAdd(grid, {{"Hardware type", _type}, {"ID:", _id}});
    LayoutFinish(grid);
    // Connected after the fields are filled, so that filling them does not start checks on
    // half-filled fields. The call below makes the first check.
    connect(_type, &QComboBox::currentIndexChanged, this, [this] { _Check(); });
    connect(_id, &QLineEdit::textChanged, this, [this] { _Check(); });
    _Check();
}

std::optional<FieldFailure> CConfigHardwareDialogWidget::_Check()
{
    // The braces fill the struct by position, so the id has to stand before the type.
    const auto failure = _dialog.FieldsCheck({Text(_id), TypeGet(_type)});
    FailureShow(failure);
    return failure;
}

void CConfigHardwareDialogWidget::accept()
{
    // The check is repeated because accept can also be called directly, without a press of OK.
    // With a refused field the dialog stays open and nothing is applied.
    if (_Check()) return;
    _dialog.Apply();
    QDialog::accept();
}

// ---- Input -------------------------------------------------------------------------

CConfigInputDialogWidget::CConfigInputDialogWidget(CConfigInputDialog& dialog, QWidget* parent)
    : CConfigDialogBase(CConfigInputDialog::Caption, parent), _dialog(dialog), _type(new QComboBox(this))
{
    const CConfigInputDialog::Fields fields = _dialog.FieldsGet();
    TypesFill(_type, CConfigInputDialog::TypeEntriesGet(), fields.type);
    _id = Edit(this, fields.id);
    _name = Edit(this, fields.name);
    _connection = Edit(this, fields.connection);
    _channel = Edit(this, fields.channel);
    _subChannel = Edit(this, fields.subChannel);
    _reference = new QComboBox(this);
    _reference->setEditable(true);
    // Without this, pressing Enter in the field would add the typed text to the list as an entry.
    _reference->setInsertPolicy(QComboBox::NoInsert);
    // Needs the type chosen above, which decides the candidates. The stored reference is set after
    // it, because filling puts back the text found in the box, which is still empty here.
    _ReferencesFill();
    _reference->setEditText(QString::fromStdString(fields.reference));
    _referenceHint = new QLabel(this);
    _referenceHint->setWordWrap(true);
    _gain = Edit(this, fields.gain);
    // The equation and the formula come from the dialog's logic itself, not from the fields
    // struct, and return there by EquationEdit.
    _equation = Edit(this, _dialog.EquationGet());
    _logarithmic = new QCheckBox(QStringLiteral("ln (x)"), this);
    _logarithmic->setChecked(fields.logarithmic);
    _formula = Edit(this, _dialog.FormulaGet());
    _formula->setReadOnly(true);

    auto* grid = new QGridLayout;
    int row = RowsAdd(grid, {{"Type", _type},
                             {"ID", _id},
                             {"Name", _name},
                             {"Connection", _connection},
                             {"Channel", _channel},
                             {"Sub-Channel", _subChannel},
                             {"Reference:", _reference}});
    // The hint takes row 7 under the reference, Gain row 8 and the calibration group row 9, across
    // both columns.
    grid->addWidget(_referenceHint, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Gain"), this), row, 0);
    grid->addWidget(_gain, row++, 1);
    auto* calibration = new QGroupBox(QStringLiteral("Calibration"), this);
    auto* equation = new QGridLayout(calibration);
    equation->addWidget(new QLabel(QStringLiteral("Equation"), calibration), 0, 0);
    equation->addWidget(_equation, 0, 1);
    equation->addWidget(_logarithmic, 1, 1);
    equation->addWidget(_formula, 2, 0, 1, 2);
    grid->addWidget(calibration, row, 0, 1, 2);
    LayoutFinish(grid);

    for (QLineEdit* edit : {_id, _name, _connection, _channel, _subChannel, _gain})
        connect(edit, &QLineEdit::textChanged, this, [this] { _Check(); });
    connect(_reference, &QComboBox::editTextChanged, this, [this] { _Check(); });
    // A chosen input writes its id, which is what the field holds.
    connect(_reference, &QComboBox::activated, this, [this](int index) {
        // Choosing an entry first puts its whole text in the field; this replaces it with the id
        // alone, so an entry with the id 12 leaves "12". setEditText starts a new check through
        // editTextChanged.
        const QVariant id = _reference->itemData(index);
        if (id.isValid()) _reference->setEditText(QString::number(id.toInt()));
    });
    connect(_type, &QComboBox::currentIndexChanged, this, [this] {
        // The list is refilled before the check. Filling blocks the box's signals, so the check
        // has to be called here.
        _ReferencesFill();
        _Check();
    });
    connect(_logarithmic, &QCheckBox::toggled, this, [this] { _Check(); });
    // Only the user's edits replace the calibration: filling the box is none.
    connect(_equation, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The edit must reach the logic before _Check, which does not collect the equation text
        // but shows the formula the logic then gives.
        _dialog.EquationEdit(text.toStdString());
        _Check();
    });
    _Check();
}

QLineEdit* CConfigInputDialogWidget::ReferenceEdit() const
{
    return _reference->lineEdit();
}

void CConfigInputDialogWidget::_ReferencesFill()
{
    const QString typed = _reference->currentText();
    // Clearing and refilling would otherwise report each passing text as an edit and run _Check on
    // it.
    const QSignalBlocker quiet(_reference);
    _reference->clear();
    for (const auto& [id, text] : _dialog.ReferenceCandidatesGet(TypeGet(_type)))
        _reference->addItem(QString::fromStdString(text), id);
    // Adding the first item to an empty box selects it and overwrites the text. Deselecting clears
    // the field again, and the saved text is then put back, so a typed reference survives a change
    // of type.
    _reference->setCurrentIndex(-1);
    _reference->setEditText(typed);
}

std::optional<FieldFailure> CConfigInputDialogWidget::_Check()
{
    CConfigInputDialog::Fields fields;
    fields.type = TypeGet(_type);
    fields.id = Text(_id);
    fields.name = Text(_name);
    fields.connection = Text(_connection);
    fields.channel = Text(_channel);
    fields.subChannel = Text(_subChannel);
    fields.reference = _reference->currentText().toStdString();
    fields.gain = Text(_gain);
    fields.logarithmic = _logarithmic->isChecked();
    const auto failure = _dialog.FieldsCheck(fields);
    _formula->setText(QString::fromStdString(_dialog.FormulaGet()));
    // Qt shows a placeholder while the field is empty, so this name is seen just as long as none
    // is typed, and it does not enter the record as text.
    _name->setPlaceholderText(QString::fromStdString(_dialog.NameShownGet(fields.id)));
    const std::string hint = _dialog.ReferenceHintGet(fields.type, fields.reference);
    _referenceHint->setText(QString::fromStdString(hint));
    // A hidden label takes no space in the grid. This comes before FailureShow, which measures the
    // height the dialog needs.
    _referenceHint->setVisible(!hint.empty());
    FailureShow(failure);
    return failure;
}

void CConfigInputDialogWidget::accept()
{
    if (_Check()) return;
    // Apply comes before the base's accept, because that ends the dialog and the caller reads the
    // record next.
    _dialog.Apply();
    QDialog::accept();
}

// ---- Output ------------------------------------------------------------------------

CConfigOutputDialogWidget::CConfigOutputDialogWidget(CConfigOutputDialog& dialog, QWidget* parent)
    : CConfigDialogBase(CConfigOutputDialog::Caption, parent), _dialog(dialog), _type(new QComboBox(this))
{
    const CConfigOutputDialog::Fields fields = _dialog.FieldsGet();
    TypesFill(_type, CConfigOutputDialog::TypeEntriesGet(), fields.type);
    _id = Edit(this, fields.id);
    _connection = Edit(this, fields.connection);
    _channel = Edit(this, fields.channel);
    _subChannel = Edit(this, fields.subChannel);
    auto* grid = new QGridLayout;
    RowsAdd(grid, {{"Type", _type},
                   {"ID", _id},
                   {"Connection", _connection},
                   {"Channel", _channel},
                   {"Sub-Channel", _subChannel}});
    // The layout takes in the filled grid, and the signals are connected after that, so the check
    // at the end is the first to run.
    LayoutFinish(grid);
    for (QLineEdit* edit : {_id, _connection, _channel, _subChannel})
        connect(edit, &QLineEdit::textChanged, this, [this] { _Check(); });
    connect(_type, &QComboBox::currentIndexChanged, this, [this] { _Check(); });
    _Check();
}

std::optional<FieldFailure> CConfigOutputDialogWidget::_Check()
{
    CConfigOutputDialog::Fields fields;
    fields.type = TypeGet(_type);
    fields.id = Text(_id);
    fields.connection = Text(_connection);
    fields.channel = Text(_channel);
    fields.subChannel = Text(_subChannel);
    // Texts are passed on as typed; whether they are numbers or ids in use is for the logic to
    // decide, and an empty result means that no field was refused.
    const auto failure = _dialog.FieldsCheck(fields);
    FailureShow(failure);
    return failure;
}

void CConfigOutputDialogWidget::accept()
{
    // A refused field keeps the dialog open with its prompt showing and the record unapplied.
    if (_Check()) return;
    _dialog.Apply();
    QDialog::accept();
}

} // namespace Orvik::Quorvane
