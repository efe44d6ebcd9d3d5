/*
 * Keeps an I/O point's value, time, units and calibrations consistent under one recursive lock. A
 * derived class stores through ValueSet, which ends in _ValueStore and may notify observers.
 * Readers such as BooleanGet and SnapshotGet call the derived class's Get or IntrinsicGet and pair
 * the answer with the stored time. RecentValue, _ValueStore and the three calibrate helpers take
 * no lock themselves and rely on the caller's.
 */
#include "io/AIO.h"

#include <cmath>

#include "Plintho/Sync/Lock.h"
#include "io/Aspects.h"

namespace Orvik::IO {

using Plintho::Sync::CLock;
using Plintho::System::Time::CTime;

AIO::AIO(unsigned short id, unsigned short connection, Unit::Type defaultUnits, std::set<Unit::Type> unitsSupported,
         const CCalibration& calibration, const CCalibration& userCalibration)
    : alias<AIO>(std::string()), tessel::Property::id<AIO, unsigned short>(id), _defaultUnits(defaultUnits),
      _connection(connection), _calibration(calibration), _userCalibration(userCalibration), _value(0.0, CTime()),
      _units(defaultUnits), _unitsSupported(std::move(unitsSupported))
{
    publish(Aspect::Value);
    publish(Aspect::Available);
    publish(Aspect::Calibration);
}

AIO::~AIO() = default;

bool AIO::IsUserVisible() const
{
    return true;
}

Reading AIO::Get() const
{
    return Get(DefUnitsGet());
}

Reading AIO::Get(const xstl::memento& snapshot) const
{
    return Get(snapshot, DefUnitsGet());
}

Unit::Type AIO::DefUnitsGet() const
{
    CLock lock(_mutex);
    return _defaultUnits;
}

void AIO::DefUnitsSet(Unit::Type units)
{
    CLock lock(_mutex);
    // _units is left alone, so the stored value keeps the units it was stored with.
    _defaultUnits = units;
}

CCalibration AIO::CalibrationGet() const
{
    CLock lock(_mutex);
    return _calibration;
}

CCalibration AIO::UserCalibrationGet() const
{
    CLock lock(_mutex);
    return _userCalibration;
}

CCalibration AIO::SystemCalibrationGet() const
{
    CLock lock(_mutex);
    return _systemCalibration;
}

void AIO::CalibrationSet(const CCalibration& calibration)
{
    CLock lock(_mutex);
    _calibration = calibration;
}

void AIO::UserCalibrationSet(const CCalibration& calibration)
{
    CLock lock(_mutex);
    _userCalibration = calibration;
}

void AIO::SystemCalibrationSet(const CCalibration& calibration)
{
    CLock lock(_mutex);
    _systemCalibration = calibration;
}

std::pair<bool, CTime> AIO::BooleanGet() const
{
    // Held across both reads so that value and time belong to the same reading; Get may take the
    // lock again because it is recursive.
    CLock lock(_mutex);
    const double value = Get(_defaultUnits).first;
    // NaN compares unequal to everything, 0.0 included, yet means no value.
    return {!std::isnan(value) && value != 0.0, _value.second};
}

std::pair<xstl::memento, CTime> AIO::SnapshotGet() const
{
    CLock lock(_mutex);
    return {IntrinsicGet(), _value.second};
}

CTime AIO::LastUpdateGet() const
{
    CLock lock(_mutex);
    return _value.second;
}

unsigned short AIO::_ConnectionGet() const
{
    // Needs no lock, as the field is const.
    return _connection;
}

double AIO::Calibrate(double value) const
{
    return _calibration.Calibrate(value);
}

double AIO::UserCalibrate(double value) const
{
    return _userCalibration.Calibrate(value);
}

double AIO::SystemCalibrate(double value) const
{
    return _systemCalibration.Calibrate(value);
}

Reading AIO::ValueGet() const
{
    CLock lock(_mutex);
    return _value;
}

Unit::Type AIO::UnitsGet() const
{
    CLock lock(_mutex);
    return _units;
}

Reading AIO::RecentValue(double value) const
{
    // A value expressed from a snapshot also gets the time of the point's latest store, which is
    // why SnapshotGet returns the snapshot's own time beside it.
    return {value, _value.second};
}

void AIO::ValueSet(double value)
{
    CLock lock(_mutex);
    // Units and time are read under the lock that is held until the store is done, so no other
    // thread's store comes between. The call is virtual: an override of the longer overload sees
    // these stores too.
    ValueSet(value, _units, _value.second, false);
}

void AIO::ValueSet(double value, Unit::Type units, const CTime& time, bool notify)
{
    CLock lock(_mutex);
    _ValueStore(value, units, time, notify);
}

void AIO::_ValueStore(double value, Unit::Type units, const CTime& time, bool notify)
{
    _value = {value, time};
    _units = units;
    // Comes after the fields are written, so an observer that calls back into the point reads the
    // new value, time and units.
    if (notify) this->notify(Aspect::Value, *this);
}

} // namespace Orvik::IO
