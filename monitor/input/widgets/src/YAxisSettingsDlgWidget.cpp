/*
 * Edits a Y axis's auto-scale switch, limits and decimal places on behalf of CYAxisSettingsDlg.
 * Values travel as one Controls record: the constructor spreads it over the widgets, and accept()
 * gathers a new one and offers it to the logic, whose answer decides whether the dialog closes.
 * The control numbers used as object names lead a refusal back to its field.
 */
#include "Input/YAxisSettingsDlgWidget.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include "Ui/UiServices.h"

namespace Orvik::Quorvane::Input {

CYAxisSettingsDlgWidget::CYAxisSettingsDlgWidget(CYAxisSettingsDlg& logic, QWidget* parent)
    : QDialog(parent), _logic(logic)
{
    setWindowTitle(CYAxisSettingsDlg::Caption);
    const CYAxisSettingsDlg::Controls c = _logic.ControlsGet();
    _autoScale = new QCheckBox("Auto Scale");
    _maximum = new QLineEdit(QString::fromStdString(c.maximum));
    _minimum = new QLineEdit(QString::fromStdString(c.minimum));
    _decimals = new QLineEdit(QString::fromStdString(c.decimals));
    // Stops 100 or a minus sign from being typed, but an empty field is still possible, and
    // accept() passes it to the logic as an empty string.
    _decimals->setValidator(new QIntValidator(0, 99, this));
    _autoScale->setObjectName(QString::number(CYAxisSettingsDlg::AutoScale));
    _maximum->setObjectName(QString::number(CYAxisSettingsDlg::Maximum));
    _minimum->setObjectName(QString::number(CYAxisSettingsDlg::Minimum));
    _decimals->setObjectName(QString::number(CYAxisSettingsDlg::DecimalPlaces));
    _autoScale->setChecked(c.autoScale);

    const auto limits = [this](bool autoScale) {
        _maximum->setEnabled(CYAxisSettingsDlg::LimitsEnabled(autoScale));
        _minimum->setEnabled(CYAxisSettingsDlg::LimitsEnabled(autoScale));
    };
    // The box was set before toggled is connected, so the starting state has to be applied by
    // hand; otherwise the limits would ignore it until the first click.
    limits(c.autoScale);
    connect(_autoScale, &QCheckBox::toggled, this, limits);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // accept() is virtual, so OK still runs the override below and its check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(_autoScale, 0, 0, 1, 2);
    grid->addWidget(new QLabel("Max"), 1, 0);
    grid->addWidget(_maximum, 1, 1);
    grid->addWidget(new QLabel("Min"), 2, 0);
    grid->addWidget(_minimum, 2, 1);
    grid->addWidget(new QLabel("Decimal Places"), 3, 0);
    grid->addWidget(_decimals, 3, 1);
    grid->addWidget(buttons, 4, 0, 1, 2);
}

void CYAxisSettingsDlgWidget::accept()
{
    CYAxisSettingsDlg::Controls c;
    c.autoScale = _autoScale->isChecked();
    c.maximum = _maximum->text().toStdString();
    c.minimum = _minimum->text().toStdString();
    c.decimals = _decimals->text().toStdString();
    if (const auto refused = _logic.Ok(c)) {
        Ui::MessageBox(QString::fromStdString(refused->message), Ui::Buttons::Ok, Ui::Icon::Warning);
        // The lookup gives null when no widget bears that number; the warning has been shown by
        // then and the focus is simply left alone. What was typed stays in the fields either way.
        if (auto* control = findChild<QWidget*>(QString::number(refused->control))) control->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace Orvik::Quorvane::Input
