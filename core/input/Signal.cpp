/*
 * Turns a raw Boolean reading into a one-byte flag and publishes it in the same call. RawValueSet
 * writes the flag and the base's stored value under one lock, which the readers take too. Both Get
 * overloads pass a flag, live or from a snapshot, to _Express.
 */
#include "input/Signal.h"

#include <stdexcept>

#include "Plintho/Sync/Lock.h"

namespace Orvik::Input::Implementation {

using Plintho::Sync::CLock;

CSignal::CSignal(unsigned short id, unsigned short connection)
    : IO::AInput(id, connection, Unit::Boolean, {Unit::Boolean}, IO::CCalibration(), IO::CCalibration(), true)
{
}

CSignal::~CSignal() = default;

IO::Reading CSignal::Get(const xstl::memento& snapshot, Unit::Type units) const
{
    CLock lock(_MutexGet());
    // Tested before the first byte is read, so an empty snapshot throws instead of being read past
    // its end.
    if (snapshot.size() != sizeof _state) throw xstl::bad_checksum("memento");
    return _Express(snapshot.data()[0], units);
}

IO::Reading CSignal::Get(Unit::Type units) const
{
    CLock lock(_MutexGet());
    return _Express(_state, units);
}

xstl::memento CSignal::IntrinsicGet() const
{
    CLock lock(_MutexGet());
    return xstl::memento(&_state, sizeof _state);
}

void CSignal::RawValueProcess() {}

void CSignal::ReferenceSet(const xstl::handle<IO::AInput>&) {}

void CSignal::RawValueSet(Unit::Type units, double value, Plintho::System::Time::CTime time)
{
    if (units != Unit::Boolean) throw std::invalid_argument("Type");
    // -0.0 gives 0.0, while 0.2, -3.0 and NaN give 1.0, as NaN is unequal to 0.0.
    const double normalised = value == 0.0 ? 0.0 : 1.0;
    CLock lock(_MutexGet());
    // Set before ValueSet, which notifies before it returns: an observer calling Get then sees the
    // new state.
    _state = normalised == 1.0 ? 1 : 0;
    ValueSet(normalised, Unit::Boolean, time, true);
}

IO::Reading CSignal::_Express(std::uint8_t state, Unit::Type units) const
{
    if (!Available()) throw xstl::unavailable("reading");
    if (units != Unit::Boolean) throw std::invalid_argument("Type");
    return RecentValue(state != 0 ? 1.0 : 0.0);
}

} // namespace Orvik::Input::Implementation
