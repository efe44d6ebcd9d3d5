// Base of the inputs whose raw reading passes through a conversion before it
// is shown: a gain, a reference input and the two-phase update (store the raw
// reading, then convert and publish it).
//
// Each derived class keeps its converted state in a small record of doubles
// (AAnalogRecord): `_Convert` writes it, `Get` expresses it in a unit.
#pragma once

#include <limits>
#include <set>
#include <utility>

#include "Plintho/Sync/Lock.h"
#include "io/AInput.h"
#include "xstl/handle.h"

namespace Orvik::Input::Implementation {

class AAnalog : public IO::AInput {
public:
    /// Releases the reference (deleting it when this held its last handle).
    ~AAnalog() override;

    using IO::AInput::Get;

    /// The reference input's id; 0 without one.
    unsigned short GetReferenceID() const override;
    /// Converts the pending raw reading, stores it with its time (the input
    /// is available from then on) and notifies "value"; nothing when no
    /// reading is pending. When the conversion throws, the reading stays
    /// pending, nothing is stored and nothing is notified.
    void RawValueProcess() override;
    /// Replaces the reference; the previous share is released.
    void ReferenceSet(const xstl::handle<IO::AInput>& reference) override;
    /// Keeps a raw reading pending, without notification: until it is
    /// converted the input answers its last conversion with that
    /// conversion's time, and before the first one it has no reading.
    void RawValueSet(Unit::Type units, double value, Plintho::System::Time::CTime time) override;
    /// An analog input has no digital reading: invalid_argument "Get ()".
    virtual std::pair<bool, Plintho::System::Time::CTime> DigitalGet();

    /// The reference input (an empty handle without one), read under the lock.
    xstl::handle<IO::AInput> ReferenceGet() const;
    /// The divisor applied to measured voltages; fixed at construction.
    double GainGet() const { return _gain; }

protected:
    /// An input that takes millivolts or volts refuses a gain of 0, NaN or
    /// infinity: out_of_range naming the input by its id.
    AAnalog(unsigned short id, unsigned short connection, Unit::Type defaultUnits, std::set<Unit::Type> unitsSupported,
            const IO::CCalibration& conversion, const IO::CCalibration& user, double gain,
            const xstl::handle<IO::AInput>& reference, bool userVisible);

    /// Computes the state record from a raw reading; called by
    /// `RawValueProcess` with the point's lock held.
    virtual void _Convert(Unit::Type units, double raw) = 0;
    /// `_Convert`, leaving the state record as it was when that throws.
    virtual void _ConvertOrKeep(Unit::Type units, double raw) { _Convert(units, raw); }

    // The helpers below serve `_Convert` and expect the point's lock held.

    /// Whether a reference input is set.
    bool _HasReference() const;
    /// The reference input's current reading in the units; unavailable
    /// "reference" without one. Its own lock is taken inside its `Get`
    /// (lock order: an input, then its reference).
    double _ReferenceReadingGet(Unit::Type units) const;

    /// A raw voltage in volts (millivolts × 0.001, volts unchanged), divided
    /// by the gain; false for any other unit.
    bool _VoltsFrom(Unit::Type units, double raw, double& volts) const;
    /// The ConversionCalibrated value of a class that takes a reading either
    /// in its own quantity `direct` (unchanged; volts 0.0) or as a voltage
    /// (the gain, then the conversion calibration); invalid_argument "Type"
    /// for any other unit, `volts` then untouched.
    double _DirectOrVoltage(Unit::Type units, double raw, Unit::Type direct, double& volts) const;

    /// Throws unavailable with the class's text unless a reading is there;
    /// the caller holds the point's lock.
    void _RequireAvailable(const char* text) const;

    /// The calibration chain of the calibrated classes from the
    /// ConversionCalibrated value: the system, then the user calibration.
    /// Keeps both intermediate values (units 256 and 257); returns the last.
    double _CalibrationChain(double conversionCalibrated);
    /// The intermediate value of unit 256 or 257; false for any other unit.
    bool _IntermediateIn(Unit::Type units, double& value) const;
    /// Takes over another input's intermediate values (copying a point).
    void _IntermediatesFrom(const AAnalog& other);

    /// A point's id.
    static unsigned short _IdOf(const IO::AIO& point);

    /// Kelvin in a temperature unit; false for a unit that is none.
    static bool _TemperatureIn(Unit::Type units, double kelvin, double& value);
    /// The answer of the temperature classes: the temperature units from
    /// kelvin, Millivolts and Volts from volts, 256 and 257 from the
    /// intermediate values; false for any other unit.
    bool _TemperatureOrVoltsIn(Unit::Type units, double kelvin, double volts, double& value) const;
    /// Whether a temperature class's snapshot keeps a reading: 0 K < kelvin
    /// < 1645.15 K (1372 °C); zero and not-a-number are not kept.
    static bool _PlausibleKelvin(double kelvin) { return kelvin > 0.0 && kelvin < 1645.15; }
    /// What a conversion that gives no reading stores: not a number, which
    /// the monitor shows as OPEN, no snapshot keeps and no log records.
    static constexpr double NoReading = std::numeric_limits<double>::quiet_NaN();
    /// A temperature in kelvin as a reading: none at or below absolute zero
    /// (a cold junction reading 0 V, a broken sensor), where no temperature is.
    static double _KelvinOrNone(double kelvin) { return kelvin > 0.0 ? kelvin : NoReading; }

private:
    const double _gain;
    // Guarded by the point's lock.
    xstl::handle<IO::AInput> _reference;
    bool _pending = false;
    // The intermediate values of the calibration chain; outside the class's
    // record, so a snapshot does not carry them.
    double _userUncalibrated = 0.0;
    double _conversionCalibrated = 0.0;
    // The pending raw reading: it reaches the point's value fields only with
    // its conversion.
    struct RawReading {
        Unit::Type units;
        double value;
        Plintho::System::Time::CTime time;
    } _raw{Unit::None, 0.0, Plintho::System::Time::CTime()};
};

} // namespace Orvik::Input::Implementation
