// Thermocouple inputs: the emf across a thermocouple and the reading of its
// reference (cold-junction) probe in °C become the temperature of the
// measuring junction, by the ITS-90 mathematics of the thermocouple's type.
//
// Snapshot (16 bytes): f64 temperature in kelvin after all calibrations, then
// f64 emf in volts after the gain.
#pragma once

#include "input/AAnalog.h"
#include "input/Its90.h"

namespace Orvik::Input::Implementation {

class CThermocoupleI;

/// Common base of the thermocouple types. The type's mathematics comes from
/// its ITS-90 description; the custom type has none and converts by its own.
class CThermocouple : public AAnalog {
public:
    ~CThermocouple() override;

    using AAnalog::Get;
    IO::Reading Get(const xstl::memento& snapshot, Unit::Type units) const override;
    /// Celsius, Fahrenheit, Kelvin, Rankine from the temperature, Millivolts
    /// and Volts from the emf, 256 and 257 from the intermediate values.
    IO::Reading Get(Unit::Type units) const override;
    /// The snapshot while 0 K < temperature < 1645.15 K (1372 °C), else empty.
    xstl::memento IntrinsicGet() const override;

protected:
    /// `type` is null for the custom type, which overrides `_Convert`.
    CThermocouple(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                  const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                  bool userVisible, const Its90::Type* type);

    static std::set<Unit::Type> _QueryUnitsSupported();

    void _Convert(Unit::Type units, double raw) override;
    /// The type's reference-function table at a temperature (null for K and
    /// the custom type, the degree then untouched).
    virtual const double* _ForwardPolynomialGet(double temperature, int& degree) const;
    /// The type's inverse table for a total emf (null for K and the custom type).
    virtual const double* _InversePolynomialGet(double emf, int& degree) const;
    /// The type's last step (Its90::Type::Temperature); 0.0 for the custom type.
    virtual double _TemperatureGet(double emf, double temperature) const;

    /// The reference probe's reading; unavailable "reference" without one.
    double _ReferenceTemperatureGet(Unit::Type units) const { return _ReferenceReadingGet(units); }

    /// Steps shared by every conversion (the point's lock held): the new emf from the raw reading
    /// (kept when the unit is neither millivolts nor volts), then the
    /// reference probe's reading in °C; unavailable "reference" without one.
    double _EmfAndReferenceGet(Unit::Type units, double raw);
    /// Applies the conversion, system and user calibrations to a measuring
    /// junction temperature in °C and stores the results.
    void _Calibrated(double celsius);
    double _EmfGet() const { return _record.emf; }
    double _KelvinGet() const { return _record.temperature; }

private:
    friend class CThermocoupleI; // drives its fallback's type operations

    struct Record {
        double temperature; // kelvin
        double emf;         // volts
    };
    static_assert(sizeof(Record) == 16);

    IO::Reading _Express(const Record& record, Unit::Type units) const;

    const Its90::Type* const _type;
    // Guarded by the point's lock.
    Record _record{0.0, 0.0};
    double _userUncalibrated = 0.0;
    double _conversionCalibrated = 0.0;
};

// The standard types: code 1 T, 7 J, 8 K, 9 R, 10 S, 11 B, 12 E, 13 N.

class CThermocoupleT final : public CThermocouple {
public:
    CThermocoupleT(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                   const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                   bool userVisible);
};

class CThermocoupleJ final : public CThermocouple {
public:
    CThermocoupleJ(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                   const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                   bool userVisible);
};

class CThermocoupleK final : public CThermocouple {
public:
    CThermocoupleK(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                   const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                   bool userVisible);
};

class CThermocoupleR final : public CThermocouple {
public:
    CThermocoupleR(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                   const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                   bool userVisible);
};

class CThermocoupleS final : public CThermocouple {
public:
    CThermocoupleS(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                   const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                   bool userVisible);
};

class CThermocoupleB final : public CThermocouple {
public:
    CThermocoupleB(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                   const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                   bool userVisible);
};

class CThermocoupleE final : public CThermocouple {
public:
    CThermocoupleE(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                   const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                   bool userVisible);
};

class CThermocoupleN final : public CThermocouple {
public:
    CThermocoupleN(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                   const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                   bool userVisible);
};

} // namespace Orvik::Input::Implementation
