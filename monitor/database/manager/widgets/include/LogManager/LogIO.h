// The "Log Input/Output Settings" dialog (template 200) over its logic,
// CLogIOModel: the channel list, the mode, the interval and the statistics.
// Each control's object name is its template id; the channel list is
// "channels".
#pragma once

#include <array>
#include <map>

#include <QDialog>

#include "LogManager/LogIOModel.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace Orvik::Quorvane::Database {

/// The inputs and scan intervals of the process's device engine.
class CEngineLogIOSource : public ILogIOSource {
public:
    std::vector<LogIOInput> InputsGet() override;
    std::vector<double> ScanIntervalsGet() override;
};

class CLogIO : public QDialog {
    Q_OBJECT

public:
    enum Column : int { SelectColumn = 0, AliasColumn = 1, UnitColumn = 2 };

    CLogIO(CQuorvaneDb::Info& info, const std::map<std::uint16_t, std::string>& storedAliases, ILogIOSource& source,
           QWidget* parent = nullptr);

    CLogIOModel& ModelGet() { return _model; }
    QTableWidget* ChannelsGet() const { return _channels; }
    /// Opens the unit choice of a row (the in-place drop-down list); null
    /// when the input offers no unit.
    QComboBox* UnitEditBegin(int row);

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _RowsShow();
    void _ModeShow();
    void _UnitEditEnd(int row, const QString& text);

    CLogIOModel _model;
    QTableWidget* _channels;
    QGroupBox* _modeGroup;
    QGroupBox* _intervalGroup;
    QRadioButton* _timed;
    QRadioButton* _direct;
    QLineEdit* _interval;
    QComboBox* _unit;
    std::array<QCheckBox*, 6> _statistics{};
    QPushButton* _cancel;
};

} // namespace Orvik::Quorvane::Database
