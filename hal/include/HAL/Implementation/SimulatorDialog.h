// The logic of the "Simulator Configuration" dialog (template 172): the four
// values, their data exchange with the control texts and the range checks.
// The widget of the UI library only moves texts in and out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "HAL/HostServices.h"
#include "HAL/Implementation/SimulatorSettings.h"

namespace Orvik::HAL::Implementation {

class CSimulatorDialog : public Host::ISettingsDialog {
public:
    static constexpr char Caption[] = "Simulator Configuration";

    /// Control ids of the template.
    enum Control : std::int32_t { Period = 1059, Randomize = 1060, Low = 1061, High = 1062 };

    static constexpr std::uint32_t PeriodMaximum = 4000000;
    static constexpr double RangeMaximum = 400.0;

    /// The controls' contents.
    struct Fields {
        std::string period;
        bool randomize = false;
        std::string low;
        std::string high;
    };

    /// A refused field: the control to focus and the text to show.
    struct Failure {
        Control control;
        std::string message;
    };

    std::int32_t TemplateGet() const override { return Host::Dialog::Simulator; }

    /// The values (all 0 until the device copies its settings in).
    const SimulatorSettings& SettingsGet() const { return _settings; }
    void SettingsSet(const SimulatorSettings& settings) { _settings = settings; }

    /// The values as control texts.
    Fields FieldsGet() const;
    /// Takes the control texts in the order randomize, low, period, high, each
    /// with its range check; the first refused field is returned and then
    /// nothing changes.
    std::optional<Failure> FieldsSet(const Fields& fields);

private:
    SimulatorSettings _settings{0.0, 0.0, false, 0};
};

} // namespace Orvik::HAL::Implementation
