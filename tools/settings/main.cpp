// QVSettings: edits the settings QVMonitor and QVViewer share. It takes no
// arguments of its own; QApplication removes the ones it knows.
#include "Settings/SettingsDialog.h"
#include "Tools/ToolProgram.h"

int main(int argc, char* argv[])
{
    return Orvik::Tools::ToolMain<Orvik::Settings::CSettingsDialog>(
        argc, argv, {"QVSettings", "", "Edits the settings Quorvane's monitor and viewer share."});
}
