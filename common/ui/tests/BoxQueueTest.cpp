// The box queue: boxes asked for from other threads show one after another
// on the application's thread, never while another modal box of the program
// is open; the same box from the same source, while one waits or is open, is
// counted and told to the repeat log, and so are the boxes of one source
// beyond its bound.
#include "Ui/BoxQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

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

    // After the boxes before have closed: a box of "Hardware" asked for is
    // shown, and nothing is told.
    void ShownAgain(const QString& text)
    {
        told.clear();
        ui->Clear();
        ui->Answer(Button::Ok);
        std::thread([text] { BoxPost("Hardware", BoxOf(text)); }).join();
        EXPECT_TRUE(Shown());
        EXPECT_EQ(ui->BoxTexts(), QStringList{text});
        EXPECT_TRUE(told.isEmpty());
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
    ShownAgain("No address");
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

// The program's own box (such as "The workspace is currently empty") shown
// on the user-interface thread: a box a worker asks for meanwhile waits
// until it has closed.
TEST_F(BoxQueueTest, AWorkerBoxWaitsWhileTheProgramsOwnBoxIsOpen)
{
    std::atomic<bool> posted = false;
    int looks = 0; // events run with the worker's box queued
    ui->AnswerAfter(Button::Ok, [&] { return posted && ++looks > 20; }).Answer(Button::Ok);
    std::thread worker([&] {
        qvtest::WaitUntil([&] { return ui->HoldingGet(); });
        BoxPost("Hardware", BoxOf("Serial port error"));
        posted = true;
    });
    EXPECT_EQ(MessageBox("The workspace is currently empty."), Button::Ok);
    worker.join();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(ui->BoxTexts(), (QStringList{"The workspace is currently empty.", "Serial port error"}));
    EXPECT_EQ(Depths(), (std::vector<int>{0, 0}));
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
}

// The same with Qt's own boxes: at no moment are two open.
TEST_F(BoxQueueTest, NeverTwoQtBoxesOpenAtOnce)
{
    ServicesSet(nullptr);
    const auto open = [] {
        QList<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) boxes << box;
        return boxes;
    };
    int most = 0;
    int ticks = 0;
    QStringList seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto boxes = open();
        most = std::max(most, static_cast<int>(boxes.size()));
        for (QMessageBox* box : boxes)
            if (!seen.contains(box->text())) seen << box->text();
        if (boxes.size() > 1) { // one over another: closed, so that the test ends
            for (QMessageBox* box : boxes)
                box->button(QMessageBox::Ok)->click();
            return;
        }
        if (boxes.isEmpty()) return;
        // The program's box stays open a while after the worker asked.
        if (++ticks == 1) std::thread([] { BoxPost("Hardware", BoxOf("Serial port error")); }).join();
        if (ticks > 20) boxes.first()->button(QMessageBox::Ok)->click();
    });
    watch.start(10);
    MessageBox("The workspace is currently empty.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2 && open().isEmpty(); }, 30000));
    EXPECT_EQ(seen, (QStringList{"The workspace is currently empty.", "Serial port error"}));
    EXPECT_EQ(most, 1);
}

// A source that asks for ever new boxes while its first is open gets a
// bounded number of them; the rest is counted in the repeat log.
TEST_F(BoxQueueTest, BoxesOfOneSourceAreBoundedAndTheRestCounted)
{
    std::atomic<bool> posted = false;
    ui->AnswerAfter(Button::Ok, [&] { return posted.load(); });
    for (int i = 1; i < SourceBoxLimit + 1; ++i)
        ui->Answer(Button::Ok);
    std::thread worker([&] {
        BoxPost("Hardware", BoxOf("Input 0 failed"));
        qvtest::WaitUntil([&] { return ui->HoldingGet(); });
        for (int i = 1; i < 40; ++i)
            BoxPost("Hardware", BoxOf(QStringLiteral("Input %1 failed").arg(i)));
        BoxPost("Alarms", BoxOf("Alarm action not understood.")); // its own bound
        posted = true;
    });
    EXPECT_TRUE(Shown());
    worker.join();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QStringList expected;
    for (int i = 0; i < SourceBoxLimit; ++i)
        expected << QStringLiteral("Input %1 failed").arg(i);
    expected << "Alarm action not understood.";
    EXPECT_EQ(ui->BoxTexts(), expected);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
    EXPECT_EQ(told,
              (QStringList{QStringLiteral("\nHardware: \"Input %1 failed\" not shown: %2 of its boxes wait or are "
                                          "open; more are counted.\n")
                               .arg(SourceBoxLimit)
                               .arg(SourceBoxLimit),
                           QStringLiteral("\nHardware: %1 boxes were not shown while its boxes were open.\n")
                               .arg(40 - SourceBoxLimit)}));

    // Once its boxes closed, the source's boxes are shown again.
    ShownAgain("Input 99 failed");
}

} // namespace
