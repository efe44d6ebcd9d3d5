// An end asked by a signal, in a process of its own (the handler is the
// process's, and the program runs unattended from then on): a death test.
#include "Ui/SignalEnd.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QTimer>

#include "Ui/UiServices.h"
#include "qvtest/QtApplication.h"

namespace {

using namespace Orvik::Ui;

// A program that gets SIGTERM while a box asks its user: the box closes
// unanswered with one of its own buttons, the next ones are answered
// unasked (their texts on standard error; a save question does not cancel
// the end) and the program leaves its event loop with 128 + 15. Ends with 0
// when all that held.
[[noreturn]] void BoxOpenAtTheSignal()
{
    QApplication& application = qvtest::Application();
    SignalEndSet();
    Button first = Button::None;
    Button second = Button::None;
    Button third = Button::None;
    QTimer::singleShot(0, [&] {
        // Sent from inside the box's event loop, as `kill` sends it.
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
        first = MessageBox(QStringLiteral("Leave the program?"), Buttons::YesNo);
        second = MessageBox(QStringLiteral("Save the log?"), Buttons::YesNo);
        // Asked during the end: it must not cancel it.
        third = MessageBox(QStringLiteral("Save changes to Lab.qvi?"), Buttons::YesNoCancel);
    });
    // A box that stays open fails the test instead of holding it.
    QTimer::singleShot(60000, [] { std::_Exit(2); });
    const int status = application.exec();
    std::fprintf(stderr, "status %d, signal %d, first %d, second %d, third %d, unattended %d\n", status,
                 SignalEndGet(), static_cast<int>(first), static_cast<int>(second), static_cast<int>(third),
                 UnattendedGet());
    const bool held = status == 143 && SignalEndGet() == SIGTERM && first == Button::No && second == Button::No &&
                      third == Button::No && UnattendedGet();
    std::_Exit(held ? 0 : 1);
}

TEST(SignalEnd, ABoxOpenAtTheSignalClosesUnansweredAndTheProgramLeavesItsLoop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(BoxOpenAtTheSignal(), testing::ExitedWithCode(0),
                "SIGTERM: ending as File > Exit does; another signal ends it at once\\..*: Save the log\\?");
}

} // namespace
