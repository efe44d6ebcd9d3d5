// How the configuration editor joins the program: its document template and
// its commands in the main frame.
#include <QMdiArea>

#include "Admin/AdminDoc.h"
#include "Admin/AdminFrame.h"
#include "Admin/AdminTreeView.h"
#include "Shell/Application.h"
#include "Shell/DocTemplate.h"
#include "Shell/MainFrame.h"

namespace Orvik::Quorvane::Admin {

namespace {

// Gives null when no window is active or the active one is of another kind; qobject_cast takes a
// null pointer and returns null for it.
CAdminTreeView* ActiveTree(const CMainFrame& frame)
{
    auto* editor = qobject_cast<CAdminFrame*>(frame.MdiAreaGet()->currentSubWindow());
    return editor != nullptr ? editor->TreeViewGet() : nullptr;
}

} // namespace

void AddConfigurationTemplate(CApplication& application)
{
    // The static_cast relies on the pairing made here: the template's documents come from the
    // first function, which makes a CAdminDoc.
    application.AddDocTemplate(std::make_unique<CDocTemplate>(
        CAdminDoc::ResourceId, QString::fromLatin1(CAdminDoc::DocumentString), [] { return new CAdminDoc; },
        [](CBaseDoc& document) { return new CAdminFrame(static_cast<CAdminDoc&>(document)); }));
}

void ConfigurationCommandsConnect(CMainFrame& frame)
{
    // The New commands are hidden as well as disabled unless a configuration window is the active
    // one.
    const auto whileActive = [&frame](QAction& action) {
        const bool active = ActiveTree(frame) != nullptr;
        action.setVisible(active);
        action.setEnabled(active);
    };
    const std::pair<int, void (CAdminTreeView::*)()> commands[] = {
        {Command::NewHardware, &CAdminTreeView::OnNewHardware},
        {Command::NewInput, &CAdminTreeView::OnNewInput},
        {Command::NewOutput, &CAdminTreeView::OnNewOutput},
    };
    // The handler is copied into the lambda by an initializer, as a plain capture of a structured
    // binding is not accepted before C++20. The frame is held by reference and must outlive its
    // commands.
    for (const auto& [id, handler] : commands)
        frame.CommandConnect(
            id,
            [&frame, handler = handler] {
                // The tree is looked up again when the command runs, since another window may have
                // become active after the action was last updated.
                if (CAdminTreeView* tree = ActiveTree(frame)) (tree->*handler)();
            },
            whileActive);
    // Configurations are opened, never made here.
    frame.CommandConnect(
        Command::NewConfiguration, [] { CAdminDoc::Create(true); }, [](QAction& action) { action.setEnabled(false); });
}

} // namespace Orvik::Quorvane::Admin
