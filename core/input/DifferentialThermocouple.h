// Differential thermocouples: the temperature difference between the two
// junctions of a thermocouple whose second junction is at a fixed temperature
// that the user enters, or at the reading of a reference probe.
//
// Snapshot (16 bytes): f64 difference after all calibrations (the same number
// in °C and kelvin), then f64 emf in volts after the gain.
#pragma once

#include "input/AAnalog.h"
#include "input/Its90.h"

namespace Orvik::Input::Implementation {

class CDifferentialThermocoupleI;

/// Common base of the differential types; the monitoring program finds
/// differential inputs by this type and sets their reference through it.
class CDifferentialThermocouple : public AAnalog {
public:
    ~CDifferentialThermocouple() override;

    using AAnalog::Get;
    IO::Reading Get(const xstl::memento& snapshot, Unit::Type units) const override;
    /// Celsius and Kelvin: the difference; Fahrenheit and Rankine: 1.8 times
    /// it; Millivolts and Volts from the emf; 256 and 257.
    IO::Reading Get(Unit::Type units) const override;
    /// Always the 16-byte snapshot.
    xstl::memento IntrinsicGet() const override;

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

    static std::set<Unit::Type> _QueryUnitsSupported();

    void _Convert(Unit::Type units, double raw) override;
    /// The type's operations on the measuring junction, as for CThermocouple.
    virtual const double* _ForwardPolynomialGet(double temperature, int& degree) const;
    virtual const double* _InversePolynomialGet(double emf, int& degree) const;
    virtual double _TemperatureGet(double emf, double temperature) const;

    /// Steps of the conversions (the point's lock held): the new emf from the
    /// raw reading (kept for units other than millivolts and volts), then the
    /// reference temperature in °C: the fixed one, or the probe's reading
    /// (unavailable "reference" without probe).
    double _EmfAndReferenceGet(Unit::Type units, double raw);
    /// The difference from a measuring-junction temperature (a sentinel
    /// stays the sentinel), calibrated and stored.
    void _Difference(double celsius, double reference);
    double _EmfGet() const { return _record.emf; }

private:
    friend class CDifferentialThermocoupleI; // drives its fallback's type operations

    struct Record {
        double difference;
        double emf; // volts
    };
    static_assert(sizeof(Record) == 16);

    IO::Reading _Express(const Record& record, Unit::Type units) const;

    const Its90::Type* const _type;
    // Guarded by the point's lock.
    Record _record{0.0, 0.0};
    double _fixedReference = 0.0; // °C
    bool _useFixed = true;
    double _userUncalibrated = 0.0;
    double _conversionCalibrated = 0.0;
};

// Each copy is a new point with a subject of its own: the copy constructors
// leave the virtual subject base to its default constructor.
// The standard types: code 14 T, 15 J, 16 K, 17 R, 18 S, 19 B, 20 E, 21 N.

class CDifferentialThermocoupleT final : public CDifferentialThermocouple {
public:
    CDifferentialThermocoupleT(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible);
    CDifferentialThermocoupleT(const CDifferentialThermocoupleT& other) : CDifferentialThermocouple(other) {}
};

class CDifferentialThermocoupleJ final : public CDifferentialThermocouple {
public:
    CDifferentialThermocoupleJ(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible);
    CDifferentialThermocoupleJ(const CDifferentialThermocoupleJ& other) : CDifferentialThermocouple(other) {}
};

class CDifferentialThermocoupleK final : public CDifferentialThermocouple {
public:
    CDifferentialThermocoupleK(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible);
    CDifferentialThermocoupleK(const CDifferentialThermocoupleK& other) : CDifferentialThermocouple(other) {}
};

class CDifferentialThermocoupleR final : public CDifferentialThermocouple {
public:
    CDifferentialThermocoupleR(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible);
    CDifferentialThermocoupleR(const CDifferentialThermocoupleR& other) : CDifferentialThermocouple(other) {}
};

class CDifferentialThermocoupleS final : public CDifferentialThermocouple {
public:
    CDifferentialThermocoupleS(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible);
    CDifferentialThermocoupleS(const CDifferentialThermocoupleS& other) : CDifferentialThermocouple(other) {}
};

class CDifferentialThermocoupleB final : public CDifferentialThermocouple {
public:
    CDifferentialThermocoupleB(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible);
    CDifferentialThermocoupleB(const CDifferentialThermocoupleB& other) : CDifferentialThermocouple(other) {}
};

class CDifferentialThermocoupleE final : public CDifferentialThermocouple {
public:
    CDifferentialThermocoupleE(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible);
    CDifferentialThermocoupleE(const CDifferentialThermocoupleE& other) : CDifferentialThermocouple(other) {}
};

class CDifferentialThermocoupleN final : public CDifferentialThermocouple {
public:
    CDifferentialThermocoupleN(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                               const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                               bool userVisible);
    CDifferentialThermocoupleN(const CDifferentialThermocoupleN& other) : CDifferentialThermocouple(other) {}
};

} // namespace Orvik::Input::Implementation
