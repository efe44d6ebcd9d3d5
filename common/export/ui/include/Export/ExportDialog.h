// The export dialog of a log: type, location, table name, elapsed time,
// time range, every n-th reading, the channels and the statistics. Its logic
// is CExportDialogModel; boxes and choosers go through the UI services.
#pragma once

#include <array>
#include <string>

#include <QDialog>

#include "Export/ExportDialogModel.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimeEdit;
class QWidget;

namespace Orvik::Quorvane::Database {

class CExportDialog : public QDialog {
    Q_OBJECT

public:
    /// Edits `options` in place when closed with OK; `entries` and `logName`
    /// go into the caption. A log with a note (Database::ExportNote: made on
    /// a stand-in, or lacking its latest rows) asks before a .csv file,
    /// which cannot say so.
    CExportDialog(ExportOptions& options, std::int32_t entries, const std::string& logName, const std::string& note,
                  QWidget* parent = nullptr);

    void accept() override;

    const CExportDialogModel& ModelGet() const { return _model; }
    QTableWidget* List() const { return _list; }
    QComboBox* FormatBox() const { return _format; }
    QLineEdit* LocationEdit() const { return _location; }
    QPushButton* BrowseButton() const { return _browse; }
    QLineEdit* DescriptionEdit() const { return _description; }
    QCheckBox* ElapsedBox() const { return _elapsed; }
    QComboBox* UnitBox() const { return _unit; }
    QDateEdit* StartDate() const { return _startDate; }
    QTimeEdit* StartTime() const { return _startTime; }
    QDateEdit* EndDate() const { return _endDate; }
    QTimeEdit* EndTime() const { return _endTime; }
    QCheckBox* FilterBox() const { return _filter; }
    QLineEdit* NEdit() const { return _n; }
    QCheckBox* StatisticBox(std::size_t box) const { return _statistics[box]; }
    QPushButton* OkButton() const { return _ok; }
    QPushButton* CancelButton() const { return _cancel; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _RowsShow();
    void _EnablingShow();
    void _LocationShow();
    void _LocationTipShow();
    void _Browse();
    void _ControlsRead();

    CExportDialogModel _model;
    QTableWidget* _list;
    QWidget* _controls;
    QComboBox* _format;
    QLineEdit* _location;
    QPushButton* _browse;
    QLineEdit* _description;
    QCheckBox* _elapsed;
    QComboBox* _unit;
    QDateEdit* _startDate;
    QTimeEdit* _startTime;
    QDateEdit* _endDate;
    QTimeEdit* _endTime;
    QCheckBox* _filter;
    QLabel* _oneOver;
    QLineEdit* _n;
    QLabel* _readings;
    std::array<QCheckBox*, 6> _statistics{};
    QPushButton* _ok;
    QPushButton* _cancel;
};

} // namespace Orvik::Quorvane::Database
