// The handler on the headless device engine: the engine's input thread
// delivers values while the user-interface side loads, saves, resets, edits
// and replaces handlers (the thread sanitizer run watches the locks).
#include "Alarms/AlarmHandler.h"

#include <gtest/gtest.h>

#include "AlarmSupport.h"
#include "config/Manager.h"
#include "device/Hybrid.h"
#include "qvtest/ConfigSamples.h"
#include "qvtest/StandIn.h"
#include "qvtest/TempFolder.h"

namespace {

using namespace AlarmTest;
namespace Node = Orvik::Config::Node;

/// A simulated model 201 (kind 0) scanning two voltmeters fast.
Orvik::Config::CManager Sample()
{
    Orvik::Config::CManager document;
    Node::CHardware hardware = ConfigSamples::Hardware(0, false, 1);
    hardware.block.analogInputs[3] = {0, 0, 1.5, 0.0};
    hardware.block.analogInputs[4] = {1, 0, 2.5, 0.0};
    hardware.block.parameters = qvtest::Image(qvtest::FastSettings());
    hardware.block.text = "model 201";
    document.hardware.push_back(hardware);
    for (unsigned short id : {3, 4}) {
        Node::CInput input = ConfigSamples::Input(id, 0, 0, "Input " + std::to_string(id));
        // Both inputs must count as visible, or the test stops at its check for two of them before
        // the first round.
        input.userVisible = 1;
        input.systemCalibration = InputTest::Identity();
        document.inputs.push_back(input);
    }
    return document;
}

TEST(AlarmEngine, ValuesFlowWhileTheUserInterfaceSideWorks)
{
    CNoticeScope notices;
    qvtest::CTempFolder folder("qv-alarm-engine");
    const std::string path = (folder / "engine.qvc").string();
    Sample().Write(path);
    // Declared before the services and the handler, so it is destroyed after them: the services'
    // function keeps a reference to it.
    Orvik::Device::CHybrid engine;
    engine.Initialize(path);
    auto player = std::make_shared<CFakePlayer>();
    // Plays the user who presses OK. A refused field returns false, which cancels the edit. Two
    // steps over two inputs visit both and wrap back to the first.
    auto editor = std::make_shared<CFakeEditor>([](CAlarmEditModel& model) {
        for (int step = 0; step < 2; ++step) {
            for (std::int32_t type : {AlarmType::High, AlarmType::Low}) {
                CAlarmEditModel::Page page = model.Load(type);
                page.enabled = true;
                page.action = AlarmAction::Beep;
                // A value of 0 or more reaches the High threshold, while the Low one needs -1 or
                // less.
                page.threshold = type == AlarmType::High ? "0" : "-1";
                if (model.Store(type, page)) return false;
            }
            if (model.Step(AlarmType::High, model.Load(AlarmType::High), 1)) return false;
        }
        return true;
    });
    const AlarmServices services{[&engine] {
                                     std::vector<xstl::handle<AIO>> points;
                                     engine.NodeEnumerate(points);
                                     return points;
                                 },
                                 player, editor};
    AlarmHandler handler(services);
    ASSERT_EQ(AlarmInputsVisible(services.inputs()).size(), 2u);

    const std::filesystem::path file = folder / "a.qva";
    // Repeats the operations so that the input thread can meet each of them at different moments.
    // The second handler is built on the same inputs and destroyed at the end of the round while
    // the first goes on.
    for (int round = 0; round < 20; ++round) {
        handler.Reset();
        handler.Edit();
        ASSERT_EQ(handler.Save(file), 0);
        ASSERT_EQ(handler.Load(file), 0);
        AlarmHandler other(services);
        other.Reset();
    }
    // Values reached the handler meanwhile and fired its beeps.
    EXPECT_TRUE(player->WaitFor(1));
    // A refused edit or an unreadable record would have left a text here.
    EXPECT_TRUE(notices.notice->Texts().empty());
}

} // namespace
