#include "Ui/SignalEnd.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QWidget>

#include "Ui/UiServices.h"

namespace Orvik::Ui {

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe from the handler to the user-interface thread; both ends are
// made once and kept for the life of the process.
int pipeEnds[2] = {-1, -1};
// The first signal caught; 0 before. Set by the handler, on whatever thread
// it runs (lock-free, so safe in a handler).
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The signal the user-interface thread has taken up (SignalEndGet).
std::atomic<int> asked{0};

void Caught(int signal)
{
    if (caught.exchange(signal) != 0) {
        // A second one: what it does by default, at once. It is blocked
        // while this runs, so it comes as the handler returns.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        return;
    }
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
    errno = saved;
}

// On the user-interface thread, in whatever event loop runs: a menu's, a
// box's, a dialog's or the program's.
void Ask()
{
    unsigned char byte = 0;
    int signal = 0;
    while (read(pipeEnds[0], &byte, 1) == 1)
        if (signal == 0) signal = byte;
    if (signal == 0 || asked != 0) return;
    asked = signal;

    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const char* name = sigabbrev_np(signal);
    std::fprintf(stderr, "%s: SIG%s: ending as File > Exit does; another signal ends it at once.\n",
                 program.toLocal8Bit().constData(), name != nullptr ? name : "?");
    UnattendedSet();
    // Each dialog open returns from its exec with no answer; what its
    // caller does next asks nobody.
    while (QWidget* popup = QApplication::activePopupWidget())
        if (!popup->close()) break;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window);
            dialog != nullptr && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    // Leaves every event loop; before the program's own has begun, main
    // does not begin it.
    QCoreApplication::exit(SignalEndStatus(signal));
}

} // namespace

void SignalEndSet()
{
    if (pipeEnds[0] >= 0) return;
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "The end on a signal is not set up: %s\n", std::strerror(errno));
        return;
    }
    auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { Ask(); });
    struct sigaction handler {};
    handler.sa_handler = Caught;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    // One at a time: a second one waits until the first has written its byte.
    for (const int signal : Signals)
        sigaddset(&handler.sa_mask, signal);
    for (const int signal : Signals)
        sigaction(signal, &handler, nullptr);
}

int SignalEndGet()
{
    return asked;
}

int SignalEndStatus(int signal)
{
    return 128 + signal;
}

} // namespace Orvik::Ui
