// The demonstration as qvdemo leaves it in a folder, written by the
// programs' own writers:
//   Demo.qvc      the demonstration configuration (DemoDocument.h)
//   Demo-one.qvc  the model 201 alone, a configuration the subset tool reduces
//                 (its differential thermocouple left out: the reference is
//                 the simulator's)
//   Demo.qvw      a workspace of the two documents below, the monitor active,
//                 with each input's record as the program saves it
//   Demo.qvi      an input monitor charting the demo's temperatures in
//                 Celsius (the voltmeter, which a chart in degrees cannot
//                 draw, and the differential thermocouple are in its report,
//                 unticked: a monitor charting a differential thermocouple
//                 reminds of its reference at every open)
//   Demo.qvl      a log manager with one log, idle, ready to start
//   Demo.qvd      that log's database, empty
// and, in the monitor profile of the current settings path, "Configuration
// Path" naming Demo.qvc and "Last Workspace" naming Demo.qvw, so the monitor
// opens on the workspace without asking.
#pragma once

#include <filesystem>

namespace Orvik::Demo {

inline constexpr char ConfigurationName[] = "Demo.qvc";
inline constexpr char OneInstrumentName[] = "Demo-one.qvc";
inline constexpr char WorkspaceName[] = "Demo.qvw";
inline constexpr char InputMonitorName[] = "Demo.qvi";
inline constexpr char LogManagerName[] = "Demo.qvl";
inline constexpr char LogName[] = "Demo.qvd";

/// Writes both configurations (always, they are the demo's own) and the
/// workspace's files that are missing (what the user changed in them stays),
/// then the profile values. Throws std::exception saying what failed.
void FilesWrite(const std::filesystem::path& folder);

} // namespace Orvik::Demo
