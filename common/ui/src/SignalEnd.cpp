#include "Ui/SignalEnd.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>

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
// The end by that signal was announced: the same signal again cuts it short.
std::atomic<bool> announced{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The signal the user-interface thread has taken up (SignalEndGet).
std::atomic<int> asked{0};
// The display went away and the program ends on it.
std::atomic<bool> displayGone{false};
// The end to run when the display library exits; null while none may run.
CDisplayEnd* displayEnd = nullptr;

QByteArray ProgramName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit();
}

QByteArray SignalName(int signal)
{
    const char* name = sigabbrev_np(signal);
    return QByteArray("SIG") + (name != nullptr ? name : "?");
}

void Caught(int signal)
{
    int first = 0;
    if (caught.compare_exchange_strong(first, signal)) {
        const int saved = errno;
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
        errno = saved;
        return;
    }
    // Part of the end under way, unless the user repeats its signal once
    // it was announced: then what that signal does by default, at once. It
    // is blocked while this runs, so it comes as the handler returns.
    if (signal != first || !announced) return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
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

    const QByteArray name = SignalName(signal);
    std::fprintf(stderr, "%s: %s: ending without questions; %s again ends it at once.\n", ProgramName().constData(),
                 name.constData(), name.constData());
    announced = true;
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
    // One at a time on a thread: a second one waits until the first has
    // written its byte.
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

QString EndCauseGet()
{
    if (displayGone) return QStringLiteral("its display going away");
    if (const int signal = asked) return QString::fromLatin1(SignalName(signal));
    return QString();
}

CDisplayEnd::CDisplayEnd(std::function<void()> end) : _end(std::move(end)), _thread(std::this_thread::get_id())
{
    // Registered once, as late as may be: it runs before whatever the
    // program and Qt registered to be destroyed at exit before it.
    static const bool registered = ::on_exit(_Exiting, nullptr) == 0;
    if (registered) displayEnd = this;
}

CDisplayEnd::~CDisplayEnd()
{
    if (displayEnd == this) displayEnd = nullptr;
}

void CDisplayEnd::_Exiting(int status, void*)
{
    // Main's own return, and an exit on another thread, go their way.
    CDisplayEnd* end = std::exchange(displayEnd, nullptr);
    if (end == nullptr || end->_thread != std::this_thread::get_id()) return;
    displayGone = true;
    std::fprintf(stderr, "%s: its display is gone: ending without questions.\n", ProgramName().constData());
    UnattendedSet();
    try {
        end->_end();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: the end failed: %s\n", ProgramName().constData(), e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: the end failed\n", ProgramName().constData());
    }
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace Orvik::Ui
