// QVViewer [file.qvd]: plots and exports log databases. Developer lines go
// to standard error when QV_DEBUG is set.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QApplication>

#include "LogDb/DebugHook.h"
#include "Profile/Profile.h"
#include "Ui/Console.h"
#include "Viewer/ViewerApp.h"

namespace {

const Orvik::Ui::Usage Usage{"QVViewer", "[FILE.qvd]",
                             "Plots and exports Quorvane log databases; FILE.qvd opens at start."};

} // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = Orvik::Ui::ConsoleAnswered(argc, argv, Usage)) return *status;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(Orvik::Profile::Viewer));
    if (std::getenv("QV_DEBUG") != nullptr)
        Orvik::Quorvane::Database::DebugHookSet(
            [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); });
    Orvik::Quorvane::Viewer::CQVViewerApp viewer;
    const QStringList arguments = QApplication::arguments().mid(1);
    if (const std::optional<int> status = viewer.InitInstance(arguments)) return *status;
    return QApplication::exec();
}
