/*
 * Starts the viewer with an optional file from the first argument; a returned number is the exit
 * code, while nullopt means the window is up.
 */
#include "Viewer/ViewerApp.h"

#include "Profile/Profile.h"
#include "Ui/Program.h"
#include "Ui/UiServices.h"
#include "Viewer/IOView.h"
#include "Viewer/MainFrame.h"

namespace Orvik::Quorvane::Viewer {

CQVViewerApp::CQVViewerApp() = default;
CQVViewerApp::~CQVViewerApp() = default;

std::optional<int> CQVViewerApp::InitInstance(const QStringList& arguments)
{
    Ui::ProgramLookSet();
    const QString path = arguments.value(0);
    // Tested before a window exists, so an unreadable path ends the start at once.
    if (!path.isEmpty() && CannotOpenShown(path)) return 1;
    _frame = std::make_unique<CMainFrame>(_document);
    if (!path.isEmpty()) _frame->IOViewGet()->OpenDatabase(path);
    Profile::CProfile profile(QString::fromLatin1(Profile::Viewer));
    profile.TextSet(Profile::Version, Profile::VersionValue, QString::fromLatin1(ViewerSettingsVersion));
    _frame->show();
    return std::nullopt;
}

} // namespace Orvik::Quorvane::Viewer
