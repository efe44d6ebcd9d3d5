// QVMonitor [file]: the monitoring program.
#include <QApplication>

#include "Monitor/Templates.h"
#include "Shell/Application.h"
#include "Ui/Program.h"

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    if (Orvik::Ui::VersionRequested(qt.arguments().mid(1), "QVMonitor")) return 0;
    int result = 1;
    {
        Orvik::Quorvane::CApplication application(qt.arguments().mid(1), Orvik::Quorvane::ProgramTemplates());
        application.AdministratorSet(Orvik::Quorvane::AdministratorBuild);
        if (application.InitInstance()) result = qt.exec();
        application.ExitInstance();
    }
    return result;
}
