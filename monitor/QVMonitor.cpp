// QVMonitor [file]: the monitoring program. QV_PROFILE_FOLDER, when set,
// names the folder of its profile in place of the user's settings folder
// (Profile/Profile.h): quorvane-demo runs it so on the demo's profile.
#include <QApplication>

#include "Monitor/Templates.h"
#include "Shell/Application.h"
#include "Ui/Program.h"

int main(int argc, char* argv[])
{
    if (Orvik::Ui::VersionRequested(argc, argv, "QVMonitor")) return 0;
    QApplication qt(argc, argv);
    int result = 1;
    {
        Orvik::Quorvane::CApplication application(qt.arguments().mid(1), Orvik::Quorvane::ProgramTemplates());
        application.AdministratorSet(Orvik::Quorvane::AdministratorBuild);
        if (application.InitInstance()) result = qt.exec();
        application.ExitInstance();
    }
    return result;
}
