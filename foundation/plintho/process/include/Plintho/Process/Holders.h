// Which program a process runs, and which processes listen on a TCP port, as
// /proc tells them: what a user needs to find the program that holds a bus
// name or a port the monitor cannot have.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Plintho::Process {

/// The file name of the program process `pid` runs (its executable, else
/// its command name); empty when /proc does not tell.
std::string ProgramNameGet(int pid);

/// "NAME (process PID)"; "(process PID)" when the name is not known.
std::string ProcessDescribe(int pid);

/// The processes that hold a socket listening on TCP port `port` (IPv4 or
/// IPv6), in ascending order, as far as /proc lets this user see them: the
/// descriptors of another user's processes are hidden.
std::vector<int> TcpPortHoldersGet(std::uint16_t port);

} // namespace Plintho::Process
