/*
 * Lets the user edit the reference of one differential thermocouple at a time on a shared set of
 * controls. Selecting a row makes _Show load that thermocouple's values, and the handlers write
 * each change straight to the CDifferentialReferences object, under the index in _current. The
 * thermocouples themselves change only when accept gets no refusal from Check and calls Apply;
 * Cancel drops the edits.
 */
#include "Calibration/DifferentialReferencesDialog.h"

#include <memory>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Calibration/WizardDialog.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Units.h"
#include "Ui/UiServices.h"
#include "text/TypedNumber.h"

namespace Orvik::Quorvane::Calibration {

CDifferentialReferencesDialog::CDifferentialReferencesDialog(CDifferentialReferences& values, QWidget* parent)
    : QDialog(parent), _values(values), _list(new QListWidget), _probe(new QRadioButton(QStringLiteral("Use probe"))),
      _temperature(new QRadioButton(QStringLiteral("Use temperature"))), _reference(new QComboBox),
      _edit(new QLineEdit), _units(new QLabel(QStringLiteral("°C")))
{
    setWindowTitle(QStringLiteral("Differential Probe References"));
    auto* text = new QLabel(QStringLiteral("Differential temperature probes require that the temperature of the cooler "
                                           "side be known for the most accuracy. "));
    text->setWordWrap(true);
    auto* group = new QGroupBox(QStringLiteral("Reference for Probe"));
    auto* groupLayout = new QGridLayout(group);
    groupLayout->addWidget(_probe, 0, 0);
    groupLayout->addWidget(_reference, 0, 1, 1, 2);
    groupLayout->addWidget(_temperature, 1, 0);
    groupLayout->addWidget(_edit, 1, 1);
    groupLayout->addWidget(_units, 1, 2);
    _units->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    _ok = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(_list);
    layout->addWidget(group);
    layout->addWidget(buttons);

    for (const auto& [id, alias] : _values.CandidatesGet())
        _reference->addItem(QString::fromStdString(alias), id);
    for (std::size_t index : _values.ThermocouplesGet()) {
        auto* item = new QListWidgetItem(QString::fromStdString(AliasOf(*_values.InputGet(index))), _list);
        // The row carries the input's index, which need not be the row number: thermocouples at
        // inputs 2 and 5 become rows 0 and 1.
        item->setData(Qt::UserRole, static_cast<qulonglong>(index));
    }
    const bool any = _list->count() > 0;
    for (QWidget* control : std::initializer_list<QWidget*>{_list, _probe, _temperature, _reference, _edit})
        control->setEnabled(any);
    // Filling a combo box selects its first item; -1 clears that, so that no probe looks chosen
    // yet.
    _reference->setCurrentIndex(-1);

    connect(buttons, &QDialogButtonBox::accepted, this, &CDifferentialReferencesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_list, &QListWidget::currentRowChanged, this, &CDifferentialReferencesDialog::_Show);
    connect(_probe, &QRadioButton::clicked, this, [this] { _FixedChoose(false); });
    connect(_temperature, &QRadioButton::clicked, this, [this] { _FixedChoose(true); });
    connect(_edit, &QLineEdit::textChanged, this, &CDifferentialReferencesDialog::_Edited);
    // The activated signal comes from the user's choice alone, so _Show can set the index without
    // writing a reference back.
    connect(_reference, &QComboBox::activated, this, [this](int row) {
        if (row >= 0 && _list->count() > 0)
            _values.ReferenceIdSet(_current, static_cast<unsigned short>(_reference->itemData(row).toUInt()));
    });
    // Comes after the connections, because the row change must reach _Show to fill the controls
    // and set _current.
    if (any) _list->setCurrentRow(0);
}

void CDifferentialReferencesDialog::_Show(int row)
{
    if (row < 0) return;
    _current = static_cast<std::size_t>(_list->item(row)->data(Qt::UserRole).toULongLong());
    // setText emits textChanged; the flag makes _Edited ignore it, so that merely selecting a row
    // does not count as typing.
    _showing = true;
    // Text typed earlier is put back as it was, so "21.50" or a half-finished entry survives a
    // change of row.
    const auto typed = _typed.find(_current);
    const std::optional<double> value = _values.TemperatureGet(_current);
    _edit->setText(typed != _typed.end() ? typed->second
                   : value               ? QString::fromStdString(Text::TypedNumberText(*value, 6))
                                         : QString());
    _units->setText(QString::fromStdString(UnitName(_values.UnitsGet(_current), false)));
    const unsigned short reference = _values.ReferenceIdGet(_current);
    _reference->setCurrentIndex(reference ? _reference->findData(reference) : -1);
    _showing = false;
    _FixedChoose(_values.FixedGet(_current));
}

// Serves clicks and _Show alike; for _Show it writes back the value just read. setChecked does not
// emit clicked, so the handlers are not entered again.
void CDifferentialReferencesDialog::_FixedChoose(bool fixed)
{
    _values.FixedSet(_current, fixed);
    (fixed ? _temperature : _probe)->setChecked(true);
    _reference->setEnabled(!fixed);
    _edit->setEnabled(fixed);
}

void CDifferentialReferencesDialog::_Edited(const QString& text)
{
    if (_showing || _list->count() == 0) return;
    _typed[_current] = text;
    _values.TemperatureSet(_current, Text::TypedNumberRead<double>(text.toStdString()));
}

void CDifferentialReferencesDialog::accept()
{
    // A refusal leaves the dialog open with the edits intact and no input changed.
    const std::string refusal = _values.Check();
    if (!refusal.empty()) {
        Ui::MessageBox(QString::fromStdString(refusal));
        return;
    }
    _values.Apply();
    QDialog::accept();
}

void DifferentialReferencesRun(QWidget* parent)
{
    Inputs all;
    // The access object stays in scope while the dialog runs, and values is declared before the
    // dialog that works on it, so it is destroyed after it.
    const auto access = EngineAccess(all);
    if (!access) return;
    CDifferentialReferences values(all);
    CDifferentialReferencesDialog dialog(values, parent);
    Ui::DialogRun(dialog);
}

} // namespace Orvik::Quorvane::Calibration
