// An end nobody chose in the program is an orderly end without questions:
// the end the system's signals ask for, SIGTERM (logout, shutdown, `kill`, a
// service manager), SIGINT (Ctrl+C in the terminal the program was started
// from) and SIGHUP (that terminal gone), and the end its display's going
// away forces.
//
// A signal: the handler only writes the signal into a pipe. On the
// user-interface thread the program then runs unattended (Ui::UnattendedSet:
// no box waits for anyone), announces the end on standard error, closes the
// menus, boxes and dialogs open at that moment and leaves its event loops;
// its main then ends it in order and returns SignalEndStatus. Every further
// signal is part of that one end (a session's end sends SIGTERM and SIGHUP
// back to back), except the same signal again once the end was announced (a
// second Ctrl+C): the user asks on purpose to cut it short, and it ends the
// program at once, as the signal would have without this. Programs started
// meanwhile get the signals' defaults (a caught signal's handler goes with
// exec; the mask is not touched).
//
// The display: when it goes away (an X server or a Wayland compositor ends
// before the program), the display library ends the process with exit(1)
// from inside the event loop. While a CDisplayEnd lives (main holds one
// around its event loop), that exit first runs the end it was given,
// unattended, and then ends the process at once with the status asked: no
// destructor of the program, the bus or Qt runs after that end, so nothing
// touches them once they are gone.
#pragma once

#include <functional>
#include <thread>

#include <QString>

namespace Orvik::Ui {

/// Catches the three signals. Once per program, with its application made.
void SignalEndSet();
/// The signal that asked for the end; 0 while none did. Main looks once its
/// start is done (a signal during the start: the program does not run its
/// event loop) and once the loop is left.
int SignalEndGet();
/// The exit status of an end asked by `signal`: 128 + signal, as a shell
/// reports a program that signal ended (143 for SIGTERM).
int SignalEndStatus(int signal);

/// What ended the program without its user choosing it in the program, in
/// the user's words: the signal ("SIGTERM") or "its display going away";
/// empty while nothing did.
QString EndCauseGet();

/// While it lives, an exit asked for on its thread (the display library's,
/// as the display goes away) runs `end` first, unattended, then ends the
/// process with that exit's status.
class CDisplayEnd {
public:
    explicit CDisplayEnd(std::function<void()> end);
    ~CDisplayEnd();
    CDisplayEnd(const CDisplayEnd&) = delete;
    CDisplayEnd& operator=(const CDisplayEnd&) = delete;

private:
    // Runs as the process exits (on_exit).
    static void _Exiting(int status, void*);
    std::function<void()> _end;
    std::thread::id _thread;
};

} // namespace Orvik::Ui
