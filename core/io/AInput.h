// An input point: availability, activation and the two-phase update (raw
// reading stored, then converted) that the device engine drives.
#pragma once

#include "io/AIO.h"
#include "xstl/handle.h"

namespace Orvik::IO {

class AInput : public AIO {
public:
    ~AInput() override;

    bool IsUserVisible() const override;
    bool Available() const override;

    /// Switches acquisition on or off and notifies "activity" with the point.
    virtual void Activate(bool active);
    virtual bool Active() const;
    /// The id of the reference input; 0 without one.
    virtual unsigned short GetReferenceID() const;
    /// Converts the pending raw reading and stores it with notification.
    virtual void RawValueProcess() = 0;
    virtual void ReferenceSet(const xstl::handle<AInput>& reference) = 0;
    /// Takes a raw reading without notification and marks it pending; an
    /// input that converts shows it only once it is converted.
    virtual void RawValueSet(Unit::Type units, double value, Plintho::System::Time::CTime time) = 0;

protected:
    /// Unavailable and inactive; publishes "activity".
    AInput(unsigned short id, unsigned short connection, Unit::Type defaultUnits, std::set<Unit::Type> unitsSupported,
           const CCalibration& calibration, const CCalibration& userCalibration, bool userVisible);

    using AIO::ValueSet;
    /// Marks the point available (without telling "available"), then stores.
    void ValueSet(double value, Unit::Type units, const Plintho::System::Time::CTime& time, bool notify) override;

    /// Sets the flag and notifies "available", also when it did not change.
    void AvailabilitySet(bool available);
    /// `Available` for a caller that holds the point's lock already.
    bool _AvailableHeld() const { return _available; }
    /// What `ValueSet` with units, time and notify flag does, for a caller
    /// that holds the point's lock already.
    void _ReadingStore(double value, Unit::Type units, const Plintho::System::Time::CTime& time, bool notify);

private:
    // Guarded by the point's lock.
    bool _available = false;
    bool _active = false;
    const bool _userVisible;
};

} // namespace Orvik::IO
