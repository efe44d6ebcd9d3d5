/*
 * Keeps an input's availability and activation flags under the point's lock and announces changes
 * to observers. A stored reading makes the point available by way of _ReadingStore, while
 * AvailabilitySet changes the flag without touching the value.
 */
#include "io/AInput.h"

#include "Plintho/Sync/Lock.h"
#include "io/Aspects.h"

namespace Orvik::IO {

using Plintho::Sync::CLock;

AInput::AInput(unsigned short id, unsigned short connection, Unit::Type defaultUnits,
               std::set<Unit::Type> unitsSupported, const CCalibration& calibration,
               const CCalibration& userCalibration, bool userVisible)
    : AIO(id, connection, defaultUnits, std::move(unitsSupported), calibration, userCalibration),
      _userVisible(userVisible)
{
    publish(Aspect::Activity);
}

AInput::~AInput() = default;

bool AInput::IsUserVisible() const
{
    return _userVisible;
}

bool AInput::Available() const
{
    CLock lock(_MutexGet());
    return _available;
}

void AInput::Activate(bool active)
{
    CLock lock(_MutexGet());
    // Stored before the notification, so observers are told of a state that already holds.
    _active = active;
    notify(Aspect::Activity, *this);
}

bool AInput::Active() const
{
    CLock lock(_MutexGet());
    return _active;
}

unsigned short AInput::GetReferenceID() const
{
    return 0;
}

void AInput::ValueSet(double value, Unit::Type units, const Plintho::System::Time::CTime& time, bool notify)
{
    CLock lock(_MutexGet());
    _ReadingStore(value, units, time, notify);
}

void AInput::_ReadingStore(double value, Unit::Type units, const Plintho::System::Time::CTime& time, bool notify)
{
    // Set before the value is stored, so an observer told of the new value finds the point
    // available already.
    _available = true;
    _ValueStore(value, units, time, notify);
}

void AInput::AvailabilitySet(bool available)
{
    CLock lock(_MutexGet());
    _available = available;
    notify(Aspect::Available, *this);
}

} // namespace Orvik::IO
