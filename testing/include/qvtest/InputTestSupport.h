// Helpers of the input and output implementation tests: calibrations, times,
// reference probes and an observer that counts "value" notifications.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plintho/System/Time/CTime.h"
#include "input/SolidState.h"
#include "io/AIO.h"
#include "io/Aspects.h"
#include "xstl/command.h"
#include "xstl/handle.h"

namespace InputTest {

namespace Unit = Orvik::Unit;
using Orvik::IO::AInput;
using Orvik::IO::CCalibration;
using Plintho::System::Time::CTime;

/// The user calibration the device engine's factory passes: c0 0, c1 1.
inline CCalibration Identity()
{
    return CCalibration({{0.0, {0.0, 1.0}}});
}

/// offset + slope · x.
inline CCalibration Line(double offset, double slope)
{
    return CCalibration({{0.0, {offset, slope}}});
}

/// A constant.
inline CCalibration Constant(double value)
{
    return CCalibration({{0.0, {value}}});
}

/// A time of day on a fixed date.
inline CTime At(int second)
{
    CTime time;
    time.year = 2024;
    time.month = 5;
    time.dayOfWeek = 5;
    time.day = 17;
    time.hour = 10;
    time.second = second;
    return time;
}

/// Stores a raw reading and converts it.
inline void Feed(AInput& input, Unit::Type units, double raw, int second = 1)
{
    input.RawValueSet(units, raw, At(second));
    input.RawValueProcess();
}

/// A reference probe reading `celsius`: a solid-state sensor fed kelvin.
inline xstl::handle<AInput> Probe(unsigned short id, double celsius)
{
    auto* probe = new Orvik::Input::Implementation::CSolidState(id, 1, CCalibration(), Identity(), 1.0,
                                                                xstl::handle<AInput>(), true);
    xstl::handle<AInput> handle(probe);
    Feed(*probe, Unit::Kelvin, celsius + 273.15);
    return handle;
}

/// Counts the "value" notifications of the points it watches; declare it
/// before the points so that it outlives them.
class ValueCounter : public xstl::unary_cmd<void, Orvik::IO::AIO&> {
public:
    void Watch(Orvik::IO::AIO& point) { point.attach(Orvik::IO::Aspect::Value, this); }
    void operator()(Orvik::IO::AIO&) override { ++count; }
    int count = 0;
};

/// The call throws E whose text is `text`.
template <class E> void ExpectThrowText(const std::function<void()>& call, const std::string& text)
{
    try {
        call();
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    } catch (const E& e) {
        EXPECT_EQ(std::string(e.what()), text);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other exception: " << e.what();
    }
}

/// Limits of a custom thermocouple's two polynomials, and whether a
/// conversion falls back to the standard type with them.
struct LimitCase {
    const char* what;
    double firstLow, firstHigh, secondLow, secondHigh;
    bool fallsBack;
};

/// Both limit tests of the custom types are strict: a reference or a result
/// equal to a limit falls back, one a step inside does not. `reference` and
/// `result` are the very numbers the tests compare.
inline std::vector<LimitCase> StrictLimitCases(double reference, double result)
{
    const double below = -std::numeric_limits<double>::infinity();
    const double above = std::numeric_limits<double>::infinity();
    return {
        {"reference on the lower limit", reference, reference + 50.0, -100.0, 1000.0, true},
        {"reference on the upper limit", reference - 50.0, reference, -100.0, 1000.0, true},
        {"reference just inside", std::nextafter(reference, below), std::nextafter(reference, above), -100.0, 1000.0,
         false},
        {"result on the lower limit", -50.0, 100.0, result, result + 100.0, true},
        {"result on the upper limit", -50.0, 100.0, result - 100.0, result, true},
        {"result just inside", -50.0, 100.0, std::nextafter(result, below), std::nextafter(result, above), false},
    };
}

} // namespace InputTest
