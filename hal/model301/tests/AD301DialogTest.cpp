// The settings dialogs' logic, through the model 301's: what Validate takes,
// what Apply writes and when it tells the main window.
#include "HAL/Model301/AD301Dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "Fixture301.h"

namespace {

using namespace Model301Test;
namespace Host = Orvik::HAL::Host;
using Orvik::HAL::Implementation::CAD301Dialog;

/// Runs `onSend` whenever a message is sent.
class CSendProbeHost : public Host::CRecordingHost {
public:
    void Send(const Host::Message& message) override
    {
        Host::CRecordingHost::Send(message);
        if (onSend) onSend();
    }
    std::function<void()> onSend;
};

using Dialog301 = Fixture301;

TEST_F(Dialog301, ValidateTakesRatesFromTenTo1024AndAPositiveAveraging)
{
    Make(true).Configure(Block({{0, 0}, {0, 1}}));
    ASSERT_TRUE(passes.WaitFor(1));
    CAD301Dialog dialog(*device);
    EXPECT_FALSE(dialog.Init());
    struct Case {
        std::string averaging, discard, rate;
        bool accepted;
        std::string interval;
    };
    const Case cases[] = {
        {"4", "1", "10", true, "1"},     {"4", "1", "1024", true, "0.009765625"},
        {"4", "1", "9.99", false, ""},   {"4", "1", "1024.01", false, ""},
        {"0", "1", "100", false, ""},    {"2", "0", " +20 ", true, "0.2"},
        {"x", "1", "100", false, ""},    {"4", "-1", "100", false, ""},
        {"4", "1", "1e3", true, "0.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.averaging + "/" + c.discard + "/" + c.rate);
        CAD301Dialog::Fields fields = dialog.FieldsGet();
        fields.averaging = c.averaging;
        fields.discard = c.discard;
        fields.rate = c.rate;
        const auto notice = dialog.Validate(fields);
        EXPECT_EQ(dialog.FieldsGet().okEnabled, c.accepted);
        EXPECT_EQ(dialog.FieldsGet().applyEnabled, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(dialog.FieldsGet().interval, c.interval);
        }
        // Only a field that is no number gets the data-exchange message.
        EXPECT_EQ(notice.has_value(), c.averaging == "x" || c.discard == "-1");
    }
    // Validation changes nothing in the device.
    EXPECT_EQ(device->SettingsGet().Get(A::Averaging), 4u);
}

TEST_F(Dialog301, ApplyWritesUnderTheLockAndSendsAfterLettingGo)
{
    auto probe = std::make_shared<CSendProbeHost>();
    Host::CHostScope probeScope(probe);
    Make(true).Configure(Block({{0, 0}}));
    ASSERT_TRUE(passes.WaitFor(1));
    bool lockFree = false;
    probe->onSend = [&] {
        // Another thread must be able to take the device lock meanwhile.
        auto other = std::async(std::launch::async, [&] { return device->GetScanInterval(); });
        lockFree = other.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    };
    device->LoadSettings("/tmp/settings.qvh");
    CAD301Dialog dialog(*device);
    dialog.Init();
    CAD301Dialog::Fields fields = dialog.FieldsGet();
    fields.averaging = "8";
    fields.discard = "3";
    fields.rate = "250";
    ASSERT_FALSE(dialog.Validate(fields));
    lockFree = false;
    const int before = passes.Count();
    ASSERT_FALSE(dialog.OnApply(fields));
    EXPECT_TRUE(lockFree);
    EXPECT_FALSE(dialog.FieldsGet().applyEnabled);
    const AD301Settings live = device->SettingsGet();
    EXPECT_EQ(live.Get(A::Averaging), 8u);
    EXPECT_EQ(live.Get(A::Discard), 3u);
    EXPECT_EQ(live.Get(A::Rate), 250.0);
    EXPECT_EQ(live.Get(A::Gain), 1.0);
    ASSERT_EQ(probe->Sent().size(), 2u);
    EXPECT_EQ(std::get<Host::SettingsFileMessage>(probe->Sent()[1]).path, "/tmp/settings.qvh");
    // The device reconfigures with the new values.
    ASSERT_TRUE(passes.WaitFor(before + 2));
    EXPECT_DOUBLE_EQ(device->GetScanInterval(), 11 / 250.0);

    // OK after Apply does not apply again; Cancel keeps what Apply wrote.
    EXPECT_FALSE(dialog.OnOk(fields));
    EXPECT_EQ(probe->Sent().size(), 2u);
    EXPECT_EQ(device->SettingsGet().Get(A::Averaging), 8u);
}

} // namespace
