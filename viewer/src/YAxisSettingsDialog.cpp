/*
 * Lets the user edit the Y axis settings as plain text. The constructor fills the fields from the
 * model; accept copies them back and has the model check them before the dialog may close.
 */
#include "Viewer/YAxisSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "Ui/UiServices.h"

namespace Orvik::Quorvane::Viewer {

CYAxisSettingsDialog::CYAxisSettingsDialog(const CViewerChart::YSettings& settings, QWidget* parent)
    : QDialog(parent), _model(settings), _settings(settings)
{
    setWindowTitle(QString::fromLatin1(CYAxisSettingsModel::Caption));
    auto* form = new QFormLayout(this);
    _autoScale = new QCheckBox(QStringLiteral("Auto Scale"), this);
    _autoScale->setChecked(_model.autoScale);
    _maximum = new QLineEdit(QString::fromStdString(_model.maximumText), this);
    _minimum = new QLineEdit(QString::fromStdString(_model.minimumText), this);
    _decimals = new QLineEdit(QString::fromStdString(_model.decimalsText), this);
    form->addRow(_autoScale);
    form->addRow(QStringLiteral("Max"), _maximum);
    form->addRow(QStringLiteral("Min"), _minimum);
    form->addRow(QStringLiteral("Decimal Places"), _decimals);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CYAxisSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CYAxisSettingsDialog::reject);
    form->addRow(buttons);
}

// Runs in place of QDialog::accept when OK is pressed. A message from Check is shown and the
// dialog stays open with the entries as typed, so the caller sees Accepted only for entries that
// passed. Cancel goes to reject and leaves the model as it was.
void CYAxisSettingsDialog::accept()
{
    // Check judges the model and not the widgets, so all four values are copied first.
    _model.autoScale = _autoScale->isChecked();
    _model.maximumText = _maximum->text().toStdString();
    _model.minimumText = _minimum->text().toStdString();
    _model.decimalsText = _decimals->text().toStdString();
    if (const std::optional<std::string> message = _model.Check(_settings)) {
        Ui::MessageBox(QString::fromStdString(*message));
        return;
    }
    QDialog::accept();
}

} // namespace Orvik::Quorvane::Viewer
