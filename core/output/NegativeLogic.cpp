/*
 * Inverts on the way in and again in Get, while the inherited SettingGet yields the stored
 * complement: level 0.25 is stored as 0.75 and read back as 0.25.
 */
#include "output/NegativeLogic.h"

#include "Plintho/Sync/Lock.h"

namespace Orvik::Output::Implementation {

using Plintho::Sync::CLock;

CNegativeLogic::CNegativeLogic(unsigned short id, unsigned short connection) : CPercent(id, connection) {}

CNegativeLogic::~CNegativeLogic() = default;

IO::Reading CNegativeLogic::Get(Unit::Type units) const
{
    CLock lock(_MutexGet());
    const IO::Reading stored = CPercent::Get(units);
    return {1.0 - stored.first, stored.second};
}

void CNegativeLogic::BooleanSet(bool on)
{
    CPercent::Set(on ? 0.0 : 1.0, Unit::Boolean);
}

void CNegativeLogic::Set(double value, Unit::Type units)
{
    // A level of 1.25 gives -0.25 and is stored as 0.0, so Get then returns 1.0. Not-a-number
    // passes the clamp and is refused by CPercent::Set.
    double complement = 1.0 - value;
    if (complement < 0.0) complement = 0.0;
    CPercent::Set(complement, units);
}

} // namespace Orvik::Output::Implementation
