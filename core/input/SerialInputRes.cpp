/*
 * Takes a resistance from a serial instrument as it arrives: _Convert stores it in the record and
 * _Express answers it from there, both accepting ohms and no other unit.
 */
#include "input/SerialInputRes.h"

#include <stdexcept>

namespace Orvik::Input::Implementation {

CSerialInputRes::CSerialInputRes(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                                 const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                                 bool userVisible)
    : AAnalogRecord("no reading is available.", id, connection, Unit::Ohms, {Unit::Ohms}, conversion, user, gain,
                    reference, userVisible)
{
}

CSerialInputRes::~CSerialInputRes() = default;

void CSerialInputRes::_Convert(Unit::Type units, double raw)
{
    // The unit is tested before the store, so a refused reading leaves the last ohms in the
    // record.
    if (units != Unit::Ohms) throw std::invalid_argument("Type");
    _record.ohms = raw;
}

IO::Reading CSerialInputRes::_Express(const Record& record, Unit::Type units) const
{
    if (units != Unit::Ohms) throw std::invalid_argument("Type");
    return RecentValue(record.ohms);
}

} // namespace Orvik::Input::Implementation
