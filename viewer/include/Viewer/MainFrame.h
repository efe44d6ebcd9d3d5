// The viewer's main window: the input list and the chart side by side in a
// splitter, the status bar with the message pane and the points pane, and
// the menus. Pane sizes come from the profile and go back to it at exit; the
// window opens as large as they were.
#pragma once

#include <array>

#include <QMainWindow>

class QLabel;
class QMenu;
class QSplitter;

namespace Orvik::Quorvane::Viewer {

class CChartView;
class CIOView;
class CQVViewerDoc;

/// The version of the viewer's settings, written into the profile's
/// "Version" at every start (QVSettings shows it) and shown by About beside
/// the suite's version.
inline constexpr char ViewerSettingsVersion[] = "2.0";
/// The viewer's page of the user guide (Ui/Help.h).
inline constexpr char ViewerHelpPage[] = "viewer.html";

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    explicit CMainFrame(CQVViewerDoc& document, QWidget* parent = nullptr);

    CIOView* IOViewGet() const { return _io; }
    CChartView* ChartViewGet() const { return _chart; }
    QSplitter* Splitter() const { return _splitter; }
    QLabel* PointsPane() const { return _points; }
    /// Shown while the log shown was made on a stand-in.
    QLabel* StandInPane() const { return _marks[0]; }
    /// Shown while the log shown may lack the rows of its last seconds.
    QLabel* MissingRowsPane() const { return _marks[1]; }
    QMenu* RecentMenu() const { return _recent; }
    QAction* ExportAction() const { return _export; }

    /// File > Export: exports a log the user picks.
    void OnExport();
    void OnHelp();
    void OnAbout();
    /// Moves the focus to the next (or previous) pane.
    void PaneNext(bool forward);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _RecentShow();

    CQVViewerDoc& _document;
    QSplitter* _splitter;
    CIOView* _io;
    CChartView* _chart;
    QLabel* _points;
    std::array<QLabel*, 2> _marks{}; // one pane for each of the log's marks, in their order
    QMenu* _recent;
    QAction* _export;
};

} // namespace Orvik::Quorvane::Viewer
