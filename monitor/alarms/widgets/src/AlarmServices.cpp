#include "Alarms/AlarmServices.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include "Alarms/AlarmSheet.h"
#include "Alarms/CanberraPlayer.h"
#include "Plintho/Debug.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Engine.h"
#include "Ui/UiServices.h"

namespace Orvik::Quorvane {

AlarmServices AlarmServicesMake()
{
    AlarmServices services;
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
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        Plintho::Debug::Output("\n" + text + "\n");
        return;
    }
    QMetaObject::invokeMethod(
        application, [text = QString::fromStdString(text)] { Ui::MessageBox(text); }, Qt::QueuedConnection);
}

} // namespace Orvik::Quorvane
