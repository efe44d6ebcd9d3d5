// The "X Axis Settings" dialog (template 196) over its logic class: it only
// moves the control contents in and out and shows what the logic works out.
// Each control's object name is its template id.
#pragma once

#include <QDialog>

#include "Input/ChartDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace Orvik::Quorvane::Input {

class CChartDialogWidget : public QDialog {
    Q_OBJECT
public:
    CChartDialogWidget(CChartDialog& logic, QWidget* parent = nullptr);

    void accept() override;

private:
    using Handler = std::optional<CChartDialog::Failure> (CChartDialog::*)(const CChartDialog::Controls&);
    CChartDialog::Controls ControlsRead_() const;
    void ControlsWrite_();
    void DisplayRefresh_();
    void Run_(Handler handler);

    CChartDialog& _logic;
    QLineEdit* _duration;
    QLineEdit* _page;
    QLineEdit* _tick;
    QLineEdit* _decimals;
    QLineEdit* _scansPerPixel;
    QCheckBox* _scrolling;
    QComboBox* _units;
    QPushButton* _optimize;
    QLabel* _pageLabel;
    QLabel* _pageUnit;
    QLabel* _durationUnit;
    QLabel* _tickUnit;
    QLabel* _updateInterval;
    QLabel* _hardwareLimit;
    QLabel* _memoryUsed;
    QProgressBar* _progress;
    QLabel* _percent;
    QLabel* _pages;
};

} // namespace Orvik::Quorvane::Input
