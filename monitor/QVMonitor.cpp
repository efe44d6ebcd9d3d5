// QVMonitor [FILE...]: the monitoring program. QV_PROFILE_FOLDER, when set,
// names the folder of its profile in place of the user's settings folder
// ($XDG_CONFIG_HOME): quorvane-demo runs it so on the demo's profile, while
// what it starts (the browser its help opens, an alarm's program) keeps the
// user's own settings.
#include <QApplication>
#include <QSettings>

#include "Monitor/Templates.h"
#include "Shell/Application.h"
#include "Ui/Console.h"

namespace {

const Orvik::Ui::Usage Usage{"QVMonitor", "[FILE...]",
                             "Monitors the Quorvane instrument. Each FILE, a workspace (.qvw), an input\n"
                             "monitor (.qvi) or a log manager (.qvl), opens at start."};

} // namespace

int main(int argc, char* argv[])
{
    if (Orvik::Ui::ConsoleAnswered(argc, argv, Usage)) return 0;
    QApplication qt(argc, argv);
    if (const QString folder = qEnvironmentVariable("QV_PROFILE_FOLDER"); !folder.isEmpty())
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    int result = 1;
    {
        Orvik::Quorvane::CApplication application(qt.arguments().mid(1), Orvik::Quorvane::ProgramTemplates());
        application.AdministratorSet(Orvik::Quorvane::AdministratorBuild);
        if (application.InitInstance()) result = qt.exec();
        application.ExitInstance();
    }
    return result;
}
