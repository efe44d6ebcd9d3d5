/*
 * Exercises the free functions through which device code reaches its host: messages, profile
 * values, questions and dialogs. Without a host they must return defaults at once; with a
 * CRecordingHost installed by a CHostScope, the tests read back what arrived. The question tests
 * use a second thread, since QuestionWait blocks its caller until an answer or a stop request
 * comes.
 */
#include "HAL/HostServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "HAL/Implementation/SimulatorDialog.h"
#include "HAL/RecordingHost.h"

namespace Host = Orvik::HAL::Host;

TEST(HostServices, WithoutHostEverythingIsSkippedAndDefaultsAreGiven)
{
    // Removes whatever host is installed, so the calls below find none and must neither fail nor
    // block.
    Host::ServicesSet(nullptr);
    Host::Post(Host::SimulationStateMessage{true, {}});
    Host::Send(Host::SettingsFileMessage{"a.qvh"});
    Host::MessageShow({"text", "Exception:"});
    EXPECT_EQ(Host::ProfileIntegerGet(Host::Profile::ComPort, Host::Profile::ComPortDefault), 0);
    EXPECT_EQ(Host::ProfileIntegerGet(Host::Profile::OffsetValues, Host::Profile::OffsetValuesDefault), 8);
    EXPECT_EQ(Host::ProfileTextGet(Host::Profile::IpAddress401), "");
    // With nobody to ask, the question is answered Ignore, so a device can carry on without its
    // connection instead of retrying forever.
    EXPECT_EQ(Host::QuestionWait({"Could not connect", "", Host::Buttons::AbortRetryIgnore}, nullptr),
              Host::Answer::Ignore);
    Orvik::HAL::Implementation::CSimulatorDialog dialog;
    EXPECT_FALSE(Host::DialogRun(dialog));
}

TEST(HostServices, MessageCodes)
{
    const std::pair<Host::Message, std::uint32_t> cases[] = {
        {Host::SimulationStateMessage{}, 0x464u}, {Host::SettingsFileMessage{}, 0x465u},
        {Host::ScanIntervalMessage{}, 0x466u},    {Host::ConnectionMessage{}, 0x467u},
        {Host::ScanStartMessage{}, 0x469u},       {Host::CloseRequestMessage{}, 0x10u},
    };
    // The code depends on which message type the variant holds, so default-constructed messages
    // are enough.
    for (const auto& [message, code] : cases)
        EXPECT_EQ(Host::CodeGet(message), code);
}

TEST(HostServices, RecordingHostKeepsCopiesOfTheValues)
{
    auto host = std::make_shared<Host::CRecordingHost>();
    Host::CHostScope scope(host);
    {
        // The inner block ends the life of both sources before the records are read. A record that
        // only pointed at them would show 1999 or "gone", or read dead memory.
        Plintho::System::Time::CTime scan;
        scan.year = 2014;
        scan.month = 3;
        std::string address = "10.0.0.7";
        Host::Post(Host::ScanStartMessage{scan});
        Host::Post(Host::ConnectionMessage{Host::Network, 0, address});
        scan.year = 1999; // the sender overwrites its buffers
        address.assign("gone");
    }
    Host::Send(Host::SettingsFileMessage{"/x/a.qvh"});

    const auto posted = host->Posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(std::get<Host::ScanStartMessage>(posted[0]).time.year, 2014);
    EXPECT_EQ(std::get<Host::ConnectionMessage>(posted[1]).address, "10.0.0.7");
    // Posted and sent messages are kept in separate lists, so the one sent message is at index 0
    // here.
    ASSERT_EQ(host->Sent().size(), 1u);
    EXPECT_EQ(std::get<Host::SettingsFileMessage>(host->Sent()[0]).path, "/x/a.qvh");

    host->ProfileTextSet(Host::Profile::IpAddress401, "192.168.1.2");
    Host::ProfileIntegerSet(Host::Profile::ComPort, 3);
    EXPECT_EQ(Host::ProfileTextGet(Host::Profile::IpAddress401), "192.168.1.2");
    EXPECT_EQ(Host::ProfileIntegerGet(Host::Profile::ComPort, 0), 3);
    // OffsetValues was not stored, so the default passed in comes back, whereas the stored 3 above
    // wins over its default 0.
    EXPECT_EQ(Host::ProfileIntegerGet(Host::Profile::OffsetValues, 8), 8);
}

TEST(HostServices, HeldQuestionIsAnsweredFromAnotherThread)
{
    auto host = std::make_shared<Host::CRecordingHost>();
    Host::CHostScope scope(host);
    // Must come before the question is asked; it keeps the question open until the other thread
    // answers.
    host->QuestionsHold();
    std::thread user([&] {
        // Waiting for the question to open makes sure the answer meets a waiting caller.
        ASSERT_TRUE(host->QuestionWaitOpen(30000));
        host->QuestionAnswer(Host::Answer::Retry);
    });
    EXPECT_EQ(Host::QuestionWait({"q", "", Host::Buttons::AbortRetryIgnore}, [] { return false; }),
              Host::Answer::Retry);
    user.join();
    ASSERT_EQ(host->Questions().size(), 1u);
    EXPECT_EQ(host->Questions()[0].text, "q");
}

TEST(HostServices, StopRequestEndsTheWait)
{
    auto host = std::make_shared<Host::CRecordingHost>();
    Host::CHostScope scope(host);
    host->QuestionsHold();
    // Written by one thread and polled by the other through the callback, hence atomic.
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        // The stop is raised only once the question is open, so this covers the end of a running
        // wait and not the case of stopping beforehand, which comes last.
        ASSERT_TRUE(host->QuestionWaitOpen(30000));
        stop = true;
    });
    EXPECT_EQ(Host::QuestionWait({"q", "", Host::Buttons::AbortRetryIgnore}, [&] { return stop.load(); }),
              Host::Answer::None);
    stopper.join();
    // A late answer finds nobody waiting and does no harm.
    EXPECT_TRUE(host->QuestionAnswer(Host::Answer::Abort));

    // Already stopping: nobody is asked.
    EXPECT_EQ(Host::QuestionWait({"again", ""}, [] { return true; }), Host::Answer::None);
    // Still one: the second question was not even recorded.
    EXPECT_EQ(host->Questions().size(), 1u);
}

TEST(HostServices, FirstAnswerCounts)
{
    Host::CAnswer answer;
    // A wait of 0 only looks whether an answer is there, so the test needs no second thread.
    EXPECT_FALSE(answer.Wait(0));
    answer.Give(Host::Answer::Abort);
    answer.Give(Host::Answer::Ignore);
    EXPECT_TRUE(answer.Wait(0));
    EXPECT_EQ(answer.Get(), Host::Answer::Abort);
}
