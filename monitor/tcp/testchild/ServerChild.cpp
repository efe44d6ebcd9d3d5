// The data server in a process of its own with few descriptors, for the
// tests: `qvtcp_child SOFT HARD` sets its limit of open descriptors, serves
// on a port the system picks and writes "port N", "limit N" (the limit once
// the server started) and "clients N" (the clients it serves at once). At
// the line "check" on its input it checks that it can still open a file,
// start a thread and, built with Qt, run a thread with an event loop and
// show a box: one line per check ("file ok" or "file failed: REASON"), then
// "done". It serves on until its input ends.
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#ifdef QV_CHILD_QT
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#endif

#include "Plintho/Exceptions.h"
#include "Tcp/TCPDataServer.h"

namespace {

void Tell(const std::string& line)
{
    std::cout << line << std::endl;
}

void Check(const std::string& what, bool ok, const std::string& reason = "")
{
    Tell(what + (ok ? " ok" : " failed" + (reason.empty() ? "" : ": " + reason)));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: qvtcp_child SOFT HARD\n";
        return 2;
    }
    const rlimit limit{std::strtoul(argv[1], nullptr, 10), std::strtoul(argv[2], nullptr, 10)};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        Check("limit", false, Plintho::SystemMessage(errno));
        return 1;
    }
#ifdef QV_CHILD_QT
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
#endif
    TCPDataServer server(0, 0.0, 100000);
    Tell("port " + std::to_string(server.PortGet()));
    rlimit now{};
    ::getrlimit(RLIMIT_NOFILE, &now);
    Tell("limit " + std::to_string(now.rlim_cur));
    Tell("clients " + std::to_string(server.ClientLimitGet()));

    std::string line;
    while (std::getline(std::cin, line) && line != "check") {
    }

    const int file = ::open(argv[0], O_RDONLY | O_CLOEXEC);
    Check("file", file >= 0, file >= 0 ? "" : Plintho::SystemMessage(errno));
    if (file >= 0) ::close(file);

    bool ran = false;
    std::thread([&ran] { ran = true; }).join();
#ifdef QV_CHILD_QT
    QThread looping;
    looping.start();
    ran = ran && looping.isRunning();
    looping.quit();
    ran = looping.wait() && ran;
#endif
    Check("thread", ran);

#ifdef QV_CHILD_QT
    QMessageBox box(QMessageBox::Warning, "Serial port error", "Serial port error", QMessageBox::Ok);
    box.show();
    QApplication::processEvents();
    Check("box", box.isVisible());
#endif
    Tell("done");
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
