// The boxes that the hardware layer's threads ask for, through the monitor's
// host: queued to the user-interface thread and shown one after another,
// never one inside another; a box asked for again while it is open is
// counted in the device-status log instead.
#include <atomic>
#include <memory>
#include <thread>

#include <QTest>

#include "HAL/RecordingHost.h"
#include "Shell/DeviceAccess.h"
#include "Shell/QtHost.h"
#include "ShellFixture.h"
#include "qvtest/WaitUntil.h"

namespace {

using namespace Orvik::Quorvane;
namespace Host = Orvik::HAL::Host;
using Orvik::Ui::Button;

class HostBoxesTest : public shelltest::ShellTest {
protected:
    HostBoxesTest() { CDeviceAccess::StatusLogAcquire(); }
    ~HostBoxesTest() override { CDeviceAccess::StatusLogRelease(); }

    // Every request's depth: 0 where no box was open around it.
    std::vector<int> Depths() const
    {
        std::vector<int> depths;
        for (const auto& request : ui->Requests())
            depths.push_back(request.depth);
        return depths;
    }

    CApplication application; // its notices and the repeat log
    std::shared_ptr<CQtHost> host = std::make_shared<CQtHost>();
    Host::CHostScope hostScope{host};
};

TEST_F(HostBoxesTest, ABoxAskedForWhileItIsOpenIsCountedAndOthersWaitTheirTurn)
{
    // The model 401 without an address asks on every paced retry; failing
    // inputs ask with texts of their own.
    const Host::Box address{"Couldn't find IP address in registry.  Please verify the IP address & run QVSettings.", "",
                            Host::Buttons::Ok, Host::Icon::Warning, Host::Answer::Ok};
    const Host::Box input3{"Input 3: no reading", "Exception:", Host::Buttons::Ok, Host::Icon::None, Host::Answer::Ok};
    const Host::Box input4{"Input 4: no reading", "Exception:", Host::Buttons::Ok, Host::Icon::None, Host::Answer::Ok};
    std::atomic<bool> asked = false;
    ui->AnswerAfter(Button::Ok, [&] { return asked.load(); }).Answer(Button::Ok).Answer(Button::Ok);
    std::thread worker([&] {
        Host::MessageShow(address);
        qvtest::WaitUntil([&] { return ui->HoldingGet(); }); // the rest comes while it is open
        for (int retry = 0; retry < 50; ++retry) {
            Host::MessageShow(address);
            if (retry == 10) {
                Host::MessageShow(input3);
                Host::MessageShow(input4);
                Host::MessageShow(input3);
            }
        }
        asked = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui->Requests().size() >= 3 && ui->PendingGet() == 0; }, 30000));
    worker.join();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(ui->BoxTexts(),
              (QStringList{QString::fromStdString(address.text), "Input 3: no reading", "Input 4: no reading"}));
    EXPECT_EQ(Depths(), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
    const std::string log = CDeviceAccess::StatusLog()->Take();
    EXPECT_NE(log.find("Hardware: \"" + address.text + "\" came 50 more times while its box was open."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Hardware: \"Input 3: no reading\" came once more while its box was open."), std::string::npos)
        << log;
}

TEST_F(HostBoxesTest, AQuestionWaitsForTheOpenBoxAndItsAnswerComes)
{
    const Host::Box box{"Serial port error", "", Host::Buttons::Ok, Host::Icon::None, Host::Answer::Ok};
    const Host::Box question{"Could not connect to hardware.", "", Host::Buttons::AbortRetryIgnore, Host::Icon::Warning,
                             Host::Answer::Retry};
    auto answer = std::make_shared<Host::CAnswer>();
    std::atomic<bool> asked = false;
    ui->AnswerAfter(Button::Ok, [&] { return asked.load(); }).Answer(Button::Retry);
    std::thread worker([&] {
        Host::MessageShow(box);
        qvtest::WaitUntil([&] { return ui->HoldingGet(); }); // the rest comes while it is open
        Host::ServicesGet()->QuestionPost(question, answer);
        asked = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer->Get().has_value(); }, 30000));
    worker.join();
    EXPECT_EQ(answer->Get(), Host::Answer::Retry);
    EXPECT_EQ(ui->BoxTexts(), (QStringList{"Serial port error", "Could not connect to hardware."}));
    EXPECT_EQ(Depths(), (std::vector<int>{0, 0}));
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
}

} // namespace
