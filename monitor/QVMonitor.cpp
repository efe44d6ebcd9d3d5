// QVMonitor [FILE...]: the monitoring program. QV_PROFILE_FOLDER, when set,
// names the folder of its profile in place of the user's settings folder
// (Profile/Profile.h): quorvane-demo runs it so on the demo's profile.
// SIGTERM, SIGINT and SIGHUP end it without questions, with the exit status
// 128 + the signal, and so does its display going away, with the status 1
// the display library asks (Ui/SignalEnd.h): running logs are closed whole
// and go on at the next start (CApplication::EndUnasked). Built a second
// time with QV_ADMINISTRATOR_BUILD=1 as QVMonitorAdmin, the administrator
// version, which also makes and edits configuration documents (.qvc), on the
// same profile.
#include <optional>

#include <QApplication>

#include "Monitor/Templates.h"
#include "Shell/Application.h"
#include "Ui/Console.h"
#include "Ui/FileSizeLimit.h"
#include "Ui/SignalEnd.h"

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

} // namespace

int main(int argc, char* argv[])
{
    // A write past a file size limit fails, which a log tells as readings
    // lost, instead of ending the program.
    Orvik::Ui::FileSizeLimitWritesFail();
    if (const std::optional<int> status = Orvik::Ui::ConsoleAnswered(argc, argv, Usage)) return *status;
    QApplication qt(argc, argv);
    Orvik::Ui::SignalEndSet();
    int result = 1;
    {
        Orvik::Quorvane::CApplication application(qt.arguments().mid(1), Orvik::Quorvane::ProgramTemplates());
        application.AdministratorSet(AdministratorBuild);
        const bool started = application.InitInstance();
        if (started && Orvik::Ui::SignalEndGet() == 0) {
            const Orvik::Ui::CDisplayEnd displayEnd([&application] {
                application.EndUnasked(Orvik::Ui::EndCauseGet());
                application.ExitInstance();
            });
            result = qt.exec();
        }
        if (const int signal = Orvik::Ui::SignalEndGet()) {
            application.EndUnasked(Orvik::Ui::EndCauseGet());
            result = Orvik::Ui::SignalEndStatus(signal);
        }
        application.ExitInstance();
    }
    return result;
}
