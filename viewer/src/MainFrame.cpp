/*
 * Builds the main window, with the list and the chart side by side in a splitter, and keeps the
 * pane sizes in the profile from one run to the next. Both panes work on the same document.
 * Signals from the list drive the title, the point count, the marks and the recent files menu,
 * while a colour change in the chart makes the list refill. Opening is handed to the list view;
 * export runs here on a file chosen for it and leaves the document alone.
 */
#include "Viewer/MainFrame.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <QTableWidget>

#include "Chart/ChartWidget.h"
#include "Export/Export.h"
#include "LogDb/DebugHook.h"
#include "Export/ExportDialog.h"
#include "Export/SaveFileExport.h"
#include "Profile/Profile.h"
#include "Ui/Help.h"
#include "Ui/Program.h"
#include "Ui/UiServices.h"
#include "Ui/WindowOnScreen.h"
#include "Viewer/ChartView.h"
#include "Viewer/DbFilterDlg.h"
#include "Viewer/ExportPlan.h"
#include "Viewer/IOView.h"
#include "Viewer/LogReader.h"
#include "Viewer/ViewerDoc.h"

namespace Orvik::Quorvane::Viewer {

namespace {

constexpr int PointsPaneWidth = 70;
constexpr int ListWidthDefault = 168;
// Reaches the window's size only as a height, when both widths are in the profile but a height is
// not; without both widths the default window size is used.
constexpr int PaneDefault = 100;

// Empty keys give no shortcut and a null prompt gives no status tip. The menu owns the new action.
QAction* Item(QMenu* menu, const char* text, const QKeySequence& keys, const char* prompt)
{
    QAction* action = menu->addAction(QString::fromUtf8(text));
    if (!keys.isEmpty()) action->setShortcut(keys);
    if (prompt) action->setStatusTip(QString::fromUtf8(prompt));
    return action;
}

} // namespace

CMainFrame::CMainFrame(CQVViewerDoc& document, QWidget* parent) : QMainWindow(parent), _document(document)
{
    setWindowTitle(QString::fromLatin1(Profile::Viewer));
    const Profile::CProfile profile(QString::fromLatin1(Profile::Viewer));
    const int listWidth = profile.IntegerGet(Profile::IOViewPosition, Profile::Width, ListWidthDefault);
    const int listHeight = profile.IntegerGet(Profile::IOViewPosition, Profile::Height, PaneDefault);
    const int chartWidth = profile.IntegerGet(Profile::ChartViewPosition, Profile::Width, PaneDefault);
    const int chartHeight = profile.IntegerGet(Profile::ChartViewPosition, Profile::Height, PaneDefault);

    _splitter = new QSplitter(Qt::Horizontal, this);
    _io = new CIOView(document, _splitter);
    _chart = new CChartView(document, _splitter);
    // The list is built before the chart, so it gets the chart afterwards. Until then its clicks
    // do nothing.
    _io->ChartViewSet(_chart);
    _splitter->addWidget(_io);
    _splitter->addWidget(_chart);
    _splitter->setChildrenCollapsible(false);
    // Room gained when the window grows goes to the chart; the list keeps its width.
    _splitter->setStretchFactor(1, 1);
    setCentralWidget(_splitter);
    Database::DebugWrite("Chart (" + std::to_string(chartWidth) + ", " + std::to_string(chartHeight) + "), Report (" +
                         std::to_string(listWidth) + ", " + std::to_string(listHeight) + ")\n");

    // What the log says of itself: its sign, the note in the sign's tool tip.
    const auto marks = _document.Data().MarksGet();
    // Labels and marks are paired by index. The signs are set once here, while the notes are read
    // again for each opened log.
    for (std::size_t mark = 0; mark < _marks.size(); ++mark) {
        _marks[mark] = new QLabel(QString::fromLatin1(marks[mark].sign), this);
        _marks[mark]->setStyleSheet(QStringLiteral("color: #ff0000;"));
        _marks[mark]->hide();
        statusBar()->addPermanentWidget(_marks[mark]);
    }
    _points = new QLabel(this);
    _points->setMinimumWidth(PointsPaneWidth);
    statusBar()->addPermanentWidget(_points);
    statusBar()->showMessage(QStringLiteral("For Help, press F1"));
    connect(_io, &CIOView::StatusText, _points, &QLabel::setText);
    // Emitted after the document has taken the new data, so MarksGet here already speaks for the
    // new log. A mark with an empty note is hidden again, which clears what an earlier log had
    // shown.
    connect(_io, &CIOView::TitleChanged, this, [this](const QString& title) {
        setWindowTitle(title + QStringLiteral(" - ") + QString::fromLatin1(Profile::Viewer));
        const auto marks = _document.Data().MarksGet();
        for (std::size_t mark = 0; mark < _marks.size(); ++mark) {
            _marks[mark]->setToolTip(QString::fromStdString(marks[mark].note));
            _marks[mark]->setVisible(!marks[mark].note.empty());
        }
    });
    // True is passed for keepMarks, since only the colours have changed and not the log.
    connect(_chart, &CChartView::ColoursChanged, this, [this] { _io->FillList(true); });

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    connect(Item(file, "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O), "Open an existing Quorvane database (.qvd)"),
            &QAction::triggered, this, [this] { _io->OpenDatabase(QString()); });
    _export = Item(file, "Export", {}, "Export from Quorvane .qvd file");
    connect(_export, &QAction::triggered, this, &CMainFrame::OnExport);
    _recent = file->addMenu(QStringLiteral("Recent File"));
    connect(_io, &CIOView::RecentChanged, this, &CMainFrame::_RecentShow);
    file->addSeparator();
    // Goes through close, so that closeEvent stores the sizes on this way out too.
    connect(Item(file, "E&xit", {}, nullptr), &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    for (const char* text : {"&Undo", "Cu&t", "&Copy", "&Paste"})
        edit->addAction(QString::fromLatin1(text));
    edit->setEnabled(false);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* bar = Item(view, "&Status Bar", {}, "Show or hide the status bar");
    bar->setCheckable(true);
    bar->setChecked(true);
    connect(bar, &QAction::toggled, statusBar(), &QStatusBar::setVisible);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(Item(help, "&Help Topics", QKeySequence(Qt::Key_F1), "List Help topics"), &QAction::triggered, this,
            &CMainFrame::OnHelp);
    connect(Item(help, "&About QVViewer...", {}, nullptr), &QAction::triggered, this, &CMainFrame::OnAbout);

    auto* next = new QAction(this);
    next->setShortcut(QKeySequence(Qt::Key_F6));
    connect(next, &QAction::triggered, this, [this] { PaneNext(true); });
    auto* previous = new QAction(this);
    previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    connect(previous, &QAction::triggered, this, [this] { PaneNext(false); });
    // These two actions are in no menu; adding them to the window is what makes their shortcuts
    // work.
    addActions({next, previous});
    // RecentChanged comes only when a path is added, so the menu needs this first fill from the
    // profile.
    _RecentShow();

    // As large as the user left it: the panes as the profile keeps them, the
    // menu and status bars around them. At first the size a desktop gives a
    // new main window, the list at its default width beside the chart.
    layout()->activate();
    // What the window needs beyond the splitter. This is right only after the layout has been
    // activated, as the sizes are not settled before.
    const QSize bars = size() - _splitter->size();
    const int handle = _splitter->handleWidth();
    // Both widths are required, because the window's width is their sum.
    const bool kept = profile.Contains(Profile::IOViewPosition, Profile::Width) &&
                      profile.Contains(Profile::ChartViewPosition, Profile::Width);
    // A list of 200 by 500 and a chart of 600 by 480, with a handle of 5 and bars of 0 by 45, give
    // a window of 805 by 545.
    const QSize window = kept ? QSize(listWidth + handle + chartWidth, std::max(listHeight, chartHeight)) + bars
                              : Ui::MainWindowSizeDefault();
    Ui::WindowPlaceSet(*this, Ui::WindowPlaceCentred(window));
    // The splitter has to take on the new window size before its width is read below.
    layout()->activate();
    // The list gets its exact width and the chart the rest, so the chart absorbs the difference if
    // the window is not as wide as the kept panes.
    _splitter->setSizes({listWidth, _splitter->width() - handle - listWidth});
}

// Rebuilds the menu from the profile each time; clear also deletes the old actions, which the menu
// owns. With no files the menu is disabled.
void CMainFrame::_RecentShow()
{
    _recent->clear();
    const QStringList files = RecentFilesGet();
    for (int i = 0; i < files.size(); ++i) {
        QAction* action = _recent->addAction(QString::number(i + 1) + QStringLiteral(" ") + files[i]);
        action->setStatusTip(QStringLiteral("Open this document"));
        // Captured by value, since the list of files is gone by the time the action is triggered.
        const QString path = files[i];
        connect(action, &QAction::triggered, this, [this, path] { _io->OpenDatabase(path); });
    }
    _recent->setEnabled(!files.isEmpty());
}

void CMainFrame::PaneNext(bool forward)
{
    QWidget* panes[] = {_io->List(), _chart->Widget()};
    // isAncestorOf does not count the widget itself, hence the second test. Focus outside the
    // list, or no focus at all, leads to the list.
    const bool inList = _io->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == _io;
    // Two panes: either direction goes to the other one.
    (void)forward;
    (inList ? panes[1] : panes[0])->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnHelp()
{
    Ui::HelpShow(QString::fromLatin1(ViewerHelpPage));
}

void CMainFrame::OnAbout()
{
    QDialog about(this);
    about.setWindowTitle(QStringLiteral("About QVViewer"));
    auto* layout = new QVBoxLayout(&about);
    layout->addWidget(new QLabel(QStringLiteral("Quorvane Viewer Version"), &about));
    // A read-only line edit instead of a label lets the user select and copy the version.
    auto* version = new QLineEdit(QString::fromLatin1(ViewerSettingsVersion), &about);
    version->setReadOnly(true);
    layout->addWidget(version);
    layout->addWidget(new QLabel(Ui::ProductLineGet(), &about));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(buttons);
    Ui::DialogRun(about);
}

// Makes the same checks as CIOView::OpenDatabase before any work starts. Each refusal or cancel
// returns before the export target exists.
void CMainFrame::OnExport()
{
    const QString chosen = Ui::Services().FileOpen(LogFileRequest(), this);
    if (chosen.isEmpty()) return;
    if (CannotOpenShown(chosen)) return;
    const std::filesystem::path source = chosen.toStdString();
    if (const std::optional<std::string> message = DatabaseCheck(source)) {
        Ui::MessageBox(QString::fromStdString(*message));
        return;
    }
    // An exception from the planning, the dialog or the export ends as a message box here; it must
    // not pass through Qt's signal delivery, which does not support that.
    try {
        ExportPlan plan = ExportPlanMake(source);
        Database::CExportDialog dialog(plan.options, plan.entries, plan.logName, plan.note, this);
        if (Ui::DialogRun(dialog) != QDialog::Accepted) return;
        Database::CSaveFileExport target;
        Database::Export(plan.options, source, target);
    } catch (const std::exception& error) {
        Ui::MessageBox(QString::fromStdString(error.what()));
    }
}

// Writes the keys that the constructor reads. The splitter handle is not part of the widths, as
// the constructor adds it again.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    Profile::CProfile profile(QString::fromLatin1(Profile::Viewer));
    const QList<int> sizes = _splitter->sizes();
    // The document's width stands in only if the splitter has no entry at this index.
    profile.IntegerSet(Profile::IOViewPosition, Profile::Width, sizes.value(0, _document.listWidth));
    profile.IntegerSet(Profile::IOViewPosition, Profile::Height, _io->height());
    profile.IntegerSet(Profile::ChartViewPosition, Profile::Width, sizes.value(1, _document.chartWidth));
    profile.IntegerSet(Profile::ChartViewPosition, Profile::Height, _chart->height());
    ListLayoutSave(*_io->List());
    event->accept();
}

} // namespace Orvik::Quorvane::Viewer
