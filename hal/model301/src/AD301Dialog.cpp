/*
 * Feeds the shared scan settings dialog from the converter's settings block and writes the edited
 * values back into it. The constructor works on a copy from SettingsGet, so edits stay in the
 * dialog until _Write stores them. The interval preview combines the dialog's unsaved values with
 * the number of probes the device scans now.
 */
#include "HAL/Model301/AD301Dialog.h"

#include "HAL/Model301/Converter301.h"
#include "Plintho/Sync/Lock.h"

namespace Orvik::HAL::Implementation {

namespace A = AD301;

namespace {

AScanSettingsDialog::Values ValuesOf(const AD301Settings& settings)
{
    AScanSettingsDialog::Values values;
    values.gain = settings.Get(A::Gain);
    values.channel0Gain = settings.Get(A::Channel0Gain);
    values.channel1Gain = settings.Get(A::Channel1Gain);
    values.rate = settings.Get(A::Rate);
    values.averaging = settings.Get(A::Averaging);
    values.discard = settings.Get(A::Discard);
    return values;
}

} // namespace

CAD301Dialog::CAD301Dialog(CConverter301& device)
    : AScanSettingsDialog(device, ValuesOf(device.SettingsGet()), device.GetScanInterval()), _Device(device)
{
}

double CAD301Dialog::_IntervalOf(const Values& values)
{
    std::size_t probes = 0;
    {
        Plintho::Sync::CLock lock(_Device._Lock, -1);
        probes = _Device._Codes.size();
    }
    return CConverter301::IntervalOf(probes, values.averaging, values.discard, values.rate);
}

// Only these six fields change; the device number and the zero and full-scale reference probes
// keep their stored values.
void CAD301Dialog::_Write(const Values& values)
{
    AD301Settings& live = _Device._Settings;
    live.Set(A::Gain, values.gain);
    live.Set(A::Channel0Gain, values.channel0Gain);
    live.Set(A::Channel1Gain, values.channel1Gain);
    live.Set(A::Rate, values.rate);
    live.Set(A::Averaging, values.averaging);
    live.Set(A::Discard, values.discard);
}

} // namespace Orvik::HAL::Implementation
