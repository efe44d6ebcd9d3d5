/*
 * Builds the services one alarm handler works with, and hands the handler's boxes and log lines
 * over to the user-interface thread through queues, so the posting thread goes on without waiting
 * for either to be shown.
 */
#include "Alarms/AlarmServices.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include "Alarms/AlarmSheet.h"
#include "Alarms/CanberraPlayer.h"
#include "Plintho/Debug.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Engine.h"
#include "Ui/BoxQueue.h"

namespace Orvik::Quorvane {

AlarmServices AlarmServicesMake()
{
    AlarmServices services;
    // Runs anew at each call, so the list follows the engine's current nodes; without an engine it
    // stays empty.
    services.inputs = [] {
        std::vector<xstl::handle<IO::AIO>> points;
        const CDeviceAccess access;
        if (IEngine* engine = CDeviceAccess::EngineGet()) engine->NodeEnumerate(points);
        return points;
    };
    services.player = std::make_shared<CCanberraPlayer>();
    services.editor = std::make_shared<CAlarmSheetEditor>();
    return services;
}

void CQueuedAlarmNotice::MessagePost(const std::string& text)
{
    Ui::Box box;
    box.text = QString::fromStdString(text);
    if (!Ui::BoxPost(QStringLiteral("Alarms"), box)) Plintho::Debug::Output("\n" + text + "\n");
}

void CQueuedAlarmNotice::LogPost(const std::string& text)
{
    const std::string line = "\n" + text + "\n";
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        Plintho::Debug::Output(line);
        return;
    }
    // The log is reached on the user-interface thread only.
    QMetaObject::invokeMethod(
        application,
        [line] {
            // Looked up when the queued call runs, not when it is posted, because the log may open
            // or close in between.
            if (CDeviceStatusDialog* log = CDeviceAccess::StatusLog())
                log->Log(line);
            else
                Plintho::Debug::Output(line);
        },
        Qt::QueuedConnection);
}

} // namespace Orvik::Quorvane
