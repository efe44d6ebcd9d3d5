// An end asked by the system's signals is an orderly end: SIGTERM (logout,
// shutdown, `kill`, a service manager), SIGINT (Ctrl+C in the terminal the
// program was started from) and SIGHUP (that terminal gone) end the program
// as File > Exit ends it, without questions.
//
// The handler only writes the signal into a pipe. On the user-interface
// thread the program then runs unattended (Ui::UnattendedSet: no box waits
// for anyone), closes the menus, boxes and dialogs open at that moment and
// leaves its event loops; its main then ends as File > Exit ends it and
// returns SignalEndStatus. A second such signal meanwhile ends the program
// at once, as the signal would have without this. Programs started
// meanwhile get the signals' defaults (a caught signal's handler goes with
// exec; the mask is not touched).
#pragma once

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

} // namespace Orvik::Ui
