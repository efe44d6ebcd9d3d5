// "Y-Axis Settings": the viewer chart's value range, its decimals and the
// automatic range. Its logic is CYAxisSettingsModel.
#pragma once

#include <QDialog>

#include "Viewer/YAxisSettingsModel.h"

class QCheckBox;
class QLineEdit;

namespace Orvik::Quorvane::Viewer {

class CYAxisSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit CYAxisSettingsDialog(const CViewerChart::YSettings& settings, QWidget* parent = nullptr);

    /// After OK: what the chart applies.
    const CViewerChart::YSettings& SettingsGet() const { return _settings; }

    QCheckBox* AutoScaleBox() const { return _autoScale; }
    QLineEdit* MaximumEdit() const { return _maximum; }
    QLineEdit* MinimumEdit() const { return _minimum; }
    QLineEdit* DecimalsEdit() const { return _decimals; }

public slots:
    void accept() override;

private:
    CYAxisSettingsModel _model;
    CViewerChart::YSettings _settings;
    QCheckBox* _autoScale;
    QLineEdit* _maximum;
    QLineEdit* _minimum;
    QLineEdit* _decimals;
};

} // namespace Orvik::Quorvane::Viewer
