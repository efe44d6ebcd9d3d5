/*
 * Turns one engine input into the record a workspace file keeps for it; the reference part stays
 * empty unless the input is a differential thermocouple.
 */
#include "Workspace/InputRecordOf.h"

#include "Shell/Units.h"
#include "input/DifferentialThermocouple.h"
#include "io/AIO.h"

namespace Orvik::Quorvane::Workspace {

InputRecord InputRecordOf(const IO::AIO& input)
{
    InputRecord line;
    line.id = input.tessel::Property::id<IO::AIO, unsigned short>::get();
    line.alias = input.tessel::Property::alias<IO::AIO>::get();
    const Unit::Type units = input.DefUnitsGet();
    line.units = units;
    using Input::Implementation::CDifferentialThermocouple;
    if (const auto* differential = dynamic_cast<const CDifferentialThermocouple*>(&input)) {
        // Default units that are no temperature keep the temperature in °C.
        const Unit::Type temperatureUnits = UnitIsTemperature(units) ? units : Unit::Celsius;
        // Flag, temperature and probe id are all taken whichever reference is in use, so a reload
        // can restore the idle one too; probe id 0 means none.
        line.reference =
            InputRecord::Reference{differential->IsUsingFixedRefTemp(), differential->GetFixedRefTemp(temperatureUnits),
                                   differential->GetReferenceID()};
    }
    return line;
}

} // namespace Orvik::Quorvane::Workspace
