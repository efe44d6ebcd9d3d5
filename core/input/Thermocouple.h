// Thermocouple inputs: the emf across a thermocouple and the reading of its
// reference (cold-junction) probe in °C become the temperature of the
// measuring junction, by the ITS-90 mathematics of the thermocouple's type.
//
// Snapshot (16 bytes): f64 temperature in kelvin after all calibrations, then
// f64 emf in volts after the gain.
#pragma once

#include <set>

#include "input/AAnalogRecord.h"
#include "input/Its90.h"
#include "input/ThermocoupleOf.h"

namespace Orvik::Input::Implementation {

namespace Custom {
struct Fallback;
} // namespace Custom

/// Common base of the thermocouple types. The type's mathematics comes from
/// its ITS-90 description; the custom type has none and converts by its own.
class CThermocouple : public AAnalogRecord<Records::KelvinVolts> {
public:
    ~CThermocouple() override;

protected:
    /// `type` is null for the custom type, which overrides `_Convert`.
    CThermocouple(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                  const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                  bool userVisible, const Its90::Type* type);

    /// Celsius, Fahrenheit, Kelvin, Millivolts, Rankine, Volts.
    static std::set<Unit::Type> _QueryUnitsSupported();

    void _Convert(Unit::Type units, double raw) override;
    /// Celsius, Fahrenheit, Kelvin, Rankine from the temperature, Millivolts
    /// and Volts from the emf, 256 and 257 from the intermediate values.
    IO::Reading _Express(const Record& record, Unit::Type units) const override;
    /// While 0 K < temperature < 1645.15 K (1372 °C): no sentinel is kept.
    bool _SnapshotKept(const Record& record) const override { return _PlausibleKelvin(record.kelvin); }

    /// The type's reference-function table at a temperature (null for K and
    /// the custom type, the degree then untouched).
    virtual const double* _ForwardPolynomialGet(double temperature, int& degree) const;
    /// The type's inverse table for a total emf (null for K and the custom type).
    virtual const double* _InversePolynomialGet(double emf, int& degree) const;
    /// The type's last step (Its90::Type::Temperature); 0.0 for the custom type.
    virtual double _TemperatureGet(double emf, double temperature) const;

    /// The reference probe's reading; unavailable "reference" without one.
    double _ReferenceTemperatureGet(Unit::Type units) const { return _ReferenceReadingGet(units); }

    /// Steps shared by every conversion (the point's lock held): the new emf
    /// from the raw reading (kept when the unit is neither millivolts nor
    /// volts), then the reference probe's reading in °C; unavailable
    /// "reference" without one.
    double _EmfAndReferenceGet(Unit::Type units, double raw);
    /// Applies the conversion calibration (°C), then the system and user
    /// calibrations (kelvin) to a measuring-junction temperature in °C and
    /// stores the results.
    void _Calibrated(double celsius);

private:
    friend struct Custom::Fallback; // drives a fallback's type operations

    const Its90::Type* const _type;
};

// The standard types: code 1 T, 7 J, 8 K, 9 R, 10 S, 11 B, 12 E, 13 N.
using CThermocoupleT = CThermocoupleOf<CThermocouple, Its90::T>;
using CThermocoupleJ = CThermocoupleOf<CThermocouple, Its90::J>;
using CThermocoupleK = CThermocoupleOf<CThermocouple, Its90::K>;
using CThermocoupleR = CThermocoupleOf<CThermocouple, Its90::R>;
using CThermocoupleS = CThermocoupleOf<CThermocouple, Its90::S>;
using CThermocoupleB = CThermocoupleOf<CThermocouple, Its90::B>;
using CThermocoupleE = CThermocoupleOf<CThermocouple, Its90::E>;
using CThermocoupleN = CThermocoupleOf<CThermocouple, Its90::N>;

} // namespace Orvik::Input::Implementation
