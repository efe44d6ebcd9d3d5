/*
 * Puts a one-field dialog over a COffsetDialog, which supplies the coefficient and judges the
 * entry. The constructor fills the field from it, and OK hands the text back through accept(),
 * where a refusal keeps the dialog open.
 */
#include "Input/OffsetDialogWidget.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "Ui/UiServices.h"

namespace Orvik::Quorvane::Input {

COffsetDialogWidget::COffsetDialogWidget(COffsetDialog& logic, QWidget* parent)
    : QDialog(parent), _logic(logic), _coefficient(new QLineEdit(QString::number(logic.CoefficientGet())))
{
    setWindowTitle(QString::fromLatin1(COffsetDialog::Caption));
    _coefficient->setObjectName(QString::number(COffsetDialog::Coefficient));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Averaging Coefficient:"), _coefficient);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &COffsetDialogWidget::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void COffsetDialogWidget::accept()
{
    // Ok() returns a message when it refuses the text and nothing when it takes it: 501 brings the
    // warning and leaves the text selected for retyping, 500 closes the dialog.
    if (const auto refused = _logic.Ok(_coefficient->text().toStdString())) {
        Ui::MessageBox(QString::fromStdString(*refused), Ui::Buttons::Ok, Ui::Icon::Warning);
        _coefficient->setFocus();
        _coefficient->selectAll();
        return;
    }
    QDialog::accept();
}

void OffsetAveragingShow(QWidget* parent)
{
    // Declared first so that it outlives the dialog built on it.
    COffsetDialog logic(COffsetDialog::Initial);
    COffsetDialogWidget dialog(logic, parent);
    Ui::DialogRun(dialog);
}

} // namespace Orvik::Quorvane::Input
