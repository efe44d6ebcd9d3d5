// Differential thermocouples: the temperature difference between the two
// junctions of a thermocouple whose second junction is at a fixed temperature
// that the user enters, or at the reading of a reference probe.
//
// Snapshot (16 bytes): f64 difference after all calibrations (the same number
// in °C and kelvin), then f64 emf in volts after the gain.
#pragma once

#include <cmath>
#include <set>

#include "input/AAnalogRecord.h"
#include "input/Its90.h"
#include "input/ThermocoupleOf.h"

namespace Orvik::Input::Implementation {

namespace Custom {
struct Fallback;
} // namespace Custom

namespace Records {
/// The difference after all calibrations (the same number in °C and
/// kelvin), then the emf in volts after the gain.
struct Differential {
    double difference;
    double emf;
};
static_assert(sizeof(Differential) == 16);
} // namespace Records

/// Common base of the differential types; the monitoring program finds
/// differential inputs by this type and sets their reference through it.
class CDifferentialThermocouple : public AAnalogRecord<Records::Differential> {
public:
    ~CDifferentialThermocouple() override;

    /// true: the fixed reference temperature; false: the reference probe.
    void UseFixedRefTemp(bool useFixed);
    bool IsUsingFixedRefTemp() const;
    /// Stores a temperature given in Celsius, Fahrenheit, Kelvin or Rankine;
    /// any other unit leaves it unchanged, without error.
    void SetFixedRefTemp(const double& value, const Unit::Type& units);
    /// The fixed reference temperature in Celsius, Fahrenheit, Kelvin or
    /// Rankine; -1000000.0 for any other unit.
    double GetFixedRefTemp(const Unit::Type& units) const;
    /// Makes the input the reference probe (through ReferenceSet).
    void SetRefProbe(const xstl::handle<IO::AInput>& probe);
    /// Always false.
    bool IsOutOfRange(Unit::Type units, double value) const;

protected:
    /// `type` is null for the custom type, which overrides `_Convert`. A new
    /// input converts against the fixed reference 0.0 °C.
    CDifferentialThermocouple(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                              const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                              bool userVisible, const Its90::Type* type);
    /// A new point with the source's settings, calibrations, reference
    /// probe (shared) and readings, held in its own fields.
    CDifferentialThermocouple(const CDifferentialThermocouple& other);
    CDifferentialThermocouple& operator=(const CDifferentialThermocouple&) = delete;

    /// Celsius, Fahrenheit, Kelvin, Millivolts, Rankine, Volts.
    static std::set<Unit::Type> _QueryUnitsSupported();

    void _Convert(Unit::Type units, double raw) override;
    /// Celsius and Kelvin: the difference; Fahrenheit and Rankine: 1.8 times
    /// it; Millivolts and Volts from the emf; 256 and 257.
    IO::Reading _Express(const Record& record, Unit::Type units) const override;
    /// A snapshot is kept whatever it holds but no reading (not a number).
    bool _SnapshotKept(const Record& record) const override { return !std::isnan(record.difference); }

    /// The type's operations on the measuring junction, as for CThermocouple.
    virtual const double* _ForwardPolynomialGet(double temperature, int& degree) const;
    virtual const double* _InversePolynomialGet(double emf, int& degree) const;
    virtual double _TemperatureGet(double emf, double temperature) const;

    /// Steps of the conversions (the point's lock held): the new emf from the
    /// raw reading (kept for units other than millivolts and volts), then the
    /// reference temperature in °C: the fixed one, or the probe's reading
    /// (unavailable "reference" without probe).
    double _EmfAndReferenceGet(Unit::Type units, double raw);
    /// The difference of a standard type's measuring-junction temperature
    /// and the reference; the high sentinel stands as the difference itself;
    /// the low one, or a reference without a reading, gives no reading.
    static double _DifferenceOf(double junction, double reference);
    /// Applies the three calibrations to a difference and stores the results.
    void _Calibrated(double difference);
    bool _UsingFixed() const { return _useFixed; }

private:
    friend struct Custom::Fallback; // drives a fallback's type operations

    const Its90::Type* const _type;
    // Guarded by the point's lock.
    double _fixedReference = 0.0; // °C
    bool _useFixed = true;
};

// The standard types: code 14 T, 15 J, 16 K, 17 R, 18 S, 19 B, 20 E, 21 N.
using CDifferentialThermocoupleT = CThermocoupleOf<CDifferentialThermocouple, Its90::T>;
using CDifferentialThermocoupleJ = CThermocoupleOf<CDifferentialThermocouple, Its90::J>;
using CDifferentialThermocoupleK = CThermocoupleOf<CDifferentialThermocouple, Its90::K>;
using CDifferentialThermocoupleR = CThermocoupleOf<CDifferentialThermocouple, Its90::R>;
using CDifferentialThermocoupleS = CThermocoupleOf<CDifferentialThermocouple, Its90::S>;
using CDifferentialThermocoupleB = CThermocoupleOf<CDifferentialThermocouple, Its90::B>;
using CDifferentialThermocoupleE = CThermocoupleOf<CDifferentialThermocouple, Its90::E>;
using CDifferentialThermocoupleN = CThermocoupleOf<CDifferentialThermocouple, Its90::N>;

} // namespace Orvik::Input::Implementation
