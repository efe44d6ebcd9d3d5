// An output point: a value set in named units, forwarded to the hardware by
// the device engine, and a tolerance.
#pragma once

#include "io/AIO.h"

namespace Orvik::Device {
class COutput;
}

namespace Orvik::IO {

class AOutput : public AIO {
public:
    ~AOutput() override;

    using AIO::Get;
    /// An output has no state record: 0.0 with the zero time.
    Reading Get(const xstl::memento& snapshot, Unit::Type units) const override;
    /// An empty snapshot.
    xstl::memento IntrinsicGet() const override;

    virtual void BooleanSet(bool on) = 0;
    /// Sets the output to a value given in the units.
    virtual void Set(double value, Unit::Type units) = 0;
    /// Stores the tolerance and notifies "tolerance" with the point.
    virtual void Tolerate(double tolerance);
    virtual double ToleranceGet() const;
    /// The current setting in the units.
    virtual double SettingGet(Unit::Type units) const = 0;

    /// Sets the output to a value in the default units; every failure of the
    /// implementation is reported as invalid_argument "Value".
    void Set(double value);

protected:
    /// Both calibrations empty; publishes "tolerance".
    AOutput(unsigned short id, unsigned short connection, Unit::Type defaultUnits, std::set<Unit::Type> unitsSupported);

private:
    // The output engine sends a new setting to the device whose id is the
    // point's connection number.
    friend class Orvik::Device::COutput;

    /// The current setting in the default units.
    double _DataGet() const;

    // Guarded by the point's lock; 0.0 until the first Tolerate.
    double _tolerance = 0.0;
};

} // namespace Orvik::IO
