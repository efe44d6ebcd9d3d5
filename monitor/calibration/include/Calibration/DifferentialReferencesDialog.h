// "Differential Probe References": per differential thermocouple, a reference
// probe or a fixed reference temperature. The values live in
// CDifferentialReferences until OK, which checks and applies them.
#pragma once

#include <map>

#include <QDialog>

#include "Calibration/DifferentialReferences.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace Orvik::Quorvane::Calibration {

class CDifferentialReferencesDialog : public QDialog {
    Q_OBJECT

public:
    explicit CDifferentialReferencesDialog(CDifferentialReferences& values, QWidget* parent = nullptr);

    void accept() override;

    QListWidget* ThermocoupleList() const { return _list; }
    QRadioButton* ProbeRadio() const { return _probe; }
    QRadioButton* TemperatureRadio() const { return _temperature; }
    QComboBox* ReferenceCombo() const { return _reference; }
    QLineEdit* TemperatureEdit() const { return _edit; }
    QLabel* UnitsLabel() const { return _units; }
    QPushButton* OkButton() const { return _ok; }

private:
    void _Show(int row);
    void _FixedChoose(bool fixed);
    void _Edited(const QString& text);

    CDifferentialReferences& _values;
    QListWidget* _list;
    QRadioButton* _probe;
    QRadioButton* _temperature;
    QComboBox* _reference;
    QLineEdit* _edit;
    QLabel* _units;
    QPushButton* _ok;
    std::size_t _current = 0;
    bool _showing = false;
    std::map<std::size_t, QString> _typed; // what was typed, by input index
};

/// Command 32869: runs the dialog over the device engine's inputs; a failed
/// device access ends it.
void DifferentialReferencesRun(QWidget* parent = nullptr);

} // namespace Orvik::Quorvane::Calibration
