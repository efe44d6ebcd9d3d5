/*
 * Edits the simulator settings in a form that is filled once, in the constructor, from
 * CSimulatorDialog and read back at each OK. FieldsSet checks the texts and takes them; the form
 * is accepted only when it returns no failure, and Cancel closes the form without calling it.
 */
#include "HAL/UI/SimulatorDialogWidget.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace Orvik::HAL::UI {

using Implementation::CSimulatorDialog;

CSimulatorDialogWidget::CSimulatorDialogWidget(CSimulatorDialog& dialog, QWidget* parent)
    : QDialog(parent), _dialog(dialog), _period(new QLineEdit(this)),
      _randomize(new QCheckBox(QStringLiteral("&Randomize Updates"), this)), _low(new QLineEdit(this)),
      _high(new QLineEdit(this)),
      _failureShow([](QWidget* owner, const QString& text) { QMessageBox::warning(owner, QString(), text); })
{
    setWindowTitle(QString::fromUtf8(CSimulatorDialog::Caption));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Update Frequency (milliseconds)"), this), 0, 0);
    // The period spans the three columns that the range row splits into the low edit, the word
    // between and the high edit.
    grid->addWidget(_period, 0, 1, 1, 3);
    grid->addWidget(_randomize, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QString::fromUtf8("Value Range (\u00B0K)"), this), 2, 0);
    grid->addWidget(_low, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("to"), this), 2, 2);
    grid->addWidget(_high, 2, 3);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // QDialog::accept is virtual, so the OK button reaches the override below and its checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    const CSimulatorDialog::Fields fields = _dialog.FieldsGet();
    _period->setText(QString::fromStdString(fields.period));
    _randomize->setChecked(fields.randomize);
    _low->setText(QString::fromStdString(fields.low));
    _high->setText(QString::fromStdString(fields.high));
}

void CSimulatorDialogWidget::accept()
{
    CSimulatorDialog::Fields fields;
    fields.period = _period->text().toStdString();
    fields.randomize = _randomize->isChecked();
    fields.low = _low->text().toStdString();
    fields.high = _high->text().toStdString();
    // A failure names the refused control. The form stays open with the user's texts, so that only
    // that field needs correcting.
    if (auto failure = _dialog.FieldsSet(fields)) {
        _failureShow(this, QString::fromStdString(failure->message));
        // A failure for a control other than Period or Low is taken to mean High.
        QLineEdit* field = failure->control == CSimulatorDialog::Period ? _period
                           : failure->control == CSimulatorDialog::Low  ? _low
                                                                        : _high;
        field->setFocus();
        field->selectAll();
        return;
    }
    QDialog::accept();
}

} // namespace Orvik::HAL::UI
