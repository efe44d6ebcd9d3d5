// qvdemo FOLDER: writes FOLDER/Demo.qvc, a configuration with a model 201 on
// the stand-in converter (id 26) and a simulator (id 27), a type K
// thermocouple with its cold junction, a voltmeter and a differential
// thermocouple; and, when FOLDER holds no monitor profile yet, one that
// names the document. The profile asks for the stand-in vendor libraries.
#include <cstdio>
#include <exception>
#include <filesystem>

#include <QSettings>
#include <QString>

#include "Demo/DemoDocument.h"
#include "HAL/HostServices.h"
#include "Profile/Profile.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: qvdemo FOLDER\n", stderr);
        return 2;
    }
    try {
        const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
        std::filesystem::create_directories(folder);
        const std::filesystem::path document = folder / "Demo.qvc";
        Orvik::Demo::Demo().Write(document.string());

        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
        Orvik::Profile::CProfile profile;
        if (!std::filesystem::exists(profile.FileNameGet().toStdString())) {
            if (!profile.TextSet(Orvik::Profile::Settings, Orvik::Profile::ConfigurationPath,
                                 QString::fromStdString(document.string()))) {
                std::fprintf(stderr, "qvdemo: cannot write %s\n", profile.FileNameGet().toLocal8Bit().constData());
                return 1;
            }
        }
        // The demo runs on our stand-in converters even where a vendor's
        // library is installed: it never drives real hardware.
        profile.IntegerSet(Orvik::Profile::Settings, Orvik::HAL::Host::Profile::StandInLibraries, 1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
