/*
 * Hooks the input monitor into the application: its document template and its menu commands.
 * InputMonitorRegistration hands out the two functions that do this, to be called with the
 * application and the main frame. The commands act on whichever monitor is the current MDI window,
 * looked up anew on each use.
 */
#include "Input/InputRegistration.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>

#include "Input/InputDoc.h"
#include "Input/InputWnd.h"
#include "Input/OffsetDialogWidget.h"
#include "Shell/DocTemplate.h"
#include "Shell/MainFrame.h"

namespace Orvik::Quorvane::Input {

namespace {

// Null when no window is current or when the current one is of another kind.
CInputWnd* ActiveMonitor(const CMainFrame& frame)
{
    return qobject_cast<CInputWnd*>(frame.MdiAreaGet()->currentSubWindow());
}

} // namespace

void InputTemplateAdd(CApplication& application)
{
    application.AddDocTemplate(std::make_unique<CDocTemplate>(
        CInputDoc::ResourceId, QString::fromLatin1(CInputDoc::DocumentString), [] { return new CInputDoc; },
        [](CBaseDoc& document) -> CBaseFrame* { return new CInputWnd(static_cast<CInputDoc&>(document)); }));
}

void InputCommandsConnect(CMainFrame& frame)
{
    frame.CommandConnect(Command::NewInputMonitor, [] { CInputDoc::Create(true); });
    frame.CommandConnect(Command::OffsetAveraging, [&frame] { OffsetAveragingShow(&frame); });

    auto* toggle = new QAction(QStringLiteral("&Real-Time Report"), &frame);
    toggle->setObjectName(QString::number(CInputWnd::ReportToggle));
    toggle->setStatusTip(QStringLiteral("Show or hide the Real-Time Report"));
    toggle->setToolTip(QStringLiteral("Toggle Real-Time Report"));
    toggle->setCheckable(true);
    const auto update = [&frame, toggle] {
        const CInputWnd* monitor = ActiveMonitor(frame);
        toggle->setChecked(monitor != nullptr && monitor->ReportShownGet());
    };
    // Qt has already flipped the check mark when triggered arrives. The update afterwards sets it
    // to what the window really shows, and clears it when no monitor is current.
    QObject::connect(toggle, &QAction::triggered, &frame, [&frame, update] {
        if (CInputWnd* monitor = ActiveMonitor(frame)) monitor->OnReportToggle();
        update();
    });
    if (QMenu* view = frame.MenuGet(QStringLiteral("&View"))) {
        view->addAction(toggle);
        // The current window may have changed since the last update, so the mark is set again
        // before the menu appears.
        QObject::connect(view, &QMenu::aboutToShow, toggle, update);
    }
    frame.addAction(toggle);
    update();
}

TemplateRegistration InputMonitorRegistration()
{
    return TemplateRegistration{InputTemplateAdd, false, InputCommandsConnect};
}

} // namespace Orvik::Quorvane::Input
