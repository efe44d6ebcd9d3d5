/*
 * Reads the default units from the profile, with Celsius as fallback.
 */
#include "Profile/Profile.h"
#include "Shell/Units.h"

namespace Orvik::Quorvane {

int DefUnitsProfileGet()
{
    return Profile::CProfile().IntegerGet(Profile::Settings, Profile::DefUnits, Unit::Celsius);
}

} // namespace Orvik::Quorvane
