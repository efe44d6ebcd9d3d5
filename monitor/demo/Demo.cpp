// qvdemo FOLDER: writes the demonstration into FOLDER (Demo/DemoFiles.h):
// the configurations, the workspace with its input monitor and log manager
// when missing, and the monitor profile (FOLDER/Orvik/Quorvane Monitor.ini)
// naming the configuration and the workspace.
#include <cstdio>
#include <exception>
#include <filesystem>

#include <QByteArray>
#include <QtGlobal>

#include "Demo/DemoFiles.h"
#include "Profile/Profile.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: qvdemo FOLDER\n", stderr);
        return 2;
    }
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
