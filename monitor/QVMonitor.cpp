// QVMonitor [FILE...]: the monitoring program. QV_PROFILE_FOLDER, when set,
// names the folder of its profile in place of the user's settings folder
// (Profile/Profile.h): quorvane-demo runs it so on the demo's profile.
// Built a second time with QV_ADMINISTRATOR_BUILD=1 as QVMonitorAdmin, the
// administrator version, which also makes and edits configuration documents
// (.qvc), on the same profile.
#include <signal.h>

#include <optional>

#include <QApplication>

#include "Monitor/Templates.h"
#include "Shell/Application.h"
#include "Ui/Console.h"

namespace {

#ifndef QV_ADMINISTRATOR_BUILD
#define QV_ADMINISTRATOR_BUILD 0
#endif
/// Whether this program is the administrator version, with the
/// configuration editor.
constexpr bool AdministratorBuild = QV_ADMINISTRATOR_BUILD != 0;

const Orvik::Ui::Usage Usage =
    AdministratorBuild
        ? Orvik::Ui::Usage{"QVMonitorAdmin", "[FILE...]",
                           "Monitors the Quorvane instrument and edits its configuration documents. Each\n"
                           "FILE, a configuration (.qvc), a workspace (.qvw), an input monitor (.qvi) or\n"
                           "a log manager (.qvl), opens at start."}
        : Orvik::Ui::Usage{"QVMonitor", "[FILE...]",
                           "Monitors the Quorvane instrument. Each FILE, a workspace (.qvw), an input\n"
                           "monitor (.qvi) or a log manager (.qvl), opens at start."};

void FileSizeLimitReached(int) {}

} // namespace

int main(int argc, char* argv[])
{
    // A file size limit (ulimit -f) makes a write past it fail, which a log
    // tells as readings lost, instead of ending the program. Caught, not
    // ignored: the programs the monitor starts get the signal's default again.
    struct sigaction limit {};
    limit.sa_handler = FileSizeLimitReached;
    limit.sa_flags = SA_RESTART;
    sigemptyset(&limit.sa_mask);
    sigaction(SIGXFSZ, &limit, nullptr);
    if (const std::optional<int> status = Orvik::Ui::ConsoleAnswered(argc, argv, Usage)) return *status;
    QApplication qt(argc, argv);
    int result = 1;
    {
        Orvik::Quorvane::CApplication application(qt.arguments().mid(1), Orvik::Quorvane::ProgramTemplates());
        application.AdministratorSet(AdministratorBuild);
        if (application.InitInstance()) result = qt.exec();
        application.ExitInstance();
    }
    return result;
}
