/*
 * Checks a level's unit and sign and stores it with the current time through ValueSet; both
 * getters return that stored number after the same unit check.
 */
#include "output/Percent.h"

#include <stdexcept>

#include "Plintho/Sync/Lock.h"

namespace Orvik::Output::Implementation {

using Plintho::Sync::CLock;

CPercent::CPercent(unsigned short id, unsigned short connection)
    : IO::AOutput(id, connection, Unit::Percent, {Unit::Millivolts, Unit::Percent, Unit::Volts})
{
}

CPercent::~CPercent() = default;

bool CPercent::Available() const
{
    CLock lock(_MutexGet());
    return _available;
}

IO::Reading CPercent::Get(Unit::Type units) const
{
    CLock lock(_MutexGet());
    _UnitsCheck(units);
    return ValueGet();
}

void CPercent::BooleanSet(bool on)
{
    // Goes through the virtual Set, so an override in a derived class receives the level first.
    Set(on ? 1.0 : 0.0, Unit::Boolean);
}

void CPercent::Set(double value, Unit::Type units)
{
    CLock lock(_MutexGet());
    _UnitsCheck(units);
    // Negated because not-a-number fails every ordering comparison and is refused this way too.
    // There is no upper limit: 1.5 is stored as 1.5.
    if (!(value >= 0.0)) throw std::invalid_argument("value");
    ValueSet(value, units, Plintho::System::Time::CTime(true), true);
}

double CPercent::SettingGet(Unit::Type units) const
{
    CLock lock(_MutexGet());
    _UnitsCheck(units);
    return ValueGet().first;
}

void CPercent::_UnitsCheck(Unit::Type units)
{
    if (units != Unit::Percent && units != Unit::Boolean) throw std::invalid_argument("Units");
}

} // namespace Orvik::Output::Implementation
