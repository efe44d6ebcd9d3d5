#include "io/AInput.h"
#include "io/Unit.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace Unit = Orvik::Unit;
using Units = std::set<Unit::Type>;

TEST(Unit, CodesAreTheStoredNumbers)
{
    // The numbers are spelled out rather than taken from the enum, so renumbering an enumerator
    // fails here before saved data is misread.
    const std::pair<Unit::Type, int> codes[] = {
        {Unit::Boolean, 0},
        {Unit::Celsius, 1},
        {Unit::Fahrenheit, 2},
        {Unit::Kelvin, 3},
        {Unit::Milliamps, 4},
        {Unit::Millivolts, 5},
        {Unit::Ohms, 6},
        {Unit::Percent, 7},
        {Unit::Rankine, 8},
        {Unit::Volts, 9},
        {Unit::None, 10},
        {Unit::UserUncalibrated, 256},
        {Unit::ConversionCalibrated, 257},
    };
    for (const auto& [unit, code] : codes)
        EXPECT_EQ(static_cast<int>(unit), code);
}

TEST(Unit, UnitsCompatible)
{
    // Boolean is left out on purpose: the case pairing this set with Boolean relies on them having
    // nothing in common.
    const Units all = {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin,  Unit::Milliamps, Unit::Millivolts,
                       Unit::Ohms,    Unit::Percent,    Unit::Rankine, Unit::Volts};
    struct Case {
        const char* name;
        Units first;
        Units second;
        Units expected; // empty: refused
    };
    const Case cases[] = {
        {"one in common", {Unit::Celsius, Unit::Kelvin}, {Unit::Kelvin, Unit::Millivolts}, {Unit::Kelvin}},
        {"subset",
         {Unit::Millivolts, Unit::Volts},
         {Unit::Millivolts, Unit::Volts, Unit::Ohms},
         {Unit::Millivolts, Unit::Volts}},
        {"disjoint", {Unit::Volts}, {Unit::Ohms}, {}},
        {"measurement units and Boolean", all, {Unit::Boolean}, {}},
        {"empty", {}, {Unit::Volts}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty expectation can stand for a refusal because the function throws rather than
        // return an empty set.
        if (c.expected.empty()) {
            try {
                Unit::UnitsCompatible(c.first, c.second);
                // Reached only when nothing was thrown; without it a missing refusal would pass
                // unnoticed.
                ADD_FAILURE() << "not refused";
            } catch (const xstl::unavailable& e) {
                EXPECT_EQ(std::string(e.what()), "compatible units not available");
            }
        } else {
            EXPECT_EQ(Unit::UnitsCompatible(c.first, c.second), c.expected);
            // Swapping the arguments must not change the result.
            EXPECT_EQ(Unit::UnitsCompatible(c.second, c.first), c.expected);
        }
    }
}

// A device and a point: the channel is read in the lowest common code.
TEST(Unit, UnitsCompatibleOfDeviceAndPoint)
{
    struct Device {
        Units GetUnits() { return {Unit::Millivolts, Unit::Volts}; }
    } device;
    // The overrides are stubs that let the class be instantiated; the test depends only on the
    // units given to the constructor.
    class Point : public Orvik::IO::AInput {
    public:
        explicit Point(Units units)
            : AInput(1, 1, Unit::Volts, std::move(units), Orvik::IO::CCalibration(), Orvik::IO::CCalibration(), true)
        {
        }
        Orvik::IO::Reading Get(const xstl::memento&, Unit::Type) const override { return {}; }
        Orvik::IO::Reading Get(Unit::Type) const override { return {}; }
        xstl::memento IntrinsicGet() const override { return {}; }
        void RawValueProcess() override {}
        void ReferenceSet(const xstl::handle<AInput>&) override {}
        void RawValueSet(Unit::Type, double, Plintho::System::Time::CTime) override {}
    };
    const Point volts({Unit::Millivolts, Unit::Volts, Unit::Ohms});
    // The shared codes are 5 and 9; the set is ordered by code, so begin() gives 5, Millivolts.
    EXPECT_EQ(*Unit::UnitsCompatible(device, volts).begin(), Unit::Millivolts);
    const Point ohms({Unit::Ohms});
    EXPECT_THROW(Unit::UnitsCompatible(device, ohms), xstl::unavailable);
}

} // namespace
