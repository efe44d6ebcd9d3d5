/*
 * Feeds the model 401's settings dialog from the device and writes its values back. The
 * constructor gives the base class a snapshot of the settings and the scan interval. _IntervalOf
 * works out the interval for the values it is given, and _Write changes the live settings and the
 * library block together, because the device computes its interval from the block.
 */
#include "HAL/Model401/AD401Dialog.h"

#include <algorithm>

#include "HAL/Model401/Converter401.h"
#include "Plintho/Sync/Lock.h"

namespace Orvik::HAL::Implementation {

namespace A = AD401;

namespace {

AScanSettingsDialog::Values ValuesOf(const AD401Settings& settings)
{
    AScanSettingsDialog::Values values;
    values.gain = settings.Get(A::Gain);
    values.channel0Gain = settings.Get(A::Channel0Gain);
    values.channel1Gain = settings.Get(A::Channel1Gain);
    values.rate = settings.Get(A::Rate);
    // A negative stored averaging becomes 0 instead of wrapping to a huge unsigned number.
    values.averaging = static_cast<std::uint32_t>(std::max(settings.Get(A::Averaging), 0));
    return values;
}

} // namespace

CAD401Dialog::CAD401Dialog(CConverter401& device)
    : AScanSettingsDialog(device, ValuesOf(device.SettingsGet()), device.GetScanInterval()), _Device(device)
{
}

double CAD401Dialog::_IntervalOf(const Values& values)
{
    std::size_t channels = 0;
    {
        Plintho::Sync::CLock lock(_Device._Lock, -1);
        channels = _Device._Codes.size();
    }
    double r = values.rate;
    // Averaging 10 at 10 Hz with 4 keys gives r = 10 / 20 = 0.5, an interval of 20 s.
    if (channels > 1) r = values.rate / (5.0 * static_cast<double>(channels));
    return static_cast<double>(values.averaging) / r;
}

bool CAD401Dialog::_AveragingRefused(std::uint32_t averaging) const
{
    return (averaging & 0xFF) == 0;
}

void CAD401Dialog::_Write(const Values& values)
{
    // Takes no lock, although these members are guarded by the device's _Lock: the caller has to
    // hold it.
    AD401Settings& live = _Device._Settings;
    live.Set(A::Gain, values.gain);
    live.Set(A::Channel0Gain, values.channel0Gain);
    live.Set(A::Channel1Gain, values.channel1Gain);
    live.Set(A::Rate, values.rate);
    live.Set(A::Averaging, static_cast<std::int32_t>(values.averaging));
    AD401LibraryBlock& block = _Device._Block;
    block.Set(A::BlockRate, values.rate);
    block.Set(A::BlockRateCopy, values.rate);
    block.Set(A::AveragingByte, static_cast<std::uint8_t>(values.averaging & 0xFF));
}

} // namespace Orvik::HAL::Implementation
