// The standard thermocouple types of both families (thermocouple and
// differential thermocouple): a family's base computing with the ITS-90
// mathematics of one type. The class of each type is a specialisation.
#pragma once

#include "input/Its90.h"
#include "io/AInput.h"
#include "io/Calibration.h"
#include "xstl/handle.h"

namespace Orvik::Input::Implementation {

template <class Family, const Its90::Type& type> class CThermocoupleOf final : public Family {
public:
    CThermocoupleOf(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                    const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                    bool userVisible)
        : Family(id, connection, conversion, user, gain, reference, userVisible, &type)
    {
    }
    /// A new point with a subject of its own: the virtual subject base is
    /// left to its default constructor (for the families that copy).
    CThermocoupleOf(const CThermocoupleOf& other) : Family(other) {}
};

} // namespace Orvik::Input::Implementation
