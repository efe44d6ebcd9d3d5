// An end asked by a signal, in a process of its own (the handler is the
// process's, and the program runs unattended from then on): death tests.
#include "Ui/SignalEnd.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QTimer>

#include "Ui/UiServices.h"
#include "qvtest/QtApplication.h"

namespace {

using namespace Orvik::Ui;

// A program that gets SIGTERM while a box of `buttons` asks its user: the
// box closes unanswered with `expected`, one of its own buttons that lets
// the end go on; the next ones are answered unasked by the same rule (their
// texts on standard error; a save question does not cancel the end) and the
// program leaves its event loop with 128 + 15. Ends with 0 when all that
// held.
[[noreturn]] void BoxOpenAtTheSignal(Buttons buttons, Button expected)
{
    QApplication& application = qvtest::Application();
    SignalEndSet();
    Button open = Button::None;
    Button yesNo = Button::None;
    Button save = Button::None;
    QTimer::singleShot(0, [&] {
        // Sent from inside the box's event loop, as `kill` sends it.
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
        open = MessageBox(QStringLiteral("Asked as the signal comes"), buttons);
        yesNo = MessageBox(QStringLiteral("Save the log?"), Buttons::YesNo);
        // Asked during the end: it must not cancel it.
        save = MessageBox(QStringLiteral("Save changes to Lab.qvi?"), Buttons::YesNoCancel);
    });
    // A box that stays open fails the test instead of holding it.
    QTimer::singleShot(60000, [] { std::_Exit(2); });
    const int status = application.exec();
    std::fprintf(stderr, "status %d, signal %d, open %d, yes/no %d, save %d, unattended %d\n", status, SignalEndGet(),
                 static_cast<int>(open), static_cast<int>(yesNo), static_cast<int>(save), UnattendedGet());
    const bool held = status == 143 && SignalEndGet() == SIGTERM && open == expected && yesNo == Button::No &&
                      save == Button::No && UnattendedGet();
    std::_Exit(held ? 0 : 1);
}

TEST(SignalEnd, ABoxOpenAtTheSignalClosesUnansweredAndTheProgramLeavesItsLoop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        Buttons buttons;
        Button expected;
    };
    const Case cases[] = {
        {"Yes/No", Buttons::YesNo, Button::No},
        {"Yes/No/Cancel, as a save question", Buttons::YesNoCancel, Button::No},
        {"OK/Cancel", Buttons::OkCancel, Button::Cancel},
        {"Abort/Retry/Ignore", Buttons::AbortRetryIgnore, Button::Ignore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(BoxOpenAtTheSignal(c.buttons, c.expected), testing::ExitedWithCode(0),
                    "SIGTERM: ending.*: Save the log\\?");
    }
}

// Two signals sent back to back, before the program has taken up the first
// (a session's end sends SIGTERM and SIGHUP so): one end, by the first. Ends
// with 0 when the program left its loop by it.
[[noreturn]] void SignalsBackToBack(int first, int second)
{
    QApplication& application = qvtest::Application();
    SignalEndSet();
    QTimer::singleShot(0, [first, second] {
        ::kill(::getpid(), first);
        ::kill(::getpid(), second);
    });
    QTimer::singleShot(60000, [] { std::_Exit(2); });
    const int status = application.exec();
    std::fprintf(stderr, "status %d, signal %d\n", status, SignalEndGet());
    std::_Exit(status == SignalEndStatus(first) && SignalEndGet() == first ? 0 : 1);
}

// A signal once the end by SIGINT is announced (the program has left its
// loop): the same one again, a second Ctrl+C, ends the program at once, by
// that signal; another one is part of the same end. Ends with 0 when the
// program went on.
[[noreturn]] void SignalAfterTheAnnouncement(int second)
{
    QApplication& application = qvtest::Application();
    SignalEndSet();
    QTimer::singleShot(0, [] { ::kill(::getpid(), SIGINT); });
    QTimer::singleShot(60000, [] { std::_Exit(2); });
    const int status = application.exec();
    ::kill(::getpid(), second);
    std::_Exit(status == 130 ? 0 : 1);
}

TEST(SignalEnd, SignalsDuringTheEndAreOneEndButTheSameSignalAgainOnceAnnounced)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [first, second] : {std::pair{SIGTERM, SIGHUP}, std::pair{SIGHUP, SIGTERM},
                                        std::pair{SIGINT, SIGTERM}, std::pair{SIGINT, SIGINT}}) {
        SCOPED_TRACE(std::string(::sigabbrev_np(first)) + " then " + ::sigabbrev_np(second));
        EXPECT_EXIT(SignalsBackToBack(first, second), testing::ExitedWithCode(0), "");
    }
    EXPECT_EXIT(SignalAfterTheAnnouncement(SIGINT), testing::KilledBySignal(SIGINT),
                ": SIGINT: ending without questions; SIGINT again ends it at once\\.");
    EXPECT_EXIT(SignalAfterTheAnnouncement(SIGTERM), testing::ExitedWithCode(0), "SIGINT: ending");
}

} // namespace
