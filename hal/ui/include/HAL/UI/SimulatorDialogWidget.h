// The "Simulator Configuration" dialog (template 172). The values, their
// checks and their order live in CSimulatorDialog; this widget shows them and
// hands the control texts back on OK.
#pragma once

#include <QDialog>
#include <functional>

#include "HAL/Implementation/SimulatorDialog.h"

class QCheckBox;
class QLineEdit;
class QWidget;

namespace Orvik::HAL::UI {

class CSimulatorDialogWidget : public QDialog {
public:
    /// Shows what `dialog` holds; OK stores the accepted values back into it.
    explicit CSimulatorDialogWidget(Implementation::CSimulatorDialog& dialog, QWidget* parent = nullptr);

    /// How a refused field is shown (a warning box unless replaced).
    using FailureShow = std::function<void(QWidget* parent, const QString& text)>;
    void FailureShowSet(FailureShow show) { _failureShow = std::move(show); }

    QLineEdit* PeriodEdit() const { return _period; }
    QCheckBox* RandomizeBox() const { return _randomize; }
    QLineEdit* LowEdit() const { return _low; }
    QLineEdit* HighEdit() const { return _high; }

    /// OK: takes the fields; a refused one is shown and keeps the dialog open
    /// with that field focused.
    void accept() override;

private:
    Implementation::CSimulatorDialog& _dialog;
    QLineEdit* _period;
    QCheckBox* _randomize;
    QLineEdit* _low;
    QLineEdit* _high;
    FailureShow _failureShow;
};

} // namespace Orvik::HAL::UI
