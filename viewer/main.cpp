// QVViewer [file.qvd]: plots and exports log databases. Developer lines go
// to standard error when QV_DEBUG is set. SIGTERM, SIGINT and SIGHUP end it
// as File > Exit does, with the exit status 128 + the signal, and so does
// its display going away, with the status 1 the display library asks
// (Ui/SignalEnd.h).
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QApplication>

#include "LogDb/DebugHook.h"
#include "Profile/Profile.h"
#include "Ui/Console.h"
#include "Ui/FileSizeLimit.h"
#include "Ui/SignalEnd.h"
#include "Viewer/MainFrame.h"
#include "Viewer/ViewerApp.h"

namespace {

const Orvik::Ui::Usage Usage{"QVViewer", "[FILE.qvd]",
                             "Plots and exports Quorvane log databases; FILE.qvd opens at start."};

} // namespace

int main(int argc, char* argv[])
{
    Orvik::Ui::FileSizeLimitWritesFail();
    if (const std::optional<int> status = Orvik::Ui::ConsoleAnswered(argc, argv, Usage)) return *status;
    QApplication application(argc, argv);
    Orvik::Ui::SignalEndSet();
    QApplication::setApplicationName(QString::fromLatin1(Orvik::Profile::Viewer));
    if (std::getenv("QV_DEBUG") != nullptr)
        Orvik::Quorvane::Database::DebugHookSet(
            [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); });
    Orvik::Quorvane::Viewer::CQVViewerApp viewer;
    const QStringList arguments = QApplication::arguments().mid(1);
    const std::optional<int> failed = viewer.InitInstance(arguments);
    int status = failed.value_or(0);
    // An end nobody chose ends it as File > Exit does.
    const auto endUnasked = [&viewer] {
        if (Orvik::Quorvane::Viewer::CMainFrame* frame = viewer.MainFrameGet()) frame->close();
    };
    if (!failed && Orvik::Ui::SignalEndGet() == 0) {
        const Orvik::Ui::CDisplayEnd displayEnd(endUnasked);
        status = QApplication::exec();
    }
    if (const int signal = Orvik::Ui::SignalEndGet()) {
        endUnasked();
        return Orvik::Ui::SignalEndStatus(signal);
    }
    return status;
}
