/*
 * Holds an output's tolerance and routes values in default units to the unit-aware Set and
 * SettingGet of the derived class.
 */
#include "io/AOutput.h"

#include <stdexcept>

#include "Plintho/Sync/Lock.h"
#include "io/Aspects.h"

namespace Orvik::IO {

using Plintho::Sync::CLock;

AOutput::AOutput(unsigned short id, unsigned short connection, Unit::Type defaultUnits,
                 std::set<Unit::Type> unitsSupported)
    : AIO(id, connection, defaultUnits, std::move(unitsSupported), CCalibration(), CCalibration())
{
    publish(Aspect::Tolerance);
}

AOutput::~AOutput() = default;

Reading AOutput::Get(const xstl::memento&, Unit::Type) const
{
    return {0.0, Plintho::System::Time::CTime()};
}

xstl::memento AOutput::IntrinsicGet() const
{
    return xstl::memento();
}

void AOutput::Tolerate(double tolerance)
{
    CLock lock(_MutexGet());
    _tolerance = tolerance;
    notify(Aspect::Tolerance, *this);
}

double AOutput::ToleranceGet() const
{
    CLock lock(_MutexGet());
    return _tolerance;
}

void AOutput::Set(double value)
{
    const Unit::Type units = DefUnitsGet();
    // Whatever the derived Set throws is replaced, so a caller cannot tell a refused unit from a
    // refused number: "Units" and "value" from CPercent both arrive as "Value".
    try {
        Set(value, units);
    } catch (...) {
        throw std::invalid_argument("Value");
    }
}

double AOutput::_DataGet() const
{
    // Reads SettingGet rather than Get, because a derived class may report another level than it
    // stores, as negative logic does.
    return SettingGet(DefUnitsGet());
}

} // namespace Orvik::IO
