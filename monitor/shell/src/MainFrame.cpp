/*
 * Runs the program's main window: its commands, menus, toolbar, status panes, docking bars and the
 * way the program ends. Menus and toolbar share one QAction per command; CommandConnect gives it a
 * handler and a rule for its state, and CommandsUpdate runs the rules when a menu opens or shortly
 * after a window or bar changes. HostMessage turns device reports into pane texts, while
 * ProgramMessageHandle passes units, names and values on to the DDE feed and the TCP server.
 * Closing runs through closeEvent into _Close, which may refuse unless EndUnasked started it.
 */
#include "Shell/MainFrame.h"

#include <chrono>
#include <optional>

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "Database/QuorvaneDb.h"
#include "HAL/StandInUse.h"
#include "Plintho/Debug.h"
#include "Profile/Profile.h"
#include "Shell/Application.h"
#include "Shell/BaseDoc.h"
#include "Shell/BaseFrame.h"
#include "Shell/DdeFeed.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Dialogs.h"
#include "Shell/DocTemplate.h"
#include "Shell/Engine.h"
#include "Shell/ProgramEnd.h"
#include "Shell/StatusLogView.h"
#include "Shell/Units.h"
#include "Shell/WindowArrange.h"
#include "Shell/Workspace.h"
#include "Tcp/TCPDataServer.h"
#include "Ui/ToolbarAction.h"
#include "Ui/UiServices.h"
#include "Ui/WindowOnScreen.h"
#include "io/AIO.h"
#include "io/Calibration.h"
#include "text/NumberText.h"

namespace Orvik::Quorvane {

namespace {

// One command: its id, its menu text and its shortcuts. What follows a tab in the text is only
// displayed at the menu's right edge; the keys column is what binds a shortcut.
struct CommandRow {
    int id;
    const char* text;
    const char* keys; // comma-separated, empty for none
};

// Each row becomes a disabled action, which stays so until CommandConnect gives it a handler and a
// rule. "&Open\tCtrl+O" shows its key and also binds it through the third column, while
// "E&xit\tAlt+F4" only shows it. Rows with an empty text are not put into the menus built here;
// NextPane and PrevPane are reached by their keys.
const CommandRow CommandRows[] = {
    {Command::FileNew, "&New", "Ctrl+N"},
    {Command::NewWorkspace, "&Workspace\t(*.qvw)", ""},
    {Command::NewInputMonitor, "&Input Monitor\t(*.qvi)", ""},
    {Command::NewLogManager, "&Log Manager\t(*.qvl)", ""},
    {Command::NewConfiguration, "&Configuration", ""},
    {Command::FileOpen, "&Open\tCtrl+O", "Ctrl+O"},
    {Command::FileClose, "&Close", ""},
    {Command::FileSave, "&Save\tCtrl+S", "Ctrl+S"},
    {Command::FileSaveAs, "Save &As", ""},
    {Command::SaveAll, "Save A&ll", ""},
    {Command::AddToWorkspace, "A&dd to Workspace", ""},
    {Command::SaveWorkspace, "Sa&ve Workspace", ""},
    {Command::CloseWorkspace, "Close &Workspace", ""},
    {Command::FilePrint, "&Print...\tCtrl+P", "Ctrl+P"},
    {Command::FilePrintPreview, "Print Pre&view", ""},
    {Command::FilePageSetup, "Page Set&up", ""},
    {Command::FileMru, "Recent File", ""},
    {Command::AppExit, "E&xit\tAlt+F4", ""},
    {Command::NewHardware, "New &Hardware", ""},
    {Command::NewInput, "New &Input", ""},
    {Command::NewOutput, "New &Output", ""},
    {Command::EditUndo, "&Undo", "Ctrl+Z,Alt+Backspace"},
    {Command::EditCut, "Cu&t", "Ctrl+X,Shift+Del"},
    {Command::EditCopy, "&Copy", "Ctrl+C,Ctrl+Ins"},
    {Command::EditPaste, "&Paste", "Ctrl+V,Shift+Ins"},
    {Command::ViewToolbar, "&Toolbar", ""},
    {Command::ViewStatusBar, "&Status Bar", ""},
    {Command::ViewWorkspace, "&Workspace", ""},
    {Command::ViewDeviceStatus, "&Device Status", ""},
    {Command::AlarmSettings, "Alarm Settings", ""},
    {Command::CalibrationWizard, "&Calibration Wizard", ""},
    {Command::DifferentialReferences, "Config Differential TC's", ""},
    {Command::Options, "&Options", ""},
    {Command::WindowCascade, "&Cascade", ""},
    {Command::WindowTile, "&Tile", ""},
    {Command::MinimizeAll, "&Minimize", ""},
    {Command::WindowArrange, "&Arrange Icons", ""},
    {Command::CycleInputMonitors, "Cycle thru .qv&i's", ""},
    {Command::CycleLogManagers, "Cycle thru .qv&l's", ""},
    {Command::About, "&About", ""},
    {Command::Help, "&QVM Help", "F1"},
    {Command::CopyReport, "Copy Real-Time Report", ""},
    {Command::NewDatabase, "", ""},
    {Command::OffsetAveraging, "", ""},
    {Command::Nothing, "", ""},
    {Command::ContextHelp, "", ""},
    {Command::NextPane, "", "F6"},
    {Command::PrevPane, "", "Shift+F6"},
};

// A status bar pane and the text it shows until the first PaneTextSet from outside.
struct PaneRow {
    int id;
    const char* text;
};

// Left to right.
const PaneRow PaneRows[] = {
    {Pane::Message, ""},
    {Pane::Connection, "No connection"},
    {Pane::Simulation, "Normal Mode"},
    {Pane::ScanInterval, "Scan Interval"},
    {Pane::Configuration, ".qvc"},
    {Pane::Calibration, "No .cal loaded"},
    {Pane::Workspace, "No .qvw loaded"},
    {Pane::HardwareSettings, "No .qvh loaded"},
    {Pane::ActiveLogs, "No logs are active"},
};

// The toolbar, left to right (id 0: a separator): the icon's name in the
// desktop's theme, the style's icon where the theme has none, the text.
struct ToolbarButton {
    int id;
    const char* icon;
    QStyle::StandardPixmap fallback;
    const char* text;
};

// EditPaste and NewConfiguration are listed although _ToolbarCreate takes their buttons off again:
// passing through the row gives their actions an icon and a text.
const ToolbarButton ToolbarRow[] = {
    {Command::NewWorkspace, "folder-new", QStyle::SP_FileDialogNewFolder, "New Workspace"},
    {Command::NewInputMonitor, "utilities-system-monitor", QStyle::SP_ComputerIcon, "New Input Monitor"},
    {Command::NewLogManager, "x-office-spreadsheet", QStyle::SP_FileDialogDetailedView, "New Log Manager"},
    {Command::NewConfiguration, "document-properties", QStyle::SP_FileDialogInfoView, "New Configuration"},
    {0, nullptr, QStyle::SP_CustomBase, nullptr},
    {Command::FileOpen, "document-open", QStyle::SP_DialogOpenButton, "Open"},
    {Command::FileSave, "document-save", QStyle::SP_DialogSaveButton, "Save"},
    {Command::SaveAll, "document-save-all", QStyle::SP_DriveHDIcon, "Save All"},
    {0, nullptr, QStyle::SP_CustomBase, nullptr},
    {Command::CopyReport, "edit-copy", QStyle::SP_FileDialogContentsView, "Copy Real-Time Report"},
    {Command::EditPaste, "edit-paste", QStyle::SP_FileDialogContentsView, "Paste"},
    {0, nullptr, QStyle::SP_CustomBase, nullptr},
    {Command::ViewWorkspace, "view-list-tree", QStyle::SP_DirIcon, "Workspace"},
    {Command::ViewDeviceStatus, "utilities-terminal", QStyle::SP_FileDialogListView, "Device Status"},
    {0, nullptr, QStyle::SP_CustomBase, nullptr},
    {Command::CycleInputMonitors, "go-next", QStyle::SP_ArrowForward, "Cycle thru .qvi's"},
    {Command::CycleLogManagers, "go-last", QStyle::SP_MediaSkipForward, "Cycle thru .qvl's"},
};

constexpr char BarState[] = "Bar State"; // the docking bars' layout, in "Settings"
// How long the program's end waits for other programs reading its logs, all
// logs together.
constexpr std::chrono::milliseconds ReaderWaitAtEnd(2000);

QString ActiveLogText(int count)
{
    if (count == 0) return QStringLiteral("No logs are active");
    if (count == 1) return QStringLiteral("1 log is active");
    return QStringLiteral("%1 logs are active").arg(count);
}

// The text after the last '/' or '\\' when that lies beyond the start.
QString FileNameOf(const QString& path)
{
    // Both separators count, whichever comes last: "C:\set/a.qvh" gives "a.qvh". "/a.qvh" has its
    // separator at 0 and comes back whole, as does a name without one, where the position is -1.
    const qsizetype position = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return position > 0 ? path.mid(position + 1) : path;
}

// Null when no window is active or the active one is not a CBaseFrame; qobject_cast accepts a null
// pointer. The document commands take their enabled state from this.
CBaseDoc* ActiveDocument(QMdiArea* area)
{
    auto* frame = qobject_cast<CBaseFrame*>(area->activeSubWindow());
    return frame != nullptr ? frame->DocumentGet() : nullptr;
}

} // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent), _mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("MainFrame"));
    setCentralWidget(_mdiArea);
    // A window kept at its least where the area is smaller is scrolled to.
    _mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without this Qt delivers neither dragEnterEvent nor dropEvent to the frame.
    setAcceptDrops(true);
    // The order matters: menus and toolbar fetch their actions from _commands, so the commands
    // must exist first. The command rules already run here, before any bar is made, and have to
    // cope with that.
    _CommandsCreate();
    _MenusCreate();
    _ToolbarCreate();
    _PanesCreate();
    // Without a stored placement the frame opens at the size a desktop gives a
    // new main window, not at the few hundred pixels of its contents.
    resize(Ui::MainWindowSizeDefault());

    // The device-status bar: the status log's window, docked below, hidden.
    _deviceStatusBar = new QDockWidget(QString::fromLatin1(Profile::DeviceStatus), this);
    _deviceStatusBar->setObjectName(QStringLiteral("DeviceStatusBar"));
    _statusEdit = new CStatusLogView(_deviceStatusBar);
    _deviceStatusBar->setWidget(_statusEdit);
    addDockWidget(Qt::BottomDockWidgetArea, _deviceStatusBar);
    // Hidden to begin with; the stored layout, restored in WorkspaceBarCreate below, may show it
    // again.
    _deviceStatusBar->hide();
    // The commands follow what they show as it changes: the active window
    // and the bars (the workspace's bar as WorkspaceBarCreate makes it).
    _updateTimer.setSingleShot(true);
    connect(&_updateTimer, &QTimer::timeout, this, &CMainFrame::CommandsUpdate);
    connect(_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::CommandsUpdateRequest);
    // The device-status bar, shown or a window brought up, leaves the area
    // room for the active window; once the frame is laid out anew.
    const auto roomLeave = [this] {
        QMetaObject::invokeMethod(
            this, [this] { DockRoomLeave(*this, *_deviceStatusBar, *_mdiArea); }, Qt::QueuedConnection);
    };
    connect(_deviceStatusBar, &QDockWidget::visibilityChanged, this, roomLeave);
    connect(_mdiArea, &QMdiArea::subWindowActivated, this, roomLeave);
    // An empty bar holds the place until there is a workspace view. The call also restores the
    // stored layout, which reaches only bars that already exist, so it comes after the toolbar and
    // the device-status bar.
    WorkspaceBarCreate(nullptr);
    // Shows and hides of the bars reach eventFilter, which has the check marks refreshed. The
    // workspace bar got the filter in WorkspaceBarCreate already; Qt keeps a single one when it is
    // installed again.
    for (QWidget* bar : _BarsGet())
        bar->installEventFilter(this);

    const Profile::CProfile profile;
    const QString path = profile.TextGet(Profile::Settings, Profile::ConfigurationPath,
                                         QString::fromLatin1(Profile::ConfigurationPathDefault));
    // "conf/plant.qvc" has its slash at 4 and splits into "plant.qvc" and "conf/". Without a slash
    // the position is -1, so the name is the whole path and the folder is empty. The DDE file is
    // named in the same folder as the configuration.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString folder = path.left(slash + 1);
    // The document named in the profile is not in use before it has loaded.
    ConfigurationPaneSet(QString());
    GetDDEServer(name.toStdString(), (folder + QStringLiteral("DDEConfigFile.qvn")).toStdString());
}

CMainFrame::~CMainFrame()
{
    // The frame's members go before its children, which still signal and
    // hide as they go.
    disconnect(_mdiArea, nullptr, this, nullptr);
    // The null signal and slot cut each connection from this sender to the frame, the roomLeave
    // lambda included, because the frame is its context object.
    disconnect(_deviceStatusBar, nullptr, this, nullptr);
    for (QWidget* bar : _BarsGet())
        bar->removeEventFilter(this);
}

// Leaves out bars that are not made yet, so callers can use the result unchecked. statusBar()
// makes the status bar on its first call and does not return null.
std::vector<QWidget*> CMainFrame::_BarsGet() const
{
    std::vector<QWidget*> bars;
    for (QWidget* bar : {static_cast<QWidget*>(_toolbar), static_cast<QWidget*>(statusBar()),
                         static_cast<QWidget*>(_deviceStatusBar), static_cast<QWidget*>(_workspaceBar)})
        if (bar != nullptr) bars.push_back(bar);
    return bars;
}

// ---- Commands ---------------------------------------------------------------

void CMainFrame::_CommandsCreate()
{
    for (const CommandRow& row : CommandRows) {
        auto* action = new QAction(QString::fromLatin1(row.text), this);
        action->setData(row.id);
        QList<QKeySequence> keys;
        // "Ctrl+Z,Alt+Backspace" becomes two shortcuts. An empty column gives none, because the
        // empty part is skipped.
        for (const QString& key : QString::fromLatin1(row.keys).split(QLatin1Char(','), Qt::SkipEmptyParts))
            keys << QKeySequence(key);
        action->setShortcuts(keys);
        // Disabled until CommandConnect supplies a rule, so a command that nothing handles stays
        // grey.
        action->setEnabled(false);
        addAction(action); // shortcuts work without a menu
        _commands[row.id] = action;
    }
    // Wires a command that shows or hides a bar. The bar is fetched by a function at each use, not
    // stored as a pointer: the bars are made after the commands, and WorkspaceBarCreate deletes
    // the workspace's bar and makes another, which would leave a stored pointer dangling.
    const auto checkable = [this](int id, std::function<QWidget*()> bar) {
        CommandGet(id)->setCheckable(true);
        CommandConnect(
            id,
            [bar] {
                if (QWidget* widget = bar()) widget->setVisible(!widget->isVisible());
            },
            [bar](QAction& a) {
                a.setEnabled(true);
                // isVisible is also false while the frame itself is not on screen; the bars' show
                // events correct the mark later through eventFilter.
                a.setChecked(bar() != nullptr && bar()->isVisible());
            });
    };
    checkable(Command::ViewWorkspace, [this] { return static_cast<QWidget*>(_workspaceBar); });
    checkable(Command::ViewDeviceStatus, [this] { return static_cast<QWidget*>(_deviceStatusBar); });
    checkable(Command::ViewToolbar, [this] { return static_cast<QWidget*>(_toolbar); });
    checkable(Command::ViewStatusBar, [this] { return static_cast<QWidget*>(statusBar()); });

    const auto always = [](QAction& a) { a.setEnabled(true); };
    // Satisfied by any active subwindow, also one that is not a CBaseFrame. Commands that need a
    // document test ActiveDocument instead.
    const auto withChild = [this](QAction& a) { a.setEnabled(_mdiArea->activeSubWindow() != nullptr); };
    CommandConnect(
        Command::MinimizeAll, [this] { OnMinimizeAll(); }, withChild);
    // Enabled whichever window is active: over a window that has no report, OnCopyReport tells the
    // user what to select.
    CommandConnect(
        Command::CopyReport, [this] { OnCopyReport(); }, always);
    CommandConnect(
        Command::WindowCascade, [this] { SubWindowsCascade(*_mdiArea); }, withChild);
    CommandConnect(
        Command::WindowTile, [this] { SubWindowsTile(*_mdiArea); }, withChild);
    CommandConnect(
        Command::WindowArrange, [this] { _mdiArea->tileSubWindows(); }, withChild);
    CommandConnect(
        Command::NextPane, [this] { _mdiArea->activateNextSubWindow(); }, withChild);
    CommandConnect(
        Command::PrevPane, [this] { _mdiArea->activatePreviousSubWindow(); }, withChild);
    // Leaves through close(), so closeEvent asks the same questions as when the user closes the
    // window.
    CommandConnect(
        Command::AppExit, [this] { close(); }, always);
    CommandConnect(
        Command::Nothing, [] {}, always);
    CommandConnect(
        Command::ContextHelp, [] {}, always);
    CommandConnect(
        Command::FileClose,
        [this] {
            if (QMdiSubWindow* frame = _mdiArea->activeSubWindow()) frame->close();
        },
        [this](QAction& a) {
            CBaseDoc* document = ActiveDocument(_mdiArea);
            a.setEnabled(_mdiArea->activeSubWindow() != nullptr);
            // Without a document the label keeps its last wording; the command may still be
            // enabled, for a window of another kind.
            if (document == nullptr) return;
            IWorkspace* workspace = WorkspaceGet();
            // A document that belongs to the workspace is offered as "Hide", another as "Close".
            // The handler is the same for both and closes the subwindow.
            a.setText(workspace != nullptr && workspace->DocumentContains(document)
                          ? QStringLiteral("&Hide\tCtrl+F4")
                          : QStringLiteral("&Close\tCtrl+F4"));
        });
    CommandConnect(
        Command::FileSave,
        [this] {
            if (CBaseDoc* document = ActiveDocument(_mdiArea)) document->DoFileSave();
        },
        [this](QAction& a) { a.setEnabled(ActiveDocument(_mdiArea) != nullptr); });
    CommandConnect(
        Command::FileSaveAs,
        [this] {
            CBaseDoc* document = ActiveDocument(_mdiArea);
            if (document == nullptr) return;
            Ui::FileRequest request;
            request.caption = QStringLiteral("Save As");
            request.initial = document->PathNameGet();
            const QString path = Ui::Services().FileSave(request, this);
            // An empty path means no file was chosen. The document takes the new path only after
            // the save succeeded, so a failed one leaves it under its old name.
            if (!path.isEmpty() && document->OnSaveDocument(path)) document->PathNameSet(path);
        },
        [this](QAction& a) { a.setEnabled(ActiveDocument(_mdiArea) != nullptr); });
    CommandConnect(
        Command::AddToWorkspace,
        [this] {
            if (CBaseDoc* document = ActiveDocument(_mdiArea)) document->OnAddToWorkspace();
        },
        [this](QAction& a) {
            CBaseDoc* document = ActiveDocument(_mdiArea);
            a.setEnabled(document != nullptr && document->AddToWorkspaceEnabled());
        });
    CommandConnect(
        Command::NewDatabase,
        [] {
            CDocCreateDialog dialog(QStringLiteral(".qvd"));
            Ui::DialogRun(dialog);
        },
        always);
}

// Null for an id without a row in CommandRows. _MenusCreate and _ToolbarCreate use the result
// unchecked, so each id they name needs a row there.
QAction* CMainFrame::CommandGet(int id) const
{
    const auto found = _commands.find(id);
    return found == _commands.end() ? nullptr : found->second;
}

// Gives a command its handler and the rule that sets its state; an unknown id is ignored. Call it
// once per id: a second call replaces the rule, but its handler is added to the earlier one and
// both would run.
void CMainFrame::CommandConnect(int id, std::function<void()> handler, UpdateRule rule)
{
    QAction* action = CommandGet(id);
    if (action == nullptr) return;
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] {
        // Nothing a command throws may leave the event loop.
        try {
            handler();
        } catch (const std::exception& e) {
            Plintho::Debug::Output(std::string("Command failed: ") + e.what() + "\n");
        }
    });
    // A command without a rule of its own is simply enabled.
    _rules[id] = rule ? std::move(rule) : UpdateRule([](QAction& a) { a.setEnabled(true); });
    // Run at once, so the action's state is right before the first CommandsUpdate. A rule must
    // therefore work from the moment it is handed over.
    _rules[id](*action);
}

void CMainFrame::CommandsUpdate()
{
    // This run also serves a request still waiting, so its timer need not fire.
    _updateTimer.stop();
    // The lookup finds an action for each rule, because CommandConnect stores a rule only after it
    // has found the action.
    for (auto& [id, rule] : _rules)
        rule(*_commands[id]);
}

void CMainFrame::CommandsUpdateRequest()
{
    // A timer of zero length fires once the event loop is reached again. Several changes in a row,
    // such as one window losing and another gaining activation, thus cost a single update.
    if (!_updateTimer.isActive()) _updateTimer.start(0);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Only requested here, not run, so the rules read the bars' visibility after the change is
    // complete. The event itself goes on untouched.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) CommandsUpdateRequest();
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::ActiveLogCountSet(int count)
{
    // Kept besides the pane's text because _Close decides by it whether to ask about active logs.
    _activeLogs = count;
    PaneTextSet(Pane::ActiveLogs, ActiveLogText(count));
}

// The key is the title as written, ampersand included: "&File" is found, "File" is not. Submenus
// such as "&New" are not registered and give null.
QMenu* CMainFrame::MenuGet(const QString& title) const
{
    const auto found = _menus.find(title);
    return found == _menus.end() ? nullptr : found->second;
}

void CMainFrame::_MenusCreate()
{
    const auto menu = [this](const QString& title) {
        QMenu* created = menuBar()->addMenu(title);
        // Updated directly rather than through the timer, so that the menu opens with current
        // states and labels.
        connect(created, &QMenu::aboutToShow, this, &CMainFrame::CommandsUpdate);
        _menus[title] = created;
        return created;
    };
    QMenu* file = menu(QStringLiteral("&File"));
    QMenu* fileNew = file->addMenu(QStringLiteral("&New"));
    // The submenu is not made by the helper above, so it needs its own connection.
    connect(fileNew, &QMenu::aboutToShow, this, &CMainFrame::CommandsUpdate);
    fileNew->addActions(
        {CommandGet(Command::NewWorkspace), CommandGet(Command::NewInputMonitor), CommandGet(Command::NewLogManager)});
    fileNew->addSeparator();
    fileNew->addAction(CommandGet(Command::NewConfiguration));
    for (int id : {Command::FileOpen, Command::FileClose, Command::FileSave, Command::FileSaveAs, Command::SaveAll})
        file->addAction(CommandGet(id));
    file->addSeparator();
    for (int id : {Command::AddToWorkspace, Command::SaveWorkspace, Command::CloseWorkspace})
        file->addAction(CommandGet(id));
    file->addSeparator();
    for (int id : {Command::FilePrint, Command::FilePrintPreview, Command::FilePageSetup})
        file->addAction(CommandGet(id));
    file->addSeparator();
    QMenu* recent = file->addMenu(QStringLiteral("Recent File"));
    // Built anew each time the submenu opens, so it follows the application's list without being
    // told of changes. clear() deletes the former entries, since the menu owns them.
    connect(recent, &QMenu::aboutToShow, this, [recent] {
        recent->clear();
        CApplication* application = CApplication::Instance();
        if (application == nullptr) return;
        int number = 0;
        for (const QString& path : application->RecentFilesGet().FilesGet()) {
            // The path is filled in last, so a "%1" inside a file name is not taken for a
            // placeholder. The first entry reads "&1 " followed by its path.
            QAction* entry = recent->addAction(QStringLiteral("&%1 %2").arg(++number).arg(path));
            connect(entry, &QAction::triggered, application,
                    [application, path] { application->OpenDocumentFile(path); });
        }
    });
    file->addSeparator();
    file->addAction(CommandGet(Command::AppExit));

    QMenu* edit = menu(QStringLiteral("&Edit"));
    // The configuration editor's commands: shown while its frame is active.
    for (int id : {Command::NewHardware, Command::NewInput, Command::NewOutput}) {
        CommandGet(id)->setVisible(false);
        edit->addAction(CommandGet(id));
    }
    for (int id : {Command::EditUndo, Command::EditCut, Command::EditCopy, Command::EditPaste})
        edit->addAction(CommandGet(id));
    QMenu* view = menu(QStringLiteral("&View"));
    for (int id : {Command::ViewToolbar, Command::ViewStatusBar, Command::ViewWorkspace, Command::ViewDeviceStatus})
        view->addAction(CommandGet(id));
    QMenu* tools = menu(QStringLiteral("&Tools"));
    for (int id : {Command::AlarmSettings, Command::CalibrationWizard, Command::DifferentialReferences})
        tools->addAction(CommandGet(id));
    tools->addSeparator();
    tools->addAction(CommandGet(Command::Options));
    QMenu* windows = menu(QStringLiteral("&Windows"));
    for (int id : {Command::WindowCascade, Command::WindowTile, Command::MinimizeAll, Command::WindowArrange,
                   Command::CycleInputMonitors, Command::CycleLogManagers})
        windows->addAction(CommandGet(id));
    QMenu* help = menu(QStringLiteral("&Help"));
    help->addActions({CommandGet(Command::About), CommandGet(Command::Help)});
}

void CMainFrame::_ToolbarCreate()
{
    _toolbar = addToolBar(QStringLiteral("Toolbar"));
    // saveState and restoreState recognise bars by their object names. Renaming this one,
    // "DeviceStatusBar" or "WorkspaceBar" would lose the place stored for it in the profile.
    _toolbar->setObjectName(QStringLiteral("Toolbar"));
    _toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const ToolbarButton& button : ToolbarRow) {
        if (button.id == 0) {
            _toolbar->addSeparator();
            continue;
        }
        QAction* action = CommandGet(button.id);
        Ui::ToolbarActionSet(*action, button.icon, button.fallback, QString::fromLatin1(button.text));
        _toolbar->addAction(action);
    }
    for (int id : {Command::EditPaste, Command::NewConfiguration})
        if (QWidget* button = _toolbar->widgetForAction(CommandGet(id))) button->hide();
    // The hidden buttons' actions stay reachable from the menus only.
    for (int id : {Command::EditPaste, Command::NewConfiguration})
        _toolbar->removeAction(CommandGet(id));
}

// ---- Panes ------------------------------------------------------------------

void CMainFrame::_PanesCreate()
{
    for (const PaneRow& row : PaneRows) {
        auto* label = new QLabel(QString::fromLatin1(row.text), statusBar());
        label->setObjectName(QStringLiteral("Pane%1").arg(row.id));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // The message pane takes all the spare width at the left. The others are permanent
        // widgets, placed at the right in table order, which the status bar's temporary messages
        // do not cover.
        if (row.id == Pane::Message)
            statusBar()->addWidget(label, 1);
        else
            statusBar()->addPermanentWidget(label);
        _panes[row.id].label = label;
        // The default texts are sized like every later one, or the status bar
        // squeezes them into cut-off words.
        PaneTextSet(row.id, label->text());
    }
}

// Sets a pane's text and puts it back to plain drawing. A coloured pane therefore needs
// PaneOwnerDraw after each new text, not before it; an unknown id is ignored.
void CMainFrame::PaneTextSet(int id, const QString& text)
{
    const auto found = _panes.find(id);
    if (found == _panes.end()) return;
    PaneState& pane = found->second;
    pane.ownerDrawn = false;
    pane.label->setStyleSheet(QString());
    // The pane is fixed to its text plus 8 pixels: a text 60 pixels wide gives a pane of 68. The
    // message pane is left out, as it has to stretch.
    if (id != Pane::Message) pane.label->setFixedWidth(QFontMetrics(pane.label->font()).horizontalAdvance(text) + 8);
    pane.label->setText(text);
}

void CMainFrame::PaneOwnerDraw(int id)
{
    const auto found = _panes.find(id);
    if (found == _panes.end()) return;
    // Set before the colour is asked for: PaneColourGet returns an invalid colour for a pane that
    // is not marked.
    found->second.ownerDrawn = true;
    const QColor colour = PaneColourGet(id);
    found->second.label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
}

QString CMainFrame::PaneTextGet(int id) const
{
    const auto found = _panes.find(id);
    return found == _panes.end() ? QString() : found->second.label->text();
}

QColor CMainFrame::PaneColourGet(int id) const
{
    const auto found = _panes.find(id);
    // An invalid colour tells the caller that the pane is unknown or drawn plainly, in the
    // palette's own colour.
    if (found == _panes.end() || !found->second.ownerDrawn) return QColor();
    if (id == Pane::Calibration || id == Pane::HardwareSettings) return QColor(0, 0, 255);
    if (id == Pane::Simulation) return QColor(255, 0, 0);
    return QColor(255, 255, 255);
}

// ---- Messages ---------------------------------------------------------------

void CMainFrame::HostMessage(const HAL::Host::Message& report)
{
    using namespace HAL::Host;
    // All that follows reads the message Report returns, not the report passed in. A kind not
    // named in the chain below changes nothing here.
    const Message message = _devicePanes.Report(report, CDevicePanes::Clock::now());
    // May be null, so each use below tests it; the panes are updated either way.
    IDdeFeed* dde = GetDDEServer();
    if (const auto* simulation = std::get_if<SimulationStateMessage>(&message)) {
        if (simulation->simulation) {
            PaneTextSet(Pane::Simulation, QStringLiteral("Simulation Mode"));
            PaneOwnerDraw(Pane::Simulation);
        } else if (!simulation->standIn.empty()) {
            // Signed on, but to a stand-in library: no hardware either.
            PaneTextSet(Pane::Simulation, QStringLiteral("Stand-in Mode"));
            PaneOwnerDraw(Pane::Simulation);
            _StandInAnnounce(simulation->standIn);
        } else {
            // No PaneOwnerDraw here: setting the text has already removed the red of the other two
            // modes.
            PaneTextSet(Pane::Simulation, QStringLiteral("Normal Mode"));
        }
    } else if (const auto* file = std::get_if<SettingsFileMessage>(&message)) {
        if (file->path.empty()) {
            PaneTextSet(Pane::HardwareSettings, QStringLiteral("No .qvh loaded"));
        } else {
            // Pane and workspace get the bare name: "/cfg/oven.qvh" becomes "oven.qvh". With an
            // empty path only the pane changes, and the workspace is not told.
            const QString name = FileNameOf(QString::fromStdString(file->path));
            PaneTextSet(Pane::HardwareSettings, name);
            PaneOwnerDraw(Pane::HardwareSettings);
            if (IWorkspace* workspace = WorkspaceGet()) workspace->HardwareSettingsNameSet(name);
        }
    } else if (const auto* interval = std::get_if<ScanIntervalMessage>(&message)) {
        if (dde != nullptr) dde->ScanIntervalSet(interval->seconds);
        PaneTextSet(Pane::ScanInterval,
                    QString::fromStdString(Orvik::Text::FixedText(interval->seconds, 3)) + QStringLiteral(" seconds"));
    } else if (const auto* connection = std::get_if<ConnectionMessage>(&message)) {
        // Stays as it is for a connection kind other than the three tested below.
        QString text = QStringLiteral("No connection");
        if (connection->kind == Com)
            text = QStringLiteral("COM %1").arg(connection->number);
        else if (connection->kind == Usb)
            text = QStringLiteral("USB %1").arg(connection->number);
        else if (connection->kind == Network)
            text = QStringLiteral("IP ") + QString::fromStdString(connection->address);
        PaneTextSet(Pane::Connection, text);
    } else if (const auto* start = std::get_if<ScanStartMessage>(&message)) {
        if (dde != nullptr) dde->ScanStartTimeSet(start->time);
    } else if (std::holds_alternative<CloseRequestMessage>(message)) {
        // Handled like a close by the user, questions included; EndUnasked is the way that does
        // not ask.
        close();
    }
}

void CMainFrame::_StandInAnnounce(const std::string& library)
{
    // Said here, once per library and log, rather than by the device: a
    // device may sign on before the log listens to it.
    CDeviceStatusDialog* log = CDeviceAccess::StatusLog();
    // Left without noting the library, so that a later message can still announce it once there is
    // a log.
    if (log == nullptr) return;
    if (log != _standInLog) {
        _standInLog = log;
        // Another log has none of the earlier lines, so the libraries are announced to it afresh.
        _standInsAnnounced.clear();
    }
    // insert reports true only for a library not yet in the set: two messages about the same one
    // write a single line.
    if (_standInsAnnounced.insert(library).second) log->Log(HAL::StandInStatusText(library));
}

// Hands one program message to whichever outputs exist. Units and names go to the DDE feed only,
// values to both the feed and the TCP server. An exception is written to the debug output and the
// message is dropped, as this also runs as a queued call straight from the event loop.
void CMainFrame::ProgramMessageHandle(const ProgramMessage& message)
{
    IDdeFeed* dde = GetDDEServer();
    // With nobody to hand it to, the message is dropped before the input is read.
    if (dde == nullptr && _tcpServer == nullptr) return;
    try {
        if (const auto* unit = std::get_if<UnitMessage>(&message)) {
            if (dde != nullptr) dde->TemperatureUnitsSet(unit->units);
        } else if (const auto* alias = std::get_if<AliasMessage>(&message)) {
            if (dde != nullptr) dde->ProbeNameSet(alias->id, alias->alias);
        } else if (const auto* value = std::get_if<ValueMessage>(&message)) {
            if (!value->input) return;
            const IO::AIO& input = *value->input;
            // The value, its time and its units from one read: the engine may
            // convert again meanwhile.
            const Unit::Type units = input.DefUnitsGet();
            const IO::Reading reading = input.Get(units);
            const std::uint16_t id = input.tessel::Property::id<IO::AIO, unsigned short>::get();
            // The reading's first part is the value and its second the time; the feed takes the
            // time before the value.
            if (dde != nullptr) dde->ProbeValueSet(id, reading.second, reading.first);
            if (_tcpServer != nullptr) {
                // Clients learn an input from the welcome once it has a value.
                const std::string alias = input.tessel::Property::alias<IO::AIO>::get();
                // The id is inserted only the first time, so each input is added once per server
                // and before its first value is published.
                if (_tcpProbes.insert(id).second) _tcpServer->AddProbe(id, alias);
                _tcpServer->Publish(id, alias, reading.first, UnitName(units, false));
            }
        }
    } catch (const std::exception& e) {
        Plintho::Debug::Output(std::string("CMainFrame: message not handed over: ") + e.what() + "\n");
    }
}

// Sets where values are published; null ends publishing. The frame only keeps the pointer and does
// not delete the server, so pass null before the server goes away.
void CMainFrame::TcpServerSet(TCPDataServer* server)
{
    _tcpServer = server;
    // A new server has not been told of any input, so each one is added again with its next value.
    _tcpProbes.clear();
}

// Queues the message for the frame's own thread and returns before it is handled, so other threads
// can call it. The lambda holds its own copy, and Qt drops the call if the frame is destroyed
// first.
void CMainFrame::ProgramMessagePost(const ProgramMessage& message)
{
    QMetaObject::invokeMethod(
        this, [this, message] { ProgramMessageHandle(message); }, Qt::QueuedConnection);
}

// ---- Bars and panes for the rest of the program ---------------------------------

void CMainFrame::_BarStateSave()
{
    // The layout is binary data and the profile holds text, hence base64.
    Profile::CProfile().TextSet(Profile::Settings, BarState, QString::fromLatin1(saveState().toBase64()));
}

void CMainFrame::_BarStateRestore()
{
    const QString state = Profile::CProfile().TextGet(Profile::Settings, BarState);
    // Nothing is stored before the first save; the bars then stay where the code put them.
    if (!state.isEmpty()) restoreState(QByteArray::fromBase64(state.toLatin1()));
}

// Makes the workspace's bar around a view, or around an empty widget when view is null, and
// replaces a former bar. The bar takes ownership of the view and deletes it when it is itself
// replaced, so a caller must not keep using a view after the next call.
void CMainFrame::WorkspaceBarCreate(QWidget* view)
{
    if (_workspaceBar != nullptr) {
        // Saved while the old bar is still there: the new one has the same object name and takes
        // over its place and visibility from the restore below.
        _BarStateSave();
        removeDockWidget(_workspaceBar);
        delete _workspaceBar;
        _workspaceBar = nullptr;
    }
    _workspaceBar = new QDockWidget(QString::fromLatin1(Profile::Workspace), this);
    _workspaceBar->setObjectName(QStringLiteral("WorkspaceBar"));
    _workspaceBar->setWidget(view != nullptr ? view : new QWidget(_workspaceBar));
    _workspaceBar->resize(200, 200);
    addDockWidget(Qt::LeftDockWidgetArea, _workspaceBar);
    // Hidden first, so that it appears only if the stored layout says so.
    _workspaceBar->hide();
    _workspaceBar->installEventFilter(this);
    // Comes after addDockWidget, because restoreState arranges only the bars the frame already
    // has.
    _BarStateRestore();
    _workspaceShown = view != nullptr;
    CommandsUpdateRequest();
}

void CMainFrame::WorkspacePaneSet(const QString& text)
{
    PaneTextSet(Pane::Workspace, text);
}

// Shows the file name alone: "/cfg/plant.qvc" gives "plant.qvc". Without a slash the position is
// -1 and the text starts at 0, so it is shown whole.
void CMainFrame::ConfigurationPaneSet(const QString& path)
{
    PaneTextSet(Pane::Configuration,
                path.isEmpty() ? QStringLiteral("No .qvc loaded") : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

// Records the calibration file in use and shows it in the pane and the workspace. No file can be
// given as an empty path or as the pane's own text "No .cal loaded"; _calibrationFile is empty in
// both cases. The member keeps the full path, while pane and workspace get only the name.
void CMainFrame::CalibrationFileSet(const QString& path)
{
    const QString none = QStringLiteral("No .cal loaded");
    _calibrationFile = path == none ? QString() : path;
    const QString name = _calibrationFile.isEmpty() ? none : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    PaneTextSet(Pane::Calibration, name);
    // After PaneTextSet, which clears the colour. The text for no file stays plain.
    if (!_calibrationFile.isEmpty()) PaneOwnerDraw(Pane::Calibration);
    if (IWorkspace* workspace = WorkspaceGet()) workspace->CalibrationNameSet(name);
}

void CMainFrame::CalibrationPaneReset()
{
    CalibrationFileSet(QStringLiteral("No .cal loaded"));
}

void CMainFrame::CalibrationUnsavedSet()
{
    // No file stands for what is applied: the workspace must not name one.
    CalibrationPaneReset();
    // Set after the reset, which would overwrite it. Only the pane gets this text; the workspace
    // has just been given "No .cal loaded".
    PaneTextSet(Pane::Calibration, QStringLiteral("Unsaved calibration"));
}

// Puts the identity calibration on each point the engine enumerates. With resetPane false the pane
// and the recorded file stay as they are, for a caller that sets them itself.
void CMainFrame::CalibrationsClear(bool resetPane)
{
    if (resetPane) CalibrationPaneReset();
    CDeviceAccess access;
    std::vector<xstl::handle<IO::AIO>> points;
    CDeviceAccess::EngineGet()->NodeEnumerate(points);
    IO::CCalibration identity;
    // One segment with the coefficients 0 and 1, offset and slope: a value of 25 gives 0 + 1 * 25
    // = 25, so the point's readings pass unchanged.
    identity.segments.push_back({0.0, {0.0, 1.0}});
    for (const auto& point : points)
        point->UserCalibrationSet(identity);
}

// ---- Commands of the frame ----------------------------------------------------

void CMainFrame::OnMinimizeAll()
{
    // Minimising need not move the activation, so every frame is minimised
    // rather than following the active one.
    for (QMdiSubWindow* frame : _mdiArea->subWindowList())
        if (frame->isVisible()) frame->showMinimized();
}

void CMainFrame::OnCopyReport()
{
    QMdiSubWindow* active = _mdiArea->activeSubWindow();
    if (active == nullptr) return;
    auto* frame = qobject_cast<CBaseFrame*>(active);
    // Asks the document for the interface, not for a certain type, so any document that implements
    // IReportSource can be copied. A window of another kind or without a document yields null and
    // leads to the message below.
    if (auto* source = frame != nullptr ? dynamic_cast<IReportSource*>(frame->DocumentGet()) : nullptr) {
        source->ReportCopy();
        return;
    }
    Ui::MessageBox(QStringLiteral("Select an Input Monitor window (*.qvi) to copy data from"));
}

// ---- Closing ----------------------------------------------------------------------

void CMainFrame::EndUnasked(const QString& cause)
{
    // A window that has already agreed to close is not taken through it again.
    if (_closed) return;
    // Flag and cause are set before close(), which runs closeEvent, and so _Close, before it
    // returns.
    _unasked = true;
    _endCause = cause;
    close();
}

// Does all the work of ending and tells whether the window may close. When asked for by the user,
// it can be refused at the question about active logs, for want of a workspace to stop them, or by
// SaveAllModified. An unasked end skips the question and leaves the logs marked as running.
bool CMainFrame::_Close()
{
    const bool logsActive = _activeLogs > 0;
    if (logsActive && !_unasked) {
        IWorkspace* workspace = WorkspaceGet();
        const QString question =
            _activeLogs == 1
                ? QStringLiteral("1 log is active.  Do you want to deactivate it and leave the program?")
                : QStringLiteral("%1 logs are active.  Do you want to deactivate them and leave the program? ")
                      .arg(_activeLogs);
        if (Ui::MessageBox(question, Ui::Buttons::YesNo) != Ui::Button::Yes) return false;
        // Active logs are stopped through the workspace; without one the user has to stop them
        // first, and the program stays open.
        if (workspace == nullptr) {
            Ui::MessageBox(QStringLiteral("Workspace Error: Cannot Shutdown logs.\nPlease deactiveate them manually"));
            return false;
        }
    }
    // From here the program ends unless a document refuses (an end nobody
    // chose ends anyway): the logs it stops or closes wait for other
    // programs reading them a little, and a log they keep unfinished is
    // named while the program can still say so.
    const Database::CQuorvaneDb::CProgramEnd end(ReaderWaitAtEnd);
    // Made only for an end nobody chose; it then lasts until this function returns, so it covers
    // the closing of the documents and the messages after it.
    std::optional<CProgramEndUnderWay> underWay;
    if (_unasked) underWay.emplace(_endCause);
    // Asked, the user chose to stop the logs; unasked, they stay marked
    // running and are closed with their documents, so the next start resumes
    // them, as after a power cut.
    if (logsActive && !_unasked)
        if (IWorkspace* workspace = WorkspaceGet()) workspace->LogsDeactivate();
    Plintho::Debug::Output("CMainFrame::OnClose\n");
    // The workspace closes with the other documents, once all agreed: a
    // refused close leaves it open and "Last Workspace" as it was.
    IWorkspace* workspace = WorkspaceGet();
    // Copied now, because the workspace may be gone once the documents have closed. Without a
    // workspace the text is empty, and storing it below clears the entry.
    const QString last = workspace != nullptr ? workspace->DocumentGet().PathNameGet() : QString();
    // Saved before the documents close, while the bars are still as the user left them.
    _BarStateSave();
    CApplication* application = CApplication::Instance();
    // Only SaveAllModified can turn this to false. DocumentsEnd gives no answer to heed, and
    // without an application just the workspace's document is closed.
    bool closing = true;
    if (application != nullptr && _unasked)
        application->DocumentsEnd();
    else if (application != nullptr)
        closing = application->SaveAllModified();
    else if (workspace != nullptr)
        workspace->DocumentGet().OnCloseDocument();
    // The second case is a refused close in which the workspace had already gone: it is still
    // stored as the last one. The old pointer is only compared with null here, not followed, since
    // its object may be deleted.
    if (closing || (workspace != nullptr && WorkspaceGet() == nullptr))
        Profile::CProfile().TextSet(Profile::Settings, Profile::LastWorkspace, last);
    // Only when the program really ends: after a refusal it goes on running, and there is no end
    // to report on.
    if (closing) {
        QStringList texts;
        for (const std::string& path : end.UnfinishedGet()) {
            const std::string text = Database::CQuorvaneDb::UnfinishedText(path, false);
            // Each text goes into the end notes one by one; the user sees them together in one
            // box, with a blank line between them.
            EndNoteAdd(text);
            texts << QString::fromStdString(text);
        }
        if (!texts.isEmpty()) Ui::MessageBox(texts.join(QStringLiteral("\n\n")));
    }
    return closing;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // False from the start, so an exception in _Close counts as a refusal: the window stays open
    // and the cause goes to the debug output.
    bool closing = false;
    try {
        closing = _Close();
    } catch (const std::exception& e) {
        Plintho::Debug::Output(std::string("CMainFrame: close failed: ") + e.what() + "\n");
    }
    // Read by EndUnasked, which then does not start a second close.
    _closed = closing;
    if (closing)
        event->accept();
    else
        event->ignore();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Anything with URLs is accepted at this stage; dropEvent sorts out what can be opened.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    CApplication* application = CApplication::Instance();
    if (application == nullptr) return;
    // Several dropped files are opened one after the other. URLs that do not name a local file,
    // such as web links, are passed over.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) application->OpenDocumentFile(url.toLocalFile());
}

} // namespace Orvik::Quorvane
