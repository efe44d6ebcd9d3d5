// qvdemo FOLDER: writes the demonstration into FOLDER (Demo/DemoFiles.h):
// the configurations, the workspace with its input monitor and log manager
// when missing, and the monitor profile (FOLDER/Orvik/Quorvane Monitor.ini)
// naming the configuration and the workspace. A lone --help, -h or --version
// is answered; any other argument beginning with '-' is an option it does not
// know and is refused, with nothing written (a folder of such a name is
// "./-name").
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include <QByteArray>
#include <QtGlobal>

#include "Demo/DemoFiles.h"
#include "Profile/Profile.h"
#include "Ui/Console.h"
#include "Ui/FileSizeLimit.h"

namespace {

const Orvik::Ui::Usage Usage{"qvdemo", "FOLDER", "Writes the Quorvane demonstration into FOLDER."};

} // namespace

int main(int argc, char* argv[])
{
    Orvik::Ui::FileSizeLimitWritesFail();
    if (const std::optional<int> status = Orvik::Ui::ConsoleAnswered(argc, argv, Usage)) return *status;
    if (argc != 2) return Orvik::Ui::ArgumentsRefused(Usage, std::string());
    if (argv[1][0] == '-') return Orvik::Ui::ArgumentsRefused(Usage, std::string("unknown option: ") + argv[1]);
    try {
        const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
        // The monitor's profile in FOLDER, by the rule every program follows.
        qputenv(Orvik::Profile::ProfileFolderVariable, QByteArray::fromStdString(folder.string()));
        Orvik::Demo::FilesWrite(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
