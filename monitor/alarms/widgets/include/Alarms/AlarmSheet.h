// The alarm editor: the sheet "Edit Alarm Settings" with the pages "High"
// and "Low" over the editor model. Its boxes go through the UI services.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "Alarms/AlarmEditModel.h"
#include "Alarms/AlarmHandler.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace Orvik::Quorvane {

/// One page: the controls of one alarm of the shown probe.
class CAlarmPage : public QWidget {
    Q_OBJECT
public:
    CAlarmPage(std::int32_t type, QWidget* parent = nullptr);
    std::int32_t TypeGet() const { return _type; }
    void Show(const CAlarmEditModel::Page& page);
    CAlarmEditModel::Page Read() const;

signals:
    /// The up-down control: +1 up (the next probe), -1 down.
    void StepRequested(int delta);

private:
    const std::int32_t _type;
    QCheckBox* _enabled;
    QButtonGroup* _fireMode;
    QLabel* _probeName;
    QLineEdit* _threshold;
    QComboBox* _units;
    QButtonGroup* _action;
    QLineEdit* _command;
};

class CAlarmHighEdit : public CAlarmPage {
    Q_OBJECT
public:
    explicit CAlarmHighEdit(QWidget* parent = nullptr) : CAlarmPage(AlarmType::High, parent) {}
};

class CAlarmLowEdit : public CAlarmPage {
    Q_OBJECT
public:
    explicit CAlarmLowEdit(QWidget* parent = nullptr) : CAlarmPage(AlarmType::Low, parent) {}
};

class CAlarmSheet : public QDialog {
    Q_OBJECT
public:
    explicit CAlarmSheet(CAlarmEditModel& model, QWidget* parent = nullptr);
    /// OK: the shown page is stored first; a refused field stays.
    void accept() override;

    CAlarmPage& PageGet(std::int32_t type);
    QTabWidget& TabsGet() { return *_tabs; }

private:
    CAlarmPage& _Current();
    /// Stores the shown page; false (after the box) when a field is refused.
    bool _Store();
    void _TabChanged(int index);
    void _Step(int delta);

    CAlarmEditModel& _model;
    QTabWidget* _tabs;
    CAlarmHighEdit* _high;
    CAlarmLowEdit* _low;
    int _shown = 0;
};

/// Runs the sheet modally through the UI services.
class CAlarmSheetEditor : public IAlarmEditor {
public:
    bool Run(CAlarmEditModel& model) override;
    void Cancel() override;

private:
    QPointer<CAlarmSheet> _sheet;
};

} // namespace Orvik::Quorvane
