// The database filter: the log's inputs, statistics, axis units, time range
// and thinning; OK loads the chosen values on a thread of its own while a
// 100 ms timer shows the progress. Its logic is CDbFilterModel.
#pragma once

#include <array>
#include <memory>
#include <thread>

#include <QDialog>
#include <QTimer>

#include "Viewer/FilterModel.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimeEdit;

namespace Orvik::Quorvane::Viewer {

class CDbFilterDlg : public QDialog {
    Q_OBJECT

public:
    CDbFilterDlg(const std::filesystem::path& path, ScanResult scan, bool rounding, QWidget* parent = nullptr);
    /// Stops and waits for a load under way.
    ~CDbFilterDlg() override;

    /// After OK: the document's new data.
    CViewerData DataTake() { return std::move(_data); }
    const CDbFilterModel& ModelGet() const { return _model; }
    bool Loading() const { return _thread.joinable(); }
    const LoadProgress* ProgressGet() const { return _progress.get(); }

    /// The note of a log made on a stand-in; hidden for a log of measurements.
    QLabel* StandInLabel() const { return _notes[0]; }
    /// The note of a log that may lack the rows of its last seconds; hidden
    /// for any other log.
    QLabel* MissingRowsLabel() const { return _notes[1]; }
    QTableWidget* List() const { return _list; }
    QCheckBox* StatisticBox(std::size_t box) const { return _statistics[box]; }
    QLineEdit* TotalEdit() const { return _total; }
    QCheckBox* FilterBox() const { return _filter; }
    QLineEdit* NEdit() const { return _n; }
    QDateEdit* StartDate() const { return _startDate; }
    QTimeEdit* StartTime() const { return _startTime; }
    QDateEdit* EndDate() const { return _endDate; }
    QTimeEdit* EndTime() const { return _endTime; }
    QComboBox* XBox() const { return _x; }
    QCheckBox* RoundBox() const { return _round; }
    QComboBox* YBox() const { return _y; }
    QComboBox* Y2Box() const { return _y2; }
    QProgressBar* Progress() const { return _bar; }
    QPushButton* StopButton() const { return _stop; }
    QPushButton* ExitButton() const { return _exit; }
    QPushButton* OkButton() const { return _ok; }

public slots:
    void accept() override;
    void reject() override;

private:
    void _RowsShow();
    void _ControlsRead();
    void _Tick();
    void _LoadEnd();
    void _Wait();

    CDbFilterModel _model;
    CViewerData _data;
    FilterPlan _plan;
    std::unique_ptr<LoadProgress> _progress;
    std::unique_ptr<LoadResult> _result; // written by the loading thread, read after its end
    std::atomic<bool> _finished{false};
    std::thread _thread; // started by OK, joined by the timer, Exit or the destructor
    QTimer _timer;

    std::array<QLabel*, 2> _notes{}; // the notes of the log's marks, in their order
    QTableWidget* _list;
    std::array<QCheckBox*, 6> _statistics{};
    QLineEdit* _total;
    QCheckBox* _filter;
    QLineEdit* _n;
    QDateEdit* _startDate;
    QTimeEdit* _startTime;
    QDateEdit* _endDate;
    QTimeEdit* _endTime;
    QComboBox* _x;
    QCheckBox* _round;
    QComboBox* _y;
    QComboBox* _y2;
    QProgressBar* _bar;
    QPushButton* _stop;
    QPushButton* _exit;
    QPushButton* _ok;
};

/// Restores and saves the column layout both lists share ("Settings"/"ReportCtrl").
void ListLayoutRestore(QTableWidget& list);
void ListLayoutSave(const QTableWidget& list);

} // namespace Orvik::Quorvane::Viewer
