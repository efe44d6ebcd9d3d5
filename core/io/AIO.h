// An I/O point: one measured or driven quantity of the instrument. It holds
// the last stored value with its time and units, the default and supported
// units and three calibrations, under one recursive lock, and publishes its
// changes on the subject it shares with its alias and id properties.
#pragma once

#include <set>
#include <string>
#include <utility>

#include "Plintho/Sync/Mutex.h"
#include "Plintho/System/Time/CTime.h"
#include "io/Calibration.h"
#include "io/Unit.h"
#include "tessel/Property/alias.h"
#include "tessel/Property/id.h"
#include "xstl/memento.h"

namespace Orvik::IO {

/// A value and the local time at which it was taken.
using Reading = std::pair<double, Plintho::System::Time::CTime>;

/// Points are not copied. A derived class that overrides one `Get` or
/// `ValueSet` overload brings the others back with a using-declaration.
class AIO : public tessel::Property::alias<AIO>, public tessel::Property::id<AIO, unsigned short> {
public:
    /// Frees the state only: observers must have detached before.
    virtual ~AIO();

    virtual bool IsUserVisible() const;
    virtual bool Available() const = 0;
    /// What `Get(units)` would return with the state record in the snapshot;
    /// a snapshot of the wrong size throws bad_checksum "memento".
    virtual Reading Get(const xstl::memento& snapshot, Unit::Type units) const = 0;
    /// The current value in the units, with the time of the last stored value.
    virtual Reading Get(Unit::Type units) const = 0;
    /// The converted state record that `Get(units)` expresses.
    virtual xstl::memento IntrinsicGet() const = 0;
    /// `IntrinsicGet` with the time of the stored value it expresses, both
    /// read under one lock: the engine may store a new value between two
    /// calls.
    std::pair<xstl::memento, Plintho::System::Time::CTime> SnapshotGet() const;

    Reading Get() const;
    Reading Get(const xstl::memento& snapshot) const;

    Unit::Type DefUnitsGet() const;
    /// Not checked against the supported units; does not notify.
    void DefUnitsSet(Unit::Type units);

    // Copies, read under the lock: a reference would be read unguarded while
    // another thread replaces the calibration.
    CCalibration CalibrationGet() const;
    CCalibration UserCalibrationGet() const;
    CCalibration SystemCalibrationGet() const;
    /// Replace the calibration; no notification.
    void CalibrationSet(const CCalibration& calibration);
    void UserCalibrationSet(const CCalibration& calibration);
    void SystemCalibrationSet(const CCalibration& calibration);

    /// Fixed at construction.
    const std::set<Unit::Type>& UnitsSupported() const { return _unitsSupported; }
    bool UnitSupported(Unit::Type units) const { return _unitsSupported.count(units) != 0; }

    /// Whether the value in the default units is non-zero (NaN counts as
    /// off), with the time of the stored value.
    std::pair<bool, Plintho::System::Time::CTime> BooleanGet() const;
    /// The time of the stored value; the zero time before the first one.
    Plintho::System::Time::CTime LastUpdateGet() const;

protected:
    /// Publishes "value", "available" and "calibration" after the
    /// properties' aspects. The system calibration starts empty, the value
    /// at 0.0 with the zero time in the default units.
    AIO(unsigned short id, unsigned short connection, Unit::Type defaultUnits, std::set<Unit::Type> unitsSupported,
        const CCalibration& calibration, const CCalibration& userCalibration);

    /// The point's lock: recursive, guards every field of the point and its
    /// implementation's state. Take it with Plintho::Sync::CLock.
    const Plintho::Sync::CMutex& _MutexGet() const { return _mutex; }

    unsigned short _ConnectionGet() const;
    // The three calibrations and RecentValue serve conversions and `Get`,
    // which hold the point's lock already: the caller holds it (taking the
    // recursive lock again on every reading would cost more than the
    // arithmetic).
    double Calibrate(double value) const;
    double UserCalibrate(double value) const;
    double SystemCalibrate(double value) const;
    Reading ValueGet() const;
    Unit::Type UnitsGet() const;
    /// The value with the time of the stored value; the caller holds the lock.
    Reading RecentValue(double value) const;

    /// Stores the value alone: units and time stay, nobody is notified.
    virtual void ValueSet(double value);
    /// Stores value, units and time; with notify, tells the observers of
    /// "value" before returning, the lock still held.
    virtual void ValueSet(double value, Unit::Type units, const Plintho::System::Time::CTime& time, bool notify);
    /// What `ValueSet` does, for an override that holds the lock already.
    void _ValueStore(double value, Unit::Type units, const Plintho::System::Time::CTime& time, bool notify);

private:
    // Guards every field below (and those of AInput, AOutput); recursive so
    // that observers of the point's aspects may call back into it.
    Plintho::Sync::CMutex _mutex;
    Unit::Type _defaultUnits;
    const unsigned short _connection;
    CCalibration _calibration;
    CCalibration _userCalibration;
    CCalibration _systemCalibration;
    Reading _value;
    Unit::Type _units;
    const std::set<Unit::Type> _unitsSupported;
};

} // namespace Orvik::IO

namespace Orvik::Unit {

/// The units in which a channel of the input device can be read for the
/// point; the device is the hardware layer's input interface (GetUnits).
/// Throws unavailable "compatible units not available" when there are none.
template <class Device> std::set<Type> UnitsCompatible(Device& device, const IO::AIO& point)
{
    return UnitsCompatible(device.GetUnits(), point.UnitsSupported());
}

} // namespace Orvik::Unit
