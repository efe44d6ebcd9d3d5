// The host services of the hardware layer inside the monitor: messages go to
// the main frame on the user-interface thread, profile values to the
// monitor's profile, boxes and questions through the box queue to the UI
// services (one box at a time; one asked for again while it is open is
// counted, not shown), settings dialogs to the hardware layer's widgets. No
// worker thread ever waits on the user-interface thread here.
#pragma once

#include <mutex>

#include "HAL/HostServices.h"

namespace Orvik::Quorvane {

class CMainFrame;

/// Whether the caller runs on the Qt application's (user-interface) thread.
bool OnUserInterfaceThread();

class CQtHost : public HAL::Host::IHostServices {
public:
    /// The frame that receives messages; null: messages are skipped. Set
    /// before the frame goes.
    void MainFrameSet(CMainFrame* frame);

    void Post(const HAL::Host::Message& message) override;
    void Send(const HAL::Host::Message& message) override;
    std::int32_t ProfileIntegerGet(const std::string& section, const std::string& entry,
                                   std::int32_t defaultValue) override;
    std::string ProfileTextGet(const std::string& section, const std::string& entry,
                               const std::string& defaultValue) override;
    void ProfileIntegerSet(const std::string& section, const std::string& entry, std::int32_t value) override;
    void MessageShow(const HAL::Host::Box& box) override;
    void QuestionPost(const HAL::Host::Box& question, std::shared_ptr<HAL::Host::CAnswer> answer) override;
    bool DialogRun(HAL::Host::ISettingsDialog& dialog) override;

private:
    std::mutex _mutex; // guards _frame
    CMainFrame* _frame = nullptr;
};

} // namespace Orvik::Quorvane
