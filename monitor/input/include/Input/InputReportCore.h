// The real-time report without Qt: its rows, the texts of a value, the
// pending map that hands values from the input threads to the user interface
// thread, the pending colours and the closing flag.
//
// Threads: OnValueChange runs on an input thread inside the input's "value"
// notification (the input's locks held) and OnAliasChange on the thread that
// sets an alias. Neither writes a cell nor waits for anybody: under the
// report's lock they put the row's texts into the pending map (the newest
// text of an input wins) and, when no drain is pending, ask for one (a queued
// call that never blocks). The user interface thread then runs Drain and
// writes what it returns. Close sets the closing flag under the lock before
// it detaches the observers, so a notification already running stops and no
// drain is asked for afterwards.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "io/AInput.h"
#include "io/Unit.h"
#include "xstl/command.h"
#include "xstl/handle.h"

namespace Orvik::Input::Implementation {
class CThermocoupleI;
class CDifferentialThermocoupleI;
} // namespace Orvik::Input::Implementation

namespace Orvik::Quorvane::Input {

/// The unit rules the report formats values with (the shell's unit helpers).
struct ReportRules {
    std::function<bool(Unit::Type, double)> valueInRange;
    std::function<std::string(Unit::Type, bool full)> unitName;
    std::function<bool(const Orvik::Input::Implementation::CThermocoupleI&, Unit::Type, double)> polynomialExceeded;
    std::function<bool(const Orvik::Input::Implementation::CThermocoupleI&)> thermocoupleReferenceOutOfRange;
    std::function<bool(const Orvik::Input::Implementation::CDifferentialThermocoupleI&)>
        differentialReferenceOutOfRange;
};

/// The profile's precisions, read on the user interface thread.
struct ReportPrecisions {
    static constexpr int Default = 4;
    int thermocouple = Default;
    int thermistor = Default;
};

/// The cells a value writes: columns 2, 3 and 4.
struct RowTexts {
    std::string value;
    std::string unit;
    std::string time;
    bool operator==(const RowTexts&) const = default;
};

/// What one drain hands the user interface thread.
struct ReportDrain {
    std::map<unsigned short, RowTexts> values;
    std::map<unsigned short, std::string> aliases;
    /// One colour a row, when colours were set since the last drain.
    std::optional<std::vector<std::uint32_t>> rowColours;
    bool Empty() const { return values.empty() && aliases.empty() && !rowColours; }
};

/// How an input's value is shown: the decimals and the roles of its class.
struct ValueStyle {
    int precision = 2;
    bool thermocouple = false;
    bool reference = false; // a thermistor aliased exactly "REF"
};

/// Decimals by the input's class, then by the unit (mA and mV 7, V 9).
ValueStyle ValueStyleOf(const IO::AIO& input, Unit::Type units, const ReportPrecisions& precisions);
/// "    OPEN" outside the unit's range; "* <value> <unit>" when marked;
/// otherwise the value right-aligned in 8 characters, a blank and the unit.
/// The value has `precision` decimals and no minus when it reads as zero.
std::string ValueText(double value, Unit::Type units, int precision, bool marked, const ReportRules& rules);
/// The report as text: a header, then each row's four cells padded with
/// blanks to 20, 15 and 12 characters (never cut), lines ended by CR LF.
std::string ClipboardText(const std::vector<std::array<std::string, 4>>& rows);

class CInputReportCore {
public:
    static constexpr std::uint32_t White = 0xFFFFFF;

    /// Asks the user interface thread to run Drain soon; never waits.
    using DrainRequest = std::function<void()>;
    /// Hands an input whose value changed to the main window (0x46b).
    using ValuePost = std::function<void(const xstl::handle<IO::AIO>&)>;

    struct Row {
        unsigned short id = 0;
        xstl::handle<IO::AInput> input;
    };

    CInputReportCore(ReportRules rules, DrainRequest drain, ValuePost post);
    /// Closes when Close was not called.
    ~CInputReportCore();
    CInputReportCore(const CInputReportCore&) = delete;
    CInputReportCore& operator=(const CInputReportCore&) = delete;

    /// One row for every user-visible input, in the order given; attaches to
    /// their "aspect.alias" and "value". User interface thread, once.
    void Fill(const std::vector<xstl::handle<IO::AInput>>& inputs);
    /// User interface thread; fixed after Fill.
    const std::vector<Row>& RowsGet() const { return _rows; }
    /// The row of an id; unavailable "Index <id> not found in
    /// CInputReport::ItemGet()" without one.
    int RowOf(unsigned short id) const;

    /// Replaces the pending colours (by input id) and asks for a drain.
    void ColorsSet(const std::map<unsigned short, std::uint32_t>& colours);
    /// User interface thread: takes what waits and hands over the
    /// precisions the next values use. Empty once closing.
    ReportDrain Drain(const ReportPrecisions& precisions);
    /// Stops value and colour updates, then detaches the observers.
    void Close();
    bool ClosingGet() const;
    bool ReferenceOutOfRangeGet() const { return _referenceOutOfRange; }

    /// The observers' bodies (the input's thread).
    void OnValueChange(IO::AIO& input);
    void OnAliasChange(IO::AIO& input);

private:
    void DrainAsk_(); // caller holds _lock

    const ReportRules _rules;
    const DrainRequest _drainRequest;
    const ValuePost _valuePost;
    xstl::mem_cmd1_ref_t<void, IO::AIO&, CInputReportCore> _valueObserver;
    xstl::mem_cmd1_ref_t<void, IO::AIO&, CInputReportCore> _aliasObserver;

    std::vector<Row> _rows; // written by Fill before any observer runs
    std::map<unsigned short, int> _rowById;

    // Guards every member below; innermost (taken under the inputs' locks,
    // never held while calling anything that waits).
    mutable std::mutex _lock;
    bool _closing = false;
    bool _drainPending = false;
    std::map<unsigned short, RowTexts> _values;
    std::map<unsigned short, std::string> _aliases;
    std::map<unsigned short, std::uint32_t> _coloursPending;
    bool _coloursWaiting = false;
    std::vector<std::uint32_t> _rowColours;
    ReportPrecisions _precisions;

    // The reference state of the last custom-polynomial thermocouple shown.
    std::atomic<bool> _referenceOutOfRange{false};
};

} // namespace Orvik::Quorvane::Input
