/*
 * Edits a converter's averaging, discard count and scan rate as texts. Validate parses them,
 * checks the limits, works out the interval and decides which buttons are enabled. OnApply repeats
 * the checks, writes to the converter under its lock, then tells the host the settings path and
 * requests a reconfiguration.
 */
#include "HAL/Implementation/ScanSettingsDialog.h"

#include "HAL/Implementation/FieldText.h"
#include "HAL/Implementation/VendorConverter.h"
#include "Plintho/Sync/Lock.h"

namespace Orvik::HAL::Implementation {

AScanSettingsDialog::AScanSettingsDialog(AVendorConverter& device, const Values& values, double interval)
    : _Converter(device), _Values(values), _Interval(interval)
{
    _Show();
    _Fields.okEnabled = true;
    _Fields.applyEnabled = false;
}

void AScanSettingsDialog::_Show()
{
    _Fields.averaging = std::to_string(_Values.averaging);
    _Fields.discard = std::to_string(_Values.discard);
    _Fields.rate = FieldShown(_Values.rate);
    _Fields.interval = FieldShown(_Interval);
}

std::optional<AScanSettingsDialog::Notice> AScanSettingsDialog::Init()
{
    {
        Plintho::Sync::CLock lock(_Converter._Lock, -1);
        // Copied under the converter's lock; the dialog works on this copy until OnApply writes it
        // back.
        _SettingsPath = _Converter._SettingsPath;
    }
    // Runs the checks on the starting texts, so the buttons are right before the first edit.
    return Validate(_Fields);
}

std::optional<AScanSettingsDialog::Notice> AScanSettingsDialog::_Take(const Fields& fields, Values& values) const
{
    // Starts from the current values, so that a discard count that is not shown keeps its number.
    // After a notice, values may be half filled and the callers drop them.
    values = _Values;
    if (!FieldParse(fields.averaging, values.averaging)) return Notice{Averaging, "Please enter a positive integer."};
    if (DiscardShown() && !FieldParse(fields.discard, values.discard))
        return Notice{Discard, "Please enter a positive integer."};
    if (!FieldParse(fields.rate, values.rate)) return Notice{ScanRate, "Please enter a number."};
    return std::nullopt;
}

bool AScanSettingsDialog::_Runnable(const Values& values) const
{
    // Written so that a rate that is no number fails both comparisons and is refused.
    return values.rate >= RateMinimum && values.rate <= RateMaximum && values.averaging != 0 &&
           values.averaging <= CSettingsRepair::AveragingMaximum && !_AveragingRefused(values.averaging);
}

// Text that does not parse returns a notice; a number out of range returns none and only disables
// the buttons. In both cases _Values and _Interval keep the last good state.
std::optional<AScanSettingsDialog::Notice> AScanSettingsDialog::Validate(const Fields& fields)
{
    _Fields.averaging = fields.averaging;
    _Fields.discard = fields.discard;
    _Fields.rate = fields.rate;
    Values values;
    const auto refuse = [this] {
        _Fields.okEnabled = false;
        _Fields.applyEnabled = false;
    };
    if (auto notice = _Take(fields, values)) {
        refuse();
        return notice;
    }
    if (!_Runnable(values)) {
        refuse();
        return std::nullopt;
    }
    _Values = values;
    _Interval = _IntervalOf(values);
    _Show();
    _Fields.okEnabled = true;
    _Fields.applyEnabled = true;
    return std::nullopt;
}

std::optional<AScanSettingsDialog::Notice> AScanSettingsDialog::OnApply(const Fields& fields)
{
    Values values;
    if (auto notice = _Take(fields, values)) return notice;
    // Validate keeps Apply disabled for values the device cannot run.
    if (!_Runnable(values)) return std::nullopt;
    _Values = values;
    {
        // This lock covers only the writing and ends before the host and the converter are called
        // below.
        Plintho::Sync::CLock lock(_Converter._Lock, -1);
        _Write(_Values);
        _Converter._SettingsPath = _SettingsPath;
    }
    _Fields.applyEnabled = false;
    Host::Send(Host::SettingsFileMessage{_SettingsPath});
    _Converter._ReconfigureRequest();
    return std::nullopt;
}

std::optional<AScanSettingsDialog::Notice> AScanSettingsDialog::OnOk(const Fields& fields)
{
    // Apply is off after a completed OnApply, so OK does not write the same values twice.
    if (_Fields.applyEnabled) return OnApply(fields);
    return std::nullopt;
}

} // namespace Orvik::HAL::Implementation
