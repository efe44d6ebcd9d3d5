// A display of a test's own that the test can take away under the programs
// it runs, as a desktop's end or a crash takes an X server away: a virtual
// X server (Xvfb) started without a window manager, and what it shows of a
// program's windows.
#pragma once

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qvtest {

class CXvfb {
public:
    /// Starts the server; DisplayGet() is empty when it did not come up
    /// within a minute (or Xvfb is not installed).
    CXvfb()
    {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        // The server writes its display number there once it takes connections.
        ::posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char* argv[] = {
            const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"), const_cast<char*>("3"),
            const_cast<char*>("-screen"),   const_cast<char*>("0"),          const_cast<char*>("1024x768x24"),
            const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),        nullptr};
        if (::posix_spawnp(&_pid, argv[0], &actions, nullptr, argv, environ) != 0) _pid = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        std::string number;
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (_pid > 0 && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd wait{ready[0], POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) continue;
            char bytes[16];
            const ssize_t count = ::read(ready[0], bytes, sizeof bytes);
            if (count <= 0) break;
            number.append(bytes, static_cast<std::size_t>(count));
        }
        ::close(ready[0]);
        if (const auto end = number.find('\n'); end != std::string::npos) _display = ":" + number.substr(0, end);
    }
    ~CXvfb() { Kill(); }
    CXvfb(const CXvfb&) = delete;
    CXvfb& operator=(const CXvfb&) = delete;

    /// ":N", for DISPLAY; empty when the server did not start.
    const std::string& DisplayGet() const { return _display; }

    /// Ends the server at once, as a crash does; every client's connection
    /// breaks.
    void Kill()
    {
        if (_pid <= 0) return;
        ::kill(_pid, SIGKILL);
        while (::waitpid(_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        _pid = -1;
    }

    /// Whether a window of process `pid` is shown on the display (mapped,
    /// its _NET_WM_PID naming it), waiting a minute at most.
    bool WindowShownWait(pid_t pid) const
    {
        xcb_connection_t* connection = xcb_connect(_display.c_str(), nullptr);
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        bool shown = false;
        while (!shown && !xcb_connection_has_error(connection) && std::chrono::steady_clock::now() < until) {
            shown = _WindowShown(connection, pid);
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        xcb_disconnect(connection);
        return shown;
    }

private:
    static bool _WindowShown(xcb_connection_t* connection, pid_t pid)
    {
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
        if (atom == nullptr) return false;
        const xcb_atom_t pidAtom = atom->atom;
        std::free(atom);
        if (pidAtom == XCB_ATOM_NONE) return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
        if (tree == nullptr) return false;
        bool shown = false;
        const xcb_window_t* windows = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !shown; ++i) {
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, windows[i]), nullptr);
            const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!viewable) continue;
            xcb_get_property_reply_t* owner = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, windows[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            std::uint32_t ownerPid = 0;
            if (owner != nullptr && xcb_get_property_value_length(owner) == 4)
                std::memcpy(&ownerPid, xcb_get_property_value(owner), 4);
            std::free(owner);
            shown = ownerPid == static_cast<std::uint32_t>(pid);
        }
        std::free(tree);
        return shown;
    }

    pid_t _pid = -1;
    std::string _display;
};

} // namespace qvtest
