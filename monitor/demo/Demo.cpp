// qvdemo FOLDER: writes the demonstration into FOLDER (Demo/DemoFiles.h):
// the configurations, the workspace with its input monitor and log manager
// when missing, and the monitor profile (FOLDER/Orvik/Quorvane Monitor.ini)
// naming the configuration and the workspace.
#include <cstdio>
#include <exception>
#include <filesystem>

#include <QSettings>
#include <QString>

#include "Demo/DemoFiles.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: qvdemo FOLDER\n", stderr);
        return 2;
    }
    try {
        const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
        Orvik::Demo::FilesWrite(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
