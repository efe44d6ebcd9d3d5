// The logic of the "X Axis Settings" dialog (template 196): the time axis
// and sampling of one input monitor's chart, balanced against the chart
// memory budget all monitors share. It works on the caller's copy of the
// chart settings; the widget moves the control contents in and out and
// shows DisplayGet. The input chart also builds one, never shown, for the
// automatic optimisation at a chart's first display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Input/ChartMemory.h"
#include "Input/ChartSettings.h"

namespace Orvik::Quorvane::Input {

class CChartDialog {
public:
    static constexpr char Caption[] = "X Axis Settings";

    /// Control ids of the template.
    enum Control : std::int32_t {
        Scrolling = 1117,
        Optimize = 1200,
        Units = 1133,
        Duration = 1134,
        Page = 1135,
        DecimalPlaces = 1137,
        TickMarks = 1142,
        ScansPerPixel = 1241,
    };

    /// The editable controls' contents.
    struct Controls {
        std::string duration;
        std::string page;
        std::string tick;
        std::string decimals;
        bool scrolling = false;
        std::string unit;
        std::string scansPerPixel;
    };

    /// A refused control: the one to focus and the text to show.
    struct Failure {
        Control control;
        std::string message;
    };

    /// What the dialog shows besides the edits.
    struct Display {
        std::string updateInterval;     // static 1168, seconds
        bool memoryUsedEnabled = false; // label 1169 "Memory Used:"
        bool hardwareLimitEnabled = false;
        int progress = 0;        // progress 1239, 0-100
        std::string percentText; // text 1240
        std::string pagesText;   // static 1171
        std::string unitLabel;   // labels 1136, 1138, 1139
        bool pageControlsEnabled = false;
    };

    /// The four unit texts the unit list offers.
    static std::vector<std::string> UnitTexts();

    /// Reads the settings and works out this chart's budget; a budget of 0
    /// becomes 10 readings, added to the program's total and free memory.
    CChartDialog(ChartSettings& settings, CChartMemory& memory);

    Controls ControlsGet() const;
    Display DisplayGet() const;

    // Handlers: each reads the controls (a refusal changes nothing and is
    // returned), acts, and writes the controls back into the settings.
    std::optional<Failure> DurationChanged(const Controls& controls);
    /// Does nothing while the page text is empty.
    std::optional<Failure> PageChanged(const Controls& controls);
    std::optional<Failure> ScansPerPixelChanged(const Controls& controls);
    std::optional<Failure> ScrollingClicked(const Controls& controls);
    /// The unit is controls.unit.
    std::optional<Failure> UnitChosen(const Controls& controls);
    /// The "Optimize" button.
    void OptimizeClicked();
    /// The optimisation without the dialog; false does nothing.
    void OptimizeAutomatic(bool run);
    /// OK: nullopt when the dialog closes, having stored the settings and
    /// moved this chart's share of the budget.
    std::optional<Failure> Ok(const Controls& controls);

    std::int64_t BudgetGet() const { return _budget; }
    double UpdateIntervalGet() const { return _updateInterval; }
    std::int32_t MemoryPercentGet() const { return _percent; }
    double MemoryIntervalGet() const { return _memoryInterval; }

private:
    std::optional<Failure> Read_(const Controls& controls);
    /// Reads the controls, applies, writes them back.
    std::optional<Failure> Handle_(const Controls& controls, void (CChartDialog::*apply)());
    void UnitApply_();
    void Exchange_();
    void Recompute_();
    void DurationApply_();
    void PageApply_();
    void ScrollingApply_();
    void Optimize_();
    std::int32_t PercentOf_(double used) const;
    double MemoryIntervalOf_() const;
    std::int32_t PagesOf_() const;

    ChartSettings& _s;
    CChartMemory& _memory;
    std::string _durationText;
    std::string _pageText;
    std::string _tickText;
    std::string _decimalsText;
    bool _scrolling = false;
    std::string _unitText;
    double _updateInterval = 0.0; // seconds
    std::int32_t _scansPerPixel = 1;
    std::int64_t _budget = 0;
    std::int32_t _percent = 0;
    bool _percentUncapped = false; // the optimisation shows the figure above 100 too
    double _hardwareInterval = 0.0;
    double _memoryInterval = 0.0;
    double _scale = 1.0;
    std::int64_t _bytesPerReading = 8;
};

} // namespace Orvik::Quorvane::Input
