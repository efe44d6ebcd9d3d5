// The monitor's loader of the device engine: the configuration document
// named in the profile, a question and the options dialog when it is missing
// (which document, why it cannot be opened, where documents are made), the
// reason shown when it cannot be loaded; once loaded, the device-status
// log listens to every device and shows what each said, from its start on,
// and what the TCP data server said of its clients.
// The application sets it as the device access's loader for its lifetime.
#pragma once

namespace Orvik::Quorvane {

class IEngine;
class CDeviceStatusDialog;

void DeviceLoad(IEngine& engine, CDeviceStatusDialog& statusLog);

} // namespace Orvik::Quorvane
