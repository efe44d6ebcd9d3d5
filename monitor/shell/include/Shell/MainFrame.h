// The monitor's main window: an MDI area, the toolbar, the status bar of nine
// panes, the "Device Status" and "Workspace" docking bars, the commands, and
// the receiver of the hardware layer's and the program's messages.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QColor>
#include <QMainWindow>
#include <QTimer>

#include "HAL/HostServices.h"
#include "Shell/DevicePanes.h"
#include "Shell/Messages.h"

class QAction;
class TCPDataServer;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace Orvik::Quorvane {

class CDeviceStatusDialog;
class CStatusLogView;

/// Command ids (the menus', toolbar's and accelerators' numbers).
namespace Command {
enum : int {
    FileNew = 57600,
    FileOpen = 57601,
    FileClose = 57602,
    FileSave = 57603,
    FileSaveAs = 57604,
    FilePrint = 57607,
    FilePrintPreview = 57609,
    FilePageSetup = 57606,
    FileMru = 57616,
    AppExit = 57665,
    EditCopy = 57634,
    EditCut = 57635,
    EditPaste = 57637,
    EditUndo = 57643,
    NextPane = 57680,
    PrevPane = 57681,
    WindowArrange = 57649,
    WindowCascade = 57650,
    WindowTile = 57651,
    ViewToolbar = 59392,
    ViewStatusBar = 59393,
    ContextHelp = 57669,
    SaveAll = 32776,
    ViewWorkspace = 32777,
    Options = 32788,
    CloseWorkspace = 32792,
    SaveWorkspace = 32793,
    MinimizeAll = 32799,
    CalibrationWizard = 32801,
    NewWorkspace = 32803,
    NewInputMonitor = 32804,
    NewHardware = 32779,
    NewInput = 32796,
    NewOutput = 32797,
    NewConfiguration = 32805,
    NewLogManager = 32806,
    ViewDeviceStatus = 32819,
    AddToWorkspace = 32820,
    About = 32836,
    NewDatabase = 32846,
    CycleInputMonitors = 32861,
    CycleLogManagers = 32862,
    CopyReport = 32865,
    AlarmSettings = 32866,
    Help = 32868,
    DifferentialReferences = 32869,
    Nothing = 32870,
    OffsetAveraging = 32871,
};
}

/// Status pane ids.
namespace Pane {
enum : int {
    Message = 0,
    Connection = 161,
    Simulation = 159,
    ScanInterval = 160,
    Configuration = 153,
    Calibration = 154,
    Workspace = 155,
    HardwareSettings = 158,
    ActiveLogs = 152,
};
}

/// A document that can copy its real-time report (the input monitor).
class IReportSource {
public:
    virtual ~IReportSource() = default;
    virtual void ReportCopy() = 0;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    using UpdateRule = std::function<void(QAction&)>;

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    QMdiArea* MdiAreaGet() const { return _mdiArea; }
    QAction* CommandGet(int id) const;
    /// Connects a command's handler and its update rule; a command without a
    /// handler stays disabled.
    void CommandConnect(int id, std::function<void()> handler, UpdateRule rule = UpdateRule());
    /// Runs every update rule. A menu runs them as it opens; the rest of the
    /// time they run after what they show changed (CommandsUpdateRequest).
    void CommandsUpdate();
    /// Runs the update rules once the events at hand are handled; several
    /// requests meanwhile make one run. The frame asks for it when the active
    /// window changes or a bar is shown or hidden; the rest of the program
    /// where it changes what a rule reads (the workspace and its members).
    void CommandsUpdateRequest();
    QMenu* MenuGet(const QString& title) const;

    // ---- Panes ----
    void PaneTextSet(int id, const QString& text);
    /// Colours a pane by its id (154 and 158 blue, 159 red, others white).
    void PaneOwnerDraw(int id);
    QString PaneTextGet(int id) const;
    /// The pane's text colour; invalid while it is not owner-drawn.
    QColor PaneColourGet(int id) const;

    // ---- Messages ----
    /// A device's report; the device-status panes follow CDevicePanes.
    void HostMessage(const HAL::Host::Message& message);
    void ProgramMessageHandle(const ProgramMessage& message);
    /// Queues a program message (any thread).
    void ProgramMessagePost(const ProgramMessage& message);
    /// The TCP data server the values also go to; null: none. The owner
    /// clears it before the server goes.
    void TcpServerSet(TCPDataServer* server);

    // ---- For other parts of the program ----
    void WorkspaceBarCreate(QWidget* view);
    bool WorkspaceShownGet() const { return _workspaceShown; }
    QDockWidget* WorkspaceBarGet() const { return _workspaceBar; }
    QDockWidget* DeviceStatusBarGet() const { return _deviceStatusBar; }
    CStatusLogView* StatusEditGet() const { return _statusEdit; }
    void WorkspacePaneSet(const QString& text);
    /// The configuration pane names the configuration document in use, by
    /// its file name; "No .qvc loaded" for an empty path, while none is.
    void ConfigurationPaneSet(const QString& path);
    /// Keeps `path` as the calibration file in use; pane and tree show the
    /// name after its last '/'.
    void CalibrationFileSet(const QString& path);
    /// The calibration file in use (full path); empty when none.
    QString CalibrationFileGet() const { return _calibrationFile; }
    /// No calibration file in use: pane "No .cal loaded".
    void CalibrationPaneReset();
    /// A calibration applied that no file holds (the wizard's file not
    /// written): pane "Unsaved calibration", no file in use, none in the tree.
    void CalibrationUnsavedSet();
    void CalibrationsClear(bool resetPane);
    int ActiveLogCountGet() const { return _activeLogs; }
    /// Also shows the count in its pane.
    void ActiveLogCountSet(int count);

    void OnMinimizeAll();
    void OnCopyReport();

    /// Ends the program without questions on `cause`, an end nobody chose in
    /// it ("SIGTERM", "its display going away"; the program runs
    /// unattended): running logs are closed whole but not stopped, so that
    /// their log managers resume them at the next start; every document is
    /// saved as far as it can be and closed (CApplication::DocumentsEnd),
    /// and what could not be done is kept for the next start's device-status
    /// log (Shell/ProgramEnd.h). Nothing once the window has closed.
    void EndUnasked(const QString& cause);

protected:
    void closeEvent(QCloseEvent* event) override;
    /// The bars' Show and Hide: their toggles follow.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct PaneState {
        QLabel* label = nullptr;
        bool ownerDrawn = false;
    };
    void _CommandsCreate();
    void _MenusCreate();
    void _ToolbarCreate();
    void _PanesCreate();
    /// The toolbar, the status bar and the docking bars.
    std::vector<QWidget*> _BarsGet() const;
    void _BarStateSave();
    void _BarStateRestore();
    bool _Close();
    /// The device-status log's line for a device on the stand-in `library`.
    void _StandInAnnounce(const std::string& library);

    QMdiArea* _mdiArea;
    QToolBar* _toolbar = nullptr;
    QDockWidget* _workspaceBar = nullptr;
    QDockWidget* _deviceStatusBar = nullptr;
    CStatusLogView* _statusEdit = nullptr;
    bool _workspaceShown = false;
    /// EndUnasked: the close asks nothing, and why it ends; empty otherwise.
    bool _unasked = false;
    QString _endCause;
    /// The close was accepted.
    bool _closed = false;
    int _activeLogs = 0;
    TCPDataServer* _tcpServer = nullptr;
    std::set<std::uint16_t> _tcpProbes;               // ids the TCP server has announced
    const CDeviceStatusDialog* _standInLog = nullptr; // the log the stand-ins were announced on
    std::set<std::string> _standInsAnnounced;
    QString _calibrationFile;
    std::map<int, QAction*> _commands;
    std::map<int, UpdateRule> _rules;
    std::map<int, PaneState> _panes;
    std::map<QString, QMenu*> _menus;
    QTimer _updateTimer; // single shot: the requested run of the update rules
    CDevicePanes _devicePanes;
};

} // namespace Orvik::Quorvane
