/*
 * Tests the notice that Database::UserNoticeGet returns while a CApplication exists, the way by
 * which code on other threads puts boxes and yes/no questions to the user. Answers are scripted
 * into the fixture's ui first, the notice is then called, and nothing is shown until the test
 * thread runs its event loop. Each test ends by clearing the global notice.
 */
#include "Shell/LogNotice.h"

#include <atomic>
#include <thread>
#include <vector>

#include <QTest>

#include "ShellFixture.h"

namespace {

using namespace Orvik::Quorvane;
using Orvik::Ui::Button;
using Orvik::Ui::Buttons;

class LogNoticeTest : public shelltest::ShellTest {};

TEST_F(LogNoticeTest, TheApplicationShowsLogBoxesAndQuestionsOnItsOwnThread)
{
    CApplication application;
    ASSERT_NE(dynamic_cast<CLogNotice*>(Database::UserNoticeGet().get()), nullptr);

    // Used up in order: Ok for "Box", then two for each question, whose text comes first with
    // OK/Cancel and whose "Stop?" follows with Yes/No. Cancel on "Second failure" does not skip
    // its "Stop?", so the answers are 1 and 0.
    ui->Answer(Button::Ok).Answer(Button::Ok).Answer(Button::Yes).Answer(Button::Cancel).Answer(Button::No);
    std::vector<int> answers; // written on this thread only, by the queued questions
    std::thread worker([&] {
        const auto notice = Database::UserNoticeGet();
        notice->MessagePost("Box");
        notice->QuestionPost("First failure", "Stop?", [&](bool yes) { answers.push_back(yes); });
        notice->QuestionPost("Second failure", "Stop?", [&](bool yes) { answers.push_back(yes); });
    });
    worker.join(); // the worker never waited for the user
    // The event loop has not run since the posts.
    EXPECT_TRUE(ui->Requests().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 10000));
    EXPECT_EQ(answers, (std::vector<int>{1, 0}));
    EXPECT_EQ(ui->BoxTexts(), (QStringList{"Box", "First failure", "Stop?", "Second failure", "Stop?"}));
    const std::vector<Buttons> buttons = {Buttons::Ok, Buttons::OkCancel, Buttons::YesNo, Buttons::OkCancel,
                                          Buttons::YesNo};
    ASSERT_EQ(ui->Requests().size(), buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(ui->Requests()[i].box.buttons, buttons[i]) << i;
    EXPECT_TRUE(ui->Failures().isEmpty());
    Database::UserNoticeSet(nullptr);
}

TEST_F(LogNoticeTest, ABoxForLaterNeverHoldsTheUserInterfaceThread)
{
    CApplication application;
    ui->Answer(Button::Ok);
    Database::UserNoticeGet()->MessageLater("Later");
    EXPECT_TRUE(ui->Requests().empty()) << "shown before the caller went on";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui->BoxTexts() == QStringList{"Later"}; }, 10000));
    EXPECT_TRUE(ui->Failures().isEmpty());
    Database::UserNoticeSet(nullptr);
}

} // namespace
