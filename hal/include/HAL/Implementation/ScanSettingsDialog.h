// The logic shared by the settings dialogs of the USB and network converters
// (templates 226 and 1541): averaging, discard count (where the converter has
// one) and scan rate, the minimum scan interval that follows, and Apply, which
// writes the values into the running device and has it reconfigure itself on
// its acquisition thread. The widget of the UI library only moves control
// texts in and out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "HAL/HostServices.h"

namespace Orvik::HAL::Implementation {

class AVendorConverter;

class AScanSettingsDialog : public Host::ISettingsDialog {
public:
    static constexpr char Instruction[] =
        "Adjust hardware settings below, to apply changes without exiting the dialog, use the apply button. ";
    static constexpr double RateMinimum = 10.0;
    static constexpr double RateMaximum = 1024.0;

    /// Control ids of the templates.
    enum Control : std::int32_t {
        None = 0,
        Ok = 1,
        Cancel = 2,
        SaveSettings = 3,
        LoadSettings = 4,
        Averaging = 1065,
        Apply = 1078,
        ScanRate = 1102,
        Discard = 1107,
        MinimumInterval = 1201,
    };

    /// What the controls hold; the widget sets the editable ones before each
    /// operation and shows all of them after it.
    struct Fields {
        std::string averaging;
        std::string discard;
        std::string rate;
        std::string interval;
        bool okEnabled = true;
        bool applyEnabled = false;
    };

    /// The platform's data-exchange message for a field that holds no number.
    struct Notice {
        Control control = None;
        std::string text;
    };

    /// The values the dialog edits, and those it writes back unchanged.
    struct Values {
        double gain = 1.0;
        double channel0Gain = 1.0;
        double channel1Gain = 1.0;
        double rate = 0.0;
        std::uint32_t averaging = 0;
        std::uint32_t discard = 0;
    };

    virtual const char* CaptionGet() const = 0;
    /// The template has the discard field (1107).
    virtual bool DiscardShown() const = 0;

    /// OnInitDialog: the device's settings path, then Validate.
    std::optional<Notice> Init();
    const Fields& FieldsGet() const { return _Fields; }
    const Values& ValuesGet() const { return _Values; }
    double IntervalGet() const { return _Interval; }

    /// After every edit change: takes the fields; refuses a field that holds
    /// no number, a rate outside 10-1024 Hz and an averaging the converter
    /// cannot use (OK and Apply disabled); otherwise shows the minimum scan
    /// interval and enables OK and Apply. Nothing changes in the device.
    std::optional<Notice> Validate(const Fields& fields);
    /// The values into the device under its lock, Apply disabled, the settings
    /// file reported to the main window (after the lock is let go), the
    /// device reconfigured. Fields that hold no number: nothing happens.
    std::optional<Notice> OnApply(const Fields& fields);
    /// OK: Apply first while it is enabled.
    std::optional<Notice> OnOk(const Fields& fields);

protected:
    /// Starts from the device's values and its scan interval.
    AScanSettingsDialog(AVendorConverter& device, const Values& values, double interval);

    /// Minimum scan interval of these values on the device.
    virtual double _IntervalOf(const Values& values) = 0;
    /// An averaging the converter cannot run beyond those no converter can
    /// (0, or above the maximum of a settings block), which every dialog
    /// refuses.
    virtual bool _AveragingRefused(std::uint32_t) const { return false; }
    /// Writes the values into the device; its lock is held.
    virtual void _Write(const Values& values) = 0;

private:
    std::optional<Notice> _Take(const Fields& fields, Values& values) const;
    void _Show();
    /// Rate within 10-1024 Hz and an averaging the converter can run.
    bool _Runnable(const Values& values) const;

    AVendorConverter& _Converter;
    Values _Values;
    double _Interval;
    std::string _SettingsPath;
    Fields _Fields;
};

} // namespace Orvik::HAL::Implementation
