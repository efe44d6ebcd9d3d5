// The viewer's left pane: opens a log (check, filter, load), has the chart
// draw it and lists a row per series with its "Plot" mark, name and unit in
// the series' colour. Its logic is CIOListModel.
#pragma once

#include <QStringList>
#include <QWidget>

#include "Viewer/IOListModel.h"

class QTableWidget;

namespace Orvik::Ui {
struct FileRequest;
}

namespace Orvik::Quorvane::Viewer {

class CChartView;
class CQVViewerDoc;

/// The chooser of a log to open (File > Open, File > Export).
Ui::FileRequest LogFileRequest();

/// Shows "Cannot open <path>: <why>" when the path names no file the viewer
/// can read (nothing there, no permission, a folder, a pipe, a device); true
/// when it did. Never waits: a pipe is refused before anything opens it.
bool CannotOpenShown(const QString& path);

/// The recent-file list of the viewer's profile, newest first.
inline constexpr int RecentFiles = 9;
QStringList RecentFilesGet();
/// Adds a path that is not in the list yet (paths compare exactly); whether
/// it was added.
bool RecentFileAdd(const QString& path);

class CIOView : public QWidget {
    Q_OBJECT

public:
    CIOView(CQVViewerDoc& document, QWidget* parent = nullptr);

    void ChartViewSet(CChartView* chart) { _chart = chart; }
    /// Opens a log: an empty path asks for one. False when no log was
    /// checked; a cancelled filter keeps what is shown.
    bool OpenDatabase(const QString& path);
    void FillList(bool keepMarks = false);
    void PointCountShow();

    QTableWidget* List() const { return _list; }
    const CIOListModel& ModelGet() const { return _model; }

signals:
    void StatusText(const QString& text);
    /// A load succeeded: the document's title names the log
    /// (CViewerData::TitleGet).
    void TitleChanged(const QString& title);
    void RecentChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _Apply(const std::vector<CIOListModel::Change>& changes);
    /// Widens the pane, up to half of what it shares with the chart, so that
    /// the list's columns show whole.
    void _PaneFit();

    CQVViewerDoc& _document;
    CChartView* _chart = nullptr;
    CIOListModel _model;
    QTableWidget* _list;
};

} // namespace Orvik::Quorvane::Viewer
