// The "Y Axis Settings" dialog (template 217) over its logic class. Each
// control's object name is its template id.
#pragma once

#include <QDialog>

#include "Input/YAxisSettingsDlg.h"

class QCheckBox;
class QLineEdit;

namespace Orvik::Quorvane::Input {

class CYAxisSettingsDlgWidget : public QDialog {
    Q_OBJECT
public:
    CYAxisSettingsDlgWidget(CYAxisSettingsDlg& logic, QWidget* parent = nullptr);

    void accept() override;

private:
    CYAxisSettingsDlg& _logic;
    QCheckBox* _autoScale;
    QLineEdit* _maximum;
    QLineEdit* _minimum;
    QLineEdit* _decimals;
};

} // namespace Orvik::Quorvane::Input
