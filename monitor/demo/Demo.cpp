// qvdemo FOLDER: writes FOLDER/Demo.qvc, a configuration with a model 201 on
// the stand-in converter (id 26) and a simulator (id 27), a type K
// thermocouple with its cold junction, a voltmeter and a differential
// thermocouple; and, when FOLDER holds no monitor profile yet, one that
// names the document.
#include <cstdio>
#include <exception>
#include <filesystem>

#include <QSettings>
#include <QString>

#include "Profile/Profile.h"
#include "config/Manager.h"

namespace {

using namespace Orvik::Config;

constexpr std::uint16_t Converter = 26;
constexpr std::uint16_t Simulator = 27;

Node::CHardware Hardware(std::uint16_t kind, std::uint16_t id, const char* text)
{
    Node::CHardware hardware;
    hardware.kind = kind;
    hardware.block.id = id;
    hardware.block.text = text;
    return hardware;
}

Node::CInput Input(std::uint16_t id, std::int16_t code, std::uint16_t connection, const char* name)
{
    Node::CInput input;
    input.id = id;
    input.implementation = code;
    input.secondaryImplementation = code;
    input.connection = connection;
    input.name = name;
    input.gain = 1.0;
    return input;
}

CManager Demo()
{
    CManager document;
    Node::CHardware converter = Hardware(1, Converter, "Demo");
    Node::CHardware simulator = Hardware(0, Simulator, "Demo");
    // Channel and subchannel of each input on its device.
    converter.block.analogInputs[1] = {0, 0, 0.0, 0.0};
    converter.block.analogInputs[2] = {0, 1, 0.0, 0.0};
    converter.block.analogInputs[3] = {1, 0, 0.0, 0.0};
    // The simulator starts each of its channels at the descriptor's millivolts.
    simulator.block.analogInputs[4] = {0, 0, 1.0, 0.0};
    simulator.block.analogInputs[5] = {1, 0, 2981.5, 0.0};
    document.hardware = {converter, simulator};

    Node::CInput typeK = Input(1, 8, Converter, "Type K");
    typeK.reference = 2;
    Node::CInput coldJunction = Input(2, 3, Converter, "Cold junction");
    coldJunction.calibration = Orvik::IO::CCalibration({{0.0, {0.0, 100.0}}}); // volts to kelvin
    Node::CInput voltmeter = Input(3, 0, Converter, "Voltmeter");
    voltmeter.parameter = 9;
    Node::CInput simulated = Input(5, 3, Simulator, "Simulated reference");
    simulated.calibration = Orvik::IO::CCalibration({{0.0, {0.0, 100.0}}});
    Node::CInput differential = Input(4, 16, Simulator, "Differential K");
    differential.reference = 5;
    document.inputs = {typeK, coldJunction, voltmeter, differential, simulated};
    return document;
}

} // namespace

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
        Demo().Write(document.string());

        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
        Orvik::Profile::CProfile profile;
        if (!std::filesystem::exists(profile.FileNameGet().toStdString())) {
            if (!profile.TextSet(Orvik::Profile::Settings, Orvik::Profile::ConfigurationPath,
                                 QString::fromStdString(document.string()))) {
                std::fprintf(stderr, "qvdemo: cannot write %s\n", profile.FileNameGet().toLocal8Bit().constData());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
