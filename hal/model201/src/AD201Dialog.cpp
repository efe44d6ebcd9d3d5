/*
 * Keeps the state of the settings dialog for one converter. Field texts pass through FieldsTake,
 * which checks them, and SettingsRecalculate, which asks the library for the scan interval limits
 * these settings allow; OnApply then puts the values into the device's block. The device's block,
 * path and interval flag are touched under its lock in short spans, while messages, files and the
 * host's profile are handled outside it. Init has to run first, since it fills the fields and asks
 * for the first limits.
 */
#include "HAL/Model201/AD201Dialog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <type_traits>

#include "HAL/Implementation/FieldText.h"
#include "HAL/Model201/AD201Layout.h"
#include "HAL/Model201/Converter201.h"
#include "Plintho/Sync/Lock.h"

namespace Orvik::HAL::Implementation {

namespace A = AD201;

namespace {

std::string Format(double value, std::chars_format format, int precision)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, format, precision);
    return std::string(text, result.ptr);
}

} // namespace

CAD201Dialog::CAD201Dialog(CConverter201& device) : _Device(device)
{
    const AD201Settings block = device.SettingsGet();
    // The block counts ports from 0 and the dialog from 1, so a stored 0 is shown as port 1;
    // OnApply subtracts the 1 again.
    _ComPort = static_cast<std::int16_t>(block.Get(A::ComPort) + 1);
    _BaudIndex = static_cast<std::int16_t>(block.Get(A::BaudIndex));
    _LibrarySetting = block.Get(A::LibrarySetting);
    _Filter = static_cast<std::int16_t>(block.Get(A::Filter));
    _Gain = block.Get(A::Gain);
    _Averaging = _AveragingShown = block.Get(A::Averaging);
    _LibraryFlag = block.Get(A::LibraryFlag) != 0 ? 1 : 0;
    _ScanInterval = block.Get(A::ScanInterval);
    _ScanRate = block.Get(A::ScanRate);
    _ScanRateText = Format(_ScanRate, std::chars_format::general, 6);
    // Index 0 gives 4 Hz, 1 gives 40 and 2 gives 400. The clamp keeps an odd index in the block
    // from producing a power too large for the cast.
    _FilterShown = 4 * static_cast<std::int32_t>(std::pow(10, std::clamp<int>(_Filter, 0, FilterPositions)));
}

// Shortens a limit to five decimals by cutting toward zero: 0.123456789 scales to 12345.6789, is
// cut to 12345 and comes back as 0.12345.
double CAD201Dialog::Cut5(double value)
{
    const double scaled = value * 1e5;
    const double nearest = std::round(scaled);
    // A value whose fifth decimal is exact must not lose it to binary
    // fractions (0.29 x 1e5 is 28999.999...).
    const double whole =
        std::fabs(scaled - nearest) <= 1e-12 * std::max(1.0, std::fabs(scaled)) ? nearest : std::trunc(scaled);
    return whole / 1e5;
}

// Finds the exponent of the largest power of two not above the value: 8 and 9 both give 3, while
// 1, 0 or a negative value gives 0. The shift is 64 bits wide so that it cannot overflow beside a
// large 32-bit value.
std::int32_t CAD201Dialog::AveragingPosition(std::int32_t averaging)
{
    std::int32_t position = 0;
    while (position < AveragingPositions && (std::int64_t{1} << (position + 1)) <= averaging)
        ++position;
    return position;
}

void CAD201Dialog::_FieldsShow()
{
    _Fields.comPort = std::to_string(_ComPort);
    _Fields.scanInterval = FieldShown(_ScanInterval);
    _Fields.scanRate = _ScanRateText;
    _Fields.averagingShown = std::to_string(_AveragingShown);
    _Fields.filterShown = std::to_string(_FilterShown);
    _Fields.minimum = FieldShown(_Minimum);
    _Fields.maximum = FieldShown(_MaximumValue);
}

std::optional<CAD201Dialog::Notice> CAD201Dialog::Init()
{
    _Fields.comPort = std::to_string(_ComPort);
    // Index 0 and 6 (where a failed sign-on walk ends) select "9600".
    _Fields.baudPosition = _BaudIndex >= 1 && _BaudIndex <= 5 ? _BaudIndex : 0;
    _Fields.averagingPosition = AveragingPosition(_Averaging);
    _Fields.filterPosition = std::clamp<std::int32_t>(_Filter, 0, FilterPositions);
    _Fields.okEnabled = true;
    _Fields.applyEnabled = false;
    {
        Plintho::Sync::CLock lock(_Device._Lock, -1);
        _SettingsPath = _Device._SettingsPath;
    }
    _FieldsShow();
    return SettingsRecalculate(_Fields);
}

// Both numbers are checked before anything is stored, so a refused field leaves the dialog's state
// as it was. The interval may equal either limit. The scan rate is taken as text only;
// SettingsRecalculate parses it.
std::optional<CAD201Dialog::Notice> CAD201Dialog::FieldsTake(const Fields& fields)
{
    std::int32_t port = 0;
    if (!FieldParse(fields.comPort, port)) return Notice{ComPort, "Please enter an integer."};
    if (port < ComPortMinimum || port > ComPortMaximum)
        return Notice{ComPort, "Please enter an integer between 1 and 100."};
    double interval = 0.0;
    if (!FieldParse(fields.scanInterval, interval)) return Notice{ScanInterval, "Please enter a number."};
    if (interval < _Minimum || interval > _MaximumValue)
        return Notice{ScanInterval, "Please enter a number between " + FieldShown(_Minimum) + " and " +
                                        FieldShown(_MaximumValue) + "."};
    _ComPort = static_cast<std::int16_t>(port);
    _ScanInterval = interval;
    _ScanRateText = fields.scanRate;
    _Fields.comPort = fields.comPort;
    _Fields.scanInterval = fields.scanInterval;
    _Fields.scanRate = fields.scanRate;
    _Fields.baudPosition = std::clamp<std::int32_t>(fields.baudPosition, 0, A::BaudIndexCount - 1);
    _Fields.averagingPosition = std::clamp<std::int32_t>(fields.averagingPosition, 0, AveragingPositions);
    _Fields.filterPosition = std::clamp<std::int32_t>(fields.filterPosition, 0, FilterPositions);
    return std::nullopt;
}

// Tries the fields on the library to renew the interval limits. A refused port or interval comes
// back as a notice, while an unusable scan rate or a library that gives no answer only turns off
// OK and Apply.
std::optional<CAD201Dialog::Notice> CAD201Dialog::SettingsRecalculate(const Fields& fields)
{
    const auto fail = [this] {
        _Fields.okEnabled = false;
        _Fields.applyEnabled = false;
    };
    if (auto refused = FieldsTake(fields)) {
        fail();
        return refused;
    }
    float rate = 0.0f;
    if (!FieldParse(_ScanRateText, rate) || rate < RateMinimum || rate > RateMaximum) {
        fail();
        return std::nullopt;
    }
    _ScanRate = rate;
    _BaudIndex = static_cast<std::int16_t>(_Fields.baudPosition);
    _Filter = static_cast<std::int16_t>(_Fields.filterPosition);
    _Averaging = _AveragingShown = std::int32_t{1} << _Fields.averagingPosition;
    _FilterShown = 4 * static_cast<std::int32_t>(std::pow(10, _Filter));

    // The library computes from the live block: borrow it under the device
    // lock and restore it, so the acquisition thread never sees the trial.
    double maximum = 0.0;
    double minimum = 0.0;
    bool asked = false;
    {
        Plintho::Sync::CLock lock(_Device._Lock, -1);
        if (_Device._Library()) {
            AD201Settings& live = _Device._Settings;
            // The whole block is kept, not just the five values set below, so anything the library
            // writes into it during the check is undone as well.
            const AD201Settings kept = live;
            live.Set(A::ScanRate, _ScanRate);
            live.Set(A::BaudIndex, static_cast<std::uint16_t>(_BaudIndex));
            live.Set(A::Filter, static_cast<std::uint16_t>(_Filter));
            live.Set(A::Averaging, _Averaging);
            live.Set(A::LibraryFlag, static_cast<std::uint16_t>(_LibraryFlag));
            asked = _Device._ScanTimeCheck(maximum, minimum);
            live = kept;
        }
    }
    if (!asked) {
        fail();
        _FieldsShow();
        return std::nullopt;
    }
    std::optional<Notice> notice;
    if (maximum < minimum) {
        notice = Notice{None, MinimumTooHigh};
    } else {
        _Minimum = Cut5(minimum);
        _MaximumValue = Cut5(maximum);
        // New limits reset the interval to the minimum, so one typed earlier is replaced and has
        // to be entered after the other settings.
        _ScanInterval = _Minimum;
    }
    // The folder is kept and the file name replaced: "/data/a.qvh" keeps "/data/", and a path
    // without a slash leaves the bare new name. A later OnApply therefore writes there and not to
    // the path held before.
    const auto slash = _SettingsPath.rfind('/');
    _SettingsPath = (slash == std::string::npos ? std::string() : _SettingsPath.substr(0, slash + 1)) + NewSettingsName;
    _Fields.okEnabled = true;
    _Fields.applyEnabled = true;
    _FieldsShow();
    return notice;
}

// Averaging, filter and scan rate are those of the last SettingsRecalculate, whereas port,
// interval and baud position are the ones just taken from the fields.
std::optional<CAD201Dialog::Notice> CAD201Dialog::OnApply(const Fields& fields)
{
    if (auto refused = FieldsTake(fields)) return refused;
    {
        Plintho::Sync::CLock lock(_Device._Lock, -1);
        AD201Settings& live = _Device._Settings;
        live.Set(A::ScanInterval, _ScanInterval);
        live.Set(A::ComPort, static_cast<std::uint16_t>(_ComPort - 1));
        live.Set(A::BaudIndex, static_cast<std::uint16_t>(_Fields.baudPosition));
        live.Set(A::LibrarySetting, _LibrarySetting);
        live.Set(A::Averaging, _Averaging);
        live.Set(A::Filter, static_cast<std::uint16_t>(_Filter));
        live.Set(A::Gain, _Gain);
        live.Set(A::LibraryFlag, static_cast<std::uint16_t>(_LibraryFlag != 0 ? 1 : 0));
        live.Set(A::ScanRate, _ScanRate);
        _Device._SettingsPath = _SettingsPath;
    }
    _Fields.applyEnabled = false;
    // Neither the message nor the file is handled under the device lock.
    Host::Send(Host::SettingsFileMessage{_SettingsPath});
    std::optional<Notice> notice = _SettingsFileWrite();
    // Requested even when the file could not be written, because the live block has already
    // changed and the hardware must be set up to match.
    _Device._ReconfigureRequest();
    _FieldsShow();
    return notice;
}

// With nothing to apply the fields are still checked, but the device's block is not touched. A
// true result lets the dialog close.
bool CAD201Dialog::OnOk(const Fields& fields, std::optional<Notice>& notice)
{
    notice = _Fields.applyEnabled ? OnApply(fields) : FieldsTake(fields);
    // A refused field keeps the dialog open; a file that could not be
    // written does not.
    return !(notice && notice->control != None);
}

std::optional<CAD201Dialog::Notice> CAD201Dialog::OnSaveSettings(const std::string& path)
{
    _SettingsPath = path;
    return _SettingsFileWrite();
}

// The file has no place for the port, so the port goes to the host's profile, counted from 0, and
// only once the file is saved.
std::optional<CAD201Dialog::Notice> CAD201Dialog::_SettingsFileWrite()
{
    const HardwareSettings settings{_Fields.baudPosition, _Averaging, _Filter, _ScanRate, _ScanInterval};
    if (!CHardwareSettingsFile::Save(_SettingsPath, settings)) return Notice{None, "Warning, could not create file."};
    Host::ProfileIntegerSet(Host::Profile::ComPort, _ComPort - 1);
    Plintho::Sync::CLock lock(_Device._Lock, -1);
    // Lets _ScanIntervalUpdate use the interval in the block, provided it lies between the limits,
    // instead of falling back to the minimum.
    _Device._FileInterval = true;
    return std::nullopt;
}

// Loads the file into the dialog alone: apart from the interval flag, the device keeps its
// settings until OnApply. Interval limits and button states are not renewed here.
std::optional<CAD201Dialog::Notice> CAD201Dialog::OnLoadSettings(const std::string& path)
{
    _SettingsPath = path;
    std::ifstream file;
    if (!CHardwareSettingsFile::RegularOpen(path, file)) return Notice{None, "Warning, could not load file."};
    _ComPort =
        static_cast<std::int16_t>(Host::ProfileIntegerGet(Host::Profile::ComPort, Host::Profile::ComPortDefault) + 1);
    HardwareSettings read{_Fields.baudPosition, _Averaging, _Filter, _ScanRate, std::nullopt};
    const std::size_t count = CHardwareSettingsFile::Read(file, read);
    // Values are read in order, so a count of 2 means baud and averaging were read, and filter and
    // rate keep what the dialog had.
    if (count > 0) {
        _BaudIndex = static_cast<std::int16_t>(read.baudIndex);
        _Fields.baudPosition = read.baudIndex;
    }
    if (count > 1) {
        _Averaging = _AveragingShown = read.averaging;
        _Fields.averagingPosition = AveragingPosition(read.averaging);
    }
    if (count > 2) {
        _Filter = static_cast<std::int16_t>(read.filter);
        _Fields.filterPosition = read.filter;
        _FilterShown = 4 * static_cast<std::int32_t>(std::pow(10, _Filter));
    }
    if (count > 3) {
        _ScanRate = read.scanRate;
        _ScanRateText = Format(read.scanRate, std::chars_format::fixed, 6);
    }
    if (read.scanInterval) _ScanInterval = *read.scanInterval;
    {
        Plintho::Sync::CLock lock(_Device._Lock, -1);
        _Device._FileInterval = read.scanInterval.has_value();
    }
    _FieldsShow();
    return std::nullopt;
}

} // namespace Orvik::HAL::Implementation
