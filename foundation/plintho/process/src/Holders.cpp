// /proc/net/tcp and /proc/net/tcp6 list one socket a line:
//   sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ...
// the local address as hex digits, a colon and the port in four hex digits;
// st 0A is a listening socket. A process's descriptor of that socket reads
// "socket:[INODE]" in /proc/PID/fd.
#include "Plintho/Process/Holders.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>

namespace Plintho::Process {

namespace {

constexpr std::string_view ListenState = "0A";
constexpr std::string_view Deleted = " (deleted)";

// The inodes of the sockets listening on `port` that `table` lists.
void ListenersRead(const char* table, std::uint16_t port, std::set<std::string>& inodes)
{
    std::ifstream file(table);
    std::string line;
    std::getline(file, line); // the heading
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        if (state != ListenState) continue;
        const std::size_t colon = local.rfind(':');
        if (colon == std::string::npos) continue;
        unsigned value = 0;
        const char* first = local.data() + colon + 1;
        const char* last = local.data() + local.size();
        const auto [end, error] = std::from_chars(first, last, value, 16);
        if (error == std::errc() && end == last && value == port && inode != "0") inodes.insert(inode);
    }
}

} // namespace

std::string ProgramNameGet(int pid)
{
    const std::string process = "/proc/" + std::to_string(pid);
    std::error_code error;
    std::string program = std::filesystem::read_symlink(process + "/exe", error).filename().string();
    // A program replaced on disk while it runs.
    if (program.ends_with(Deleted)) program.erase(program.size() - Deleted.size());
    if (program.empty()) std::getline(std::ifstream(process + "/comm"), program);
    return program;
}

std::string ProcessDescribe(int pid)
{
    const std::string program = ProgramNameGet(pid);
    return (program.empty() ? std::string() : program + " ") + "(process " + std::to_string(pid) + ")";
}

std::vector<int> TcpPortHoldersGet(std::uint16_t port)
{
    std::set<std::string> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"})
        ListenersRead(table, port, inodes);
    std::vector<int> holders;
    if (inodes.empty()) return holders;
    // A process may end while it is looked at: every step is asked without
    // throwing, and what cannot be read is passed over.
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        int pid = 0;
        const auto [end, bad] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (bad != std::errc() || end != name.data() + name.size()) continue;
        std::error_code unreadable;
        for (fs::directory_iterator descriptor(entry->path() / "fd", unreadable);
             !unreadable && descriptor != fs::directory_iterator(); descriptor.increment(unreadable)) {
            std::error_code gone;
            const std::string target = fs::read_symlink(descriptor->path(), gone).string();
            if (!target.starts_with("socket:[") || !target.ends_with("]")) continue;
            if (inodes.count(target.substr(8, target.size() - 9)) == 0) continue;
            holders.push_back(pid);
            break;
        }
    }
    std::sort(holders.begin(), holders.end());
    return holders;
}

} // namespace Plintho::Process
