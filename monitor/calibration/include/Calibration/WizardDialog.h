// The calibration wizard's window: three pages in a stack, the buttons Back,
// Next, Finish and Cancel as the shown page enables them, the window titled
// with the page's caption. The pages move values between their controls and
// the wizard's logic (Wizard.h).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

#include "Calibration/Wizard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace Orvik::Quorvane {
class CDeviceAccess;
}

namespace Orvik::Quorvane::Calibration {

class CWizardDialog;

namespace WizardPage {

/// Step one: the kind of calibration, the inputs and the reference.
class CSelect : public QWidget {
    Q_OBJECT

public:
    CSelect(CWizardDialog& sheet, CWizard& wizard);
    void Activate();
    void OnNext();

    QRadioButton* OnePointRadio() const { return _onePoint; }
    QRadioButton* TwoPointRadio() const { return _twoPoint; }
    QRadioButton* LoadRadio() const { return _load; }
    QComboBox* FilesCombo() const { return _files; }
    QCheckBox* SelectAllCheck() const { return _selectAll; }
    QListWidget* InputList() const { return _list; }
    QCheckBox* UseReferenceCheck() const { return _useReference; }
    QComboBox* ReferenceCombo() const { return _reference; }
    QComboBox* UnitsCombo() const { return _units; }

private:
    void _FilesFill();
    void _ListFill();
    void _ItemChanged(QListWidgetItem* item);
    void _SelectAll();
    void _ModeChoose(int mode);
    void _UseReferenceToggled(bool checked);
    void _ReferenceChosen(int index);
    void _UnitsChosen(int index);
    /// Select All, Use Reference, the reference and units combos.
    void _ControlsUpdate();

    CWizardDialog& _sheet;
    CWizard& _wizard;
    QRadioButton* _onePoint;
    QRadioButton* _twoPoint;
    QRadioButton* _load;
    QComboBox* _files;
    QCheckBox* _selectAll;
    QListWidget* _list;
    QCheckBox* _useReference;
    QComboBox* _reference;
    QComboBox* _units;
    bool _filling = false; // controls changed by the page itself
};

/// Step two: one reading per point, walked inside the page.
class CGather : public QWidget {
    Q_OBJECT

public:
    CGather(CWizardDialog& sheet, CWizard& wizard);
    void Activate();
    void OnNext();
    void OnBack();
    int PointGet() const { return _point; }

    QPushButton* AcquireButton() const { return _acquire; }
    QLabel* InstructionLabel() const { return _instruction; }
    QLineEdit* ManualEdit() const { return _manual; }
    QLabel* UnitsLabel() const { return _units; }
    /// What Acquire took at the point shown; empty before.
    QLabel* AcquiredLabel() const { return _taken; }

private:
    void _PointShow(int k);
    void _Acquire();
    void _TakenShow();

    CWizardDialog& _sheet;
    CWizard& _wizard;
    QPushButton* _acquire;
    QLabel* _instruction;
    QLineEdit* _manual;
    QLabel* _units;
    QLabel* _taken;
    int _point = 0;
    std::vector<bool> _acquired;
};

/// The last step: the summary, then Finish.
class CCalibrate : public QWidget {
    Q_OBJECT

public:
    CCalibrate(CWizardDialog& sheet, CWizard& wizard);
    void Activate();
    void OnBack();
    void OnFinish();

    QPlainTextEdit* SummaryEdit() const { return _summary; }

private:
    CWizardDialog& _sheet;
    CWizard& _wizard;
    QPlainTextEdit* _summary;
};

} // namespace WizardPage

class CWizardDialog : public QDialog {
    Q_OBJECT

public:
    enum Page : int { Select = 0, Gather = 1, Calibrate = 2 };

    explicit CWizardDialog(CWizard& wizard, QWidget* parent = nullptr);

    void PageShow(int page);
    int PageGet() const;
    /// Enables Back, Next and Finish by the wizard's flags.
    void ButtonsSet(int flags);
    int ButtonsGet() const { return _flags; }

    WizardPage::CSelect* SelectPage() const { return _select; }
    WizardPage::CGather* GatherPage() const { return _gather; }
    WizardPage::CCalibrate* CalibratePage() const { return _calibrate; }
    QPushButton* BackButton() const { return _back; }
    QPushButton* NextButton() const { return _next; }
    QPushButton* FinishButton() const { return _finish; }
    QPushButton* CancelButton() const { return _cancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _Back();
    void _Next();

    CWizard& _wizard;
    QStackedWidget* _stack;
    WizardPage::CSelect* _select;
    WizardPage::CGather* _gather;
    WizardPage::CCalibrate* _calibrate;
    QPushButton* _back;
    QPushButton* _next;
    QPushButton* _finish;
    QPushButton* _cancel;
    int _flags = 0;
};

/// A command's device access with the engine's inputs; null (the user was
/// told) when the engine cannot be reached.
std::unique_ptr<CDeviceAccess> EngineAccess(Inputs& inputs);

/// Command 32801: runs the wizard over the device engine's inputs, showing
/// the file in use in `frame`; a failed device access ends it.
void CalibrationWizardRun(CMainFrame* frame);

} // namespace Orvik::Quorvane::Calibration
