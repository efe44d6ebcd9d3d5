// The logic of the "Log Input/Output Settings" dialog (template 200): which
// inputs a new log records and in which unit, the statistics it writes, and
// its interval, or the hardware's scan interval ("Direct"). It works on the
// caller's database information and writes into it on OK. In its read-only
// form it shows a log's settings and changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Database/QuorvaneDb.h"
#include "io/Unit.h"

namespace Orvik::Quorvane::Database {

/// An input as the dialog offers it.
struct LogIOInput {
    std::uint16_t id = 0;
    std::string alias;
    Unit::Type defaultUnit = Unit::Celsius;
    std::set<Unit::Type> supported;
    bool visible = true;
};

/// Where the dialog finds the inputs and the hardware's scan intervals: the
/// device engine in the program, tables in tests.
class ILogIOSource {
public:
    virtual ~ILogIOSource() = default;
    /// Every input, ascending id.
    virtual std::vector<LogIOInput> InputsGet() = 0;
    /// The scan interval of every hardware device in seconds, in device order.
    virtual std::vector<double> ScanIntervalsGet() = 0;
};

class CLogIOModel {
public:
    static constexpr char Caption[] = "Log Input/Output Settings";
    static constexpr char NoChannelText[] = "Please select the channels of interest\nby clicking in the checkboxes.";
    static constexpr char NoStatisticText[] =
        "Please select one or more statistics of interest\nby clicking in the checkboxes.";
    static constexpr char NotANumberText[] = "Please enter a number.";
    static constexpr char RangeText[] = "Please enter a number between 0.001 and 1e+11.";

    enum Control : int {
        ModeGroup = 1176,
        Timed = 1159,
        Direct = 1160,
        IntervalGroup = 1161,
        Interval = 1144,
        IntervalUnit = 1118,
        Instantaneous = 1227,
        Average = 1065,
        Stddev = 1231,
        Max = 1229,
        Min = 1230,
        Spread = 1232,
    };
    /// The statistic boxes in the order of their mask bits 1, 2, 4, ... 32.
    static constexpr std::array<int, 6> StatisticControls = {Instantaneous, Average, Stddev, Max, Min, Spread};
    static constexpr const char* UnitNames[] = {"Days", "Hours", "Minutes", "Seconds", "Milliseconds"};

    struct Row {
        std::uint16_t id = 0;
        std::string alias;
        Unit::Type unit = Unit::Celsius;
        bool checked = false;
    };

    /// What the user left in the controls when pressing OK.
    struct Controls {
        std::string interval;
        int unit = 3;
        std::array<bool, 6> statistics{};
    };

    /// New-log form when `info`'s channel map is empty; otherwise the
    /// read-only form of a log, each row named by `storedAliases`, the alias
    /// its database keeps for the id.
    CLogIOModel(CQuorvaneDb::Info& info, const std::map<std::uint16_t, std::string>& storedAliases,
                ILogIOSource& source);

    bool ReadOnlyGet() const { return _readOnly; }
    const std::vector<Row>& RowsGet() const { return _rows; }
    bool AllCheckedGet() const { return _allChecked; }
    std::string IntervalTextGet() const { return _intervalText; }
    int IntervalUnitGet() const { return _intervalUnit; }
    bool DirectGet() const { return _direct; }
    /// The interval controls take input ("Timed" and not read-only).
    bool IntervalEnabledGet() const { return !_direct && !_readOnly; }
    const std::array<bool, 6>& StatisticsGet() const { return _statistics; }

    void TimedChoose();
    /// The interval becomes the scan interval of the first device that has
    /// one, else one second.
    void DirectChoose();

    /// A click on a row's check: selects the channel in its row's unit or
    /// leaves it out. Nothing in the read-only form.
    void ChannelToggle(std::size_t row);
    /// The "Select All" header: every channel in, then every channel out.
    void SelectAllClick();
    /// The units the row's input can be logged in, full names, ascending
    /// code; unavailable when it has none in common with the offered ones.
    std::vector<std::string> UnitsOffered(std::size_t row);
    /// A new unit for a selected channel; false (refused) for one not selected.
    bool UnitEdit(std::size_t row, const std::string& name);

    /// OK: nullopt when the dialog may close, the information written;
    /// otherwise the message to show and the dialog stays open.
    std::optional<std::string> Ok(const Controls& controls);

private:
    void _ChannelsFill(const std::map<std::uint16_t, std::string>& storedAliases);
    std::vector<double> _PositiveScanIntervals();

    CQuorvaneDb::Info& _info;
    ILogIOSource& _source;
    std::vector<LogIOInput> _inputs; // by row in the new-log form
    std::vector<Row> _rows;
    bool _readOnly = false;
    bool _allChecked = false;
    bool _direct = false;
    std::string _intervalText;
    int _intervalUnit = 3;
    std::array<bool, 6> _statistics{};
};

} // namespace Orvik::Quorvane::Database
