// QVMonitor [FILE...]: the monitoring program. QV_PROFILE_FOLDER, when set,
// names the folder of its profile in place of the user's settings folder
// (Profile/Profile.h): quorvane-demo runs it so on the demo's profile.
// SIGTERM, SIGINT and SIGHUP end it as File > Exit does, without questions,
// with the exit status 128 + the signal (Ui/SignalEnd.h).
#include <QApplication>

#include "Monitor/Templates.h"
#include "Shell/Application.h"
#include "Ui/Console.h"
#include "Ui/FileSizeLimit.h"
#include "Ui/SignalEnd.h"

namespace {

const Orvik::Ui::Usage Usage{"QVMonitor", "[FILE...]",
                             "Monitors the Quorvane instrument. Each FILE, a workspace (.qvw), an input\n"
                             "monitor (.qvi) or a log manager (.qvl), opens at start."};

} // namespace

int main(int argc, char* argv[])
{
    // A write past a file size limit fails, which a log tells as readings
    // lost, instead of ending the program.
    Orvik::Ui::FileSizeLimitWritesFail();
    if (Orvik::Ui::ConsoleAnswered(argc, argv, Usage)) return 0;
    QApplication qt(argc, argv);
    Orvik::Ui::SignalEndSet();
    int result = 1;
    {
        Orvik::Quorvane::CApplication application(qt.arguments().mid(1), Orvik::Quorvane::ProgramTemplates());
        application.AdministratorSet(Orvik::Quorvane::AdministratorBuild);
        const bool started = application.InitInstance();
        if (started && Orvik::Ui::SignalEndGet() == 0) result = qt.exec();
        if (const int signal = Orvik::Ui::SignalEndGet()) {
            application.EndUnasked();
            result = Orvik::Ui::SignalEndStatus(signal);
        }
        application.ExitInstance();
    }
    return result;
}
