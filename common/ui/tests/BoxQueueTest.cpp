// The box queue: boxes asked for from other threads show one after another
// on the application's thread; the same box from the same source, while one
// waits or is open, is counted and told to the repeat log.
#include "Ui/BoxQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QTest>

#include "Ui/ScriptedUi.h"
#include "qvtest/QtApplication.h"
#include "qvtest/WaitUntil.h"

namespace {

using namespace Orvik::Ui;

Box BoxOf(const QString& text, const QString& caption = QString())
{
    Box box;
    box.text = text;
    box.caption = caption;
    return box;
}

class BoxQueueTest : public testing::Test {
protected:
    BoxQueueTest()
    {
        qvtest::Application();
        RepeatLogSet([this](const QString& text) { told << text; });
    }
    ~BoxQueueTest() override { RepeatLogSet(nullptr); }

    // Runs the events until every scripted step was used.
    bool Shown() const
    {
        return QTest::qWaitFor([this] { return ui->PendingGet() == 0; }, 30000);
    }

    std::vector<int> Depths() const
    {
        std::vector<int> depths;
        for (const auto& request : ui->Requests())
            depths.push_back(request.depth);
        return depths;
    }

    std::shared_ptr<CScriptedUi> ui = std::make_shared<CScriptedUi>();
    CServicesScope scope{ui};
    QStringList told;
};

TEST_F(BoxQueueTest, OneAfterAnotherAndRepeatsCountedWhileOpenOrWaiting)
{
    std::atomic<bool> posted = false;
    ui->AnswerAfter(Button::Ok, [&] { return posted.load(); }).Answer(Button::Ok).Answer(Button::Ok).Answer(Button::Ok);
    std::thread worker([&] {
        BoxPost("Hardware", BoxOf("No address"));
        qvtest::WaitUntil([&] { return ui->HoldingGet(); }); // the rest comes while it is open
        for (int i = 0; i < 30; ++i) {
            BoxPost("Hardware", BoxOf("No address"));
            BoxPost("Hardware", BoxOf("Input 3 failed", "Exception:"));
        }
        BoxPost("Alarms", BoxOf("No address"));                 // another source
        BoxPost("Hardware", BoxOf("Input 3 failed", "Other:")); // another caption
        posted = true;
    });
    EXPECT_TRUE(Shown());
    worker.join();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(ui->BoxTexts(), (QStringList{"No address", "Input 3 failed", "No address", "Input 3 failed"}));
    EXPECT_EQ(ui->Requests().at(1).box.caption, "Exception:");
    EXPECT_EQ(ui->Requests().at(3).box.caption, "Other:");
    EXPECT_EQ(Depths(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
    EXPECT_EQ(told, (QStringList{"\nHardware: \"No address\" came again while its box waits or is open; repeats are "
                                 "counted.\n",
                                 "\nHardware: \"Input 3 failed\" came again while its box waits or is open; repeats "
                                 "are counted.\n",
                                 "\nHardware: \"No address\" came 30 more times while its box was open.\n",
                                 "\nHardware: \"Input 3 failed\" came 29 more times while its box was open.\n"}));

    // Once closed, the box is shown again when asked for.
    told.clear();
    ui->Clear();
    ui->Answer(Button::Ok);
    std::thread([] { BoxPost("Hardware", BoxOf("No address")); }).join();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(ui->BoxTexts(), QStringList{"No address"});
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(BoxQueueTest, ABoxWithAnAnswerIsNeverMergedAndGetsItsButton)
{
    std::vector<Button> answers; // written on this thread, by the queue
    ui->Answer(Button::Retry).Answer(Button::Abort);
    std::thread worker([&] {
        Box question = BoxOf("Could not connect");
        question.buttons = Buttons::AbortRetryIgnore;
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(BoxPost("Hardware", question, [&](Button button) { answers.push_back(button); }));
    });
    worker.join(); // never waited for the user
    EXPECT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 30000));
    EXPECT_EQ(answers, (std::vector<Button>{Button::Retry, Button::Abort}));
    EXPECT_EQ(ui->BoxTexts(), (QStringList{"Could not connect", "Could not connect"}));
    EXPECT_TRUE(told.isEmpty());
}

} // namespace
