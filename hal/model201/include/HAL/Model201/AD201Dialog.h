// The logic of the model 201's "Hardware Configuration" dialog (template
// 174): the dialog's values, the data exchange with the control texts and
// their checks, the recalculation of the permitted scan interval through the
// converter library, apply, and saving and loading hardware settings files.
// The widget of the UI library only moves control contents in and out and
// shows the notices these operations return.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "HAL/HostServices.h"
#include "HAL/Model201/HardwareSettingsFile.h"

namespace Orvik::HAL::Implementation {

class CConverter201;

class CAD201Dialog : public Host::ISettingsDialog {
public:
    static constexpr char Caption[] = "Hardware Configuration";
    static constexpr char Instruction[] =
        "Adjust hardware settings below, to apply changes without exiting the dialog, use the apply button. You must "
        "wait for the hardware to re-initialize with each time a change is applied.";
    static constexpr char FileFilter[] = "Quorvane Hardware Settings (*.qvh)|*.qvh|All Files(*.*)|*.*||";
    static constexpr char FileExtension[] = "qvh";
    /// The baud box's entries; the item data of each is its position.
    static constexpr const char* BaudTexts[] = {"9600", "4800", "2400", "1200", "600", "300"};
    static constexpr std::int32_t AveragingPositions = 15; ///< slider 0-15, averaging 2^position
    static constexpr std::int32_t FilterPositions = 2;     ///< slider 0-2
    static constexpr std::int32_t ComPortMinimum = 1;
    static constexpr std::int32_t ComPortMaximum = 100;
    static constexpr float RateMinimum = 10.0f;
    static constexpr float RateMaximum = 1024.0f;
    static constexpr double MaximumStart = 50000.0;
    static constexpr char NewSettingsName[] = "new_settings.qvh";
    static constexpr char MinimumTooHigh[] =
        "Scan Interval Minimum has been set too high.  This can happen if, for example, Averaging is set too high.  "
        "Please correct your settings and try again.";

    /// Control ids of the template.
    enum Control : std::int32_t {
        None = 0,
        Ok = 1,
        Cancel = 2,
        SaveSettings = 3,
        LoadSettings = 4,
        Apply = 1078,
        BaudBox = 1082,
        ScanInterval = 1100,
        ScanRate = 1102,
        Maximum = 1103,
        AveragingSlider = 1104,
        AveragingShown = 1105,
        FilterSlider = 1106,
        FilterShown = 1107,
        Minimum = 1109,
        ComPort = 1247,
    };

    /// What the controls hold. The widget sets the editable ones before each
    /// operation and shows all of them after it.
    struct Fields {
        std::string comPort;
        std::int32_t baudPosition = 0;
        std::int32_t averagingPosition = 0;
        std::int32_t filterPosition = 0;
        std::string scanInterval;
        std::string scanRate;
        // Shown only.
        std::string averagingShown;
        std::string filterShown;
        std::string minimum;
        std::string maximum;
        bool okEnabled = true;
        bool applyEnabled = false;
    };

    /// Something to show the user in a message box; `control` is the field
    /// to focus afterwards (None: no field).
    struct Notice {
        Control control = None;
        std::string text;
    };

    /// Copies the device's settings block into the dialog's values.
    explicit CAD201Dialog(CConverter201& device);

    std::int32_t TemplateGet() const override { return Host::Dialog::Converter201; }

    /// The dialog is shown: the controls from the values, then
    /// SettingsRecalculate.
    std::optional<Notice> Init();
    const Fields& FieldsGet() const { return _Fields; }
    /// File name the save and load boxes offer.
    const std::string& SettingsPathGet() const { return _SettingsPath; }

    /// Reads the editable controls into the values with their checks: COM
    /// port 1-100, scan interval between minimum and maximum. A refused field
    /// comes back and nothing changes.
    std::optional<Notice> FieldsTake(const Fields& fields);
    /// After a change of rate, baud, averaging or filter: asks the library for
    /// the permitted interval with these settings (the device's live block
    /// borrowed under its lock and restored). OK and Apply are enabled when it
    /// succeeds, disabled when not.
    std::optional<Notice> SettingsRecalculate(const Fields& fields);
    /// Apply (and OK while Apply is enabled): the values into the device, the
    /// settings file written, the device reconfigured.
    std::optional<Notice> OnApply(const Fields& fields);
    /// OK: Apply first when it is enabled; true when the dialog may close.
    bool OnOk(const Fields& fields, std::optional<Notice>& notice);
    /// Save Settings, once FieldsTake accepted the controls and the user
    /// chose `path`. The device is not changed.
    std::optional<Notice> OnSaveSettings(const std::string& path);
    /// Load Settings with the file the user chose: the values into the dialog
    /// only.
    std::optional<Notice> OnLoadSettings(const std::string& path);

    // The values (tests).
    std::int32_t AveragingGet() const { return _Averaging; }
    std::int32_t FilterGet() const { return _Filter; }
    float ScanRateGet() const { return _ScanRate; }
    double ScanIntervalGet() const { return _ScanInterval; }
    double MinimumGet() const { return _Minimum; }
    double MaximumGet() const { return _MaximumValue; }

    /// The value cut (not rounded) to 5 decimal places.
    static double Cut5(double value);
    /// Largest p (0-15) with 2^p <= averaging; 0 for averaging below 2.
    static std::int32_t AveragingPosition(std::int32_t averaging);

private:
    std::optional<Notice> _SettingsFileWrite();
    void _FieldsShow();

    CConverter201& _Device;
    std::int16_t _ComPort = 1;
    std::int16_t _BaudIndex = 0;
    std::uint16_t _LibrarySetting = 0;
    std::int16_t _Filter = 0;
    std::uint16_t _Gain = 0;
    std::int32_t _Averaging = 0;
    float _ScanRate = 0.0f;
    std::int32_t _AveragingShown = 0;
    std::int32_t _LibraryFlag = 0;
    std::int32_t _FilterShown = 0;
    double _ScanInterval = 0.0;
    double _Minimum = 0.0;
    double _MaximumValue = MaximumStart;
    std::string _ScanRateText;
    std::string _SettingsPath;
    Fields _Fields;
};

} // namespace Orvik::HAL::Implementation
