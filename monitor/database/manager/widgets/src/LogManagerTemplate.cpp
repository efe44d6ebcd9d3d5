// The log manager's place in the program: its document template (156), the
// New Log Manager command and the log commands of the Edit and Tools menus,
// shown while a log list is the active window.
#include <QAction>
#include <QMdiArea>
#include <QMenu>

#include "LogManager/LogDoc.h"
#include "LogManager/LogView.h"
#include "Plintho/Debug.h"
#include "Shell/Application.h"
#include "Shell/DocTemplate.h"
#include "Shell/MainFrame.h"

namespace Orvik::Quorvane::Database {

namespace {

namespace LogCommand {
// The numbers double as the menu actions' object names, in decimal.
enum : int { NewLog = 32841, LogSettings = 32844, DeleteLog = 32845, ExportLog = 32854, ViewLogSettings = 32872 };
}

// Gives null when no subwindow is active or when the active one shows something else, so callers
// need just one check.
CLogView* ActiveLogView(CMainFrame& frame)
{
    QMdiSubWindow* active = frame.MdiAreaGet()->activeSubWindow();
    return active != nullptr ? qobject_cast<CLogView*>(active->widget()) : nullptr;
}

// One row per menu command. The handler is a member of the view and is called on whichever log
// list is active when the command fires.
struct LogAction {
    int id;
    const char* menu;
    const char* text;
    const char* prompt;
    void (CLogView::*handler)();
    bool needsSelection;
};

// The key names after the tab are only displayed in the menu; the keys themselves are handled in
// CLogView::keyPressEvent.
const LogAction LogActions[] = {
    {LogCommand::NewLog, "&Edit", "&New Log \tIns", "Create a new log", &CLogView::OnNewLog, false},
    {LogCommand::DeleteLog, "&Edit", "&Delete Log\tDel", "Remove current log", &CLogView::OnDeleteLog, true},
    {LogCommand::ExportLog, "&Tools", "&Export Log", "", &CLogView::OnExportLog, true},
    {LogCommand::ViewLogSettings, "&Tools", "&View Log Settings", "Edit log settings", &CLogView::OnLogSettings, true},
};

} // namespace

// Registers how a log document and its window are made. The view is placed in its frame before
// OnInitialUpdate fills it, and a document of another type yields no frame.
void LogManagerTemplateAdd(CApplication& application)
{
    application.AddDocTemplate(std::make_unique<CDocTemplate>(
        CLogDoc::ResourceId, QString::fromLatin1(CLogDoc::DocumentString), [] { return new CLogDoc; },
        [](CBaseDoc& document) -> CBaseFrame* {
            auto* logs = dynamic_cast<CLogDoc*>(&document);
            if (logs == nullptr) return nullptr;
            auto* frame = new CLogFrame(document);
            auto* view = new CLogView(*logs);
            frame->setWidget(view);
            view->OnInitialUpdate();
            return frame;
        }));
}

// Call once per main frame, since each call adds the actions again. A menu the frame does not have
// is skipped with its commands.
void LogManagerCommandsConnect(CMainFrame& frame)
{
    frame.CommandConnect(Command::NewLogManager, [] { CLogDoc::Create(true); });
    for (const LogAction& row : LogActions) {
        QMenu* menu = frame.MenuGet(QString::fromLatin1(row.menu));
        if (menu == nullptr) continue;
        auto* action = new QAction(QString::fromLatin1(row.text), menu);
        action->setObjectName(QString::number(row.id));
        action->setStatusTip(QString::fromLatin1(row.prompt));
        menu->addAction(action);
        QObject::connect(action, &QAction::triggered, &frame, [&frame, handler = row.handler] {
            // Nothing a command throws may leave the event loop.
            try {
                if (CLogView* view = ActiveLogView(frame)) (view->*handler)();
            } catch (const std::exception& e) {
                Plintho::Debug::Output(std::string("Log command failed: ") + e.what() + "\n");
            }
        });
        // Hides the command without an active log list and greys it without a needed selection. It
        // runs once now and again before the menu opens, because window and selection change in
        // between.
        const auto update = [&frame, action, needsSelection = row.needsSelection] {
            CLogView* view = ActiveLogView(frame);
            action->setVisible(view != nullptr);
            action->setEnabled(view != nullptr && (!needsSelection || view->SelectionGet()));
        };
        update();
        QObject::connect(menu, &QMenu::aboutToShow, &frame, update);
    }
}

} // namespace Orvik::Quorvane::Database
