#include "input/SerialInputRes.h"

#include <stdexcept>

namespace Orvik::Input::Implementation {

using Plintho::Sync::CLock;

namespace {
constexpr char Unavailable[] = "no reading is available.";
} // namespace

CSerialInputRes::CSerialInputRes(unsigned short id, unsigned short connection, const IO::CCalibration& conversion,
                                 const IO::CCalibration& user, double gain, const xstl::handle<IO::AInput>& reference,
                                 bool userVisible)
    : AAnalog(id, connection, Unit::Ohms, {Unit::Ohms}, conversion, user, gain, reference, userVisible)
{
}

CSerialInputRes::~CSerialInputRes() = default;

IO::Reading CSerialInputRes::Get(const xstl::memento& snapshot, Unit::Type units) const
{
    CLock lock(_MutexGet());
    const Record record = _RecordFrom<Record>(snapshot);
    _RequireAvailable(Unavailable);
    return _Express(record, units);
}

IO::Reading CSerialInputRes::Get(Unit::Type units) const
{
    CLock lock(_MutexGet());
    _RequireAvailable(Unavailable);
    return _Express(_record, units);
}

xstl::memento CSerialInputRes::IntrinsicGet() const
{
    CLock lock(_MutexGet());
    return _Snapshot(_record);
}

void CSerialInputRes::_Convert(Unit::Type units, double raw)
{
    if (units != Unit::Ohms) throw std::invalid_argument("Type");
    _record.ohms = raw;
}

IO::Reading CSerialInputRes::_Express(const Record& record, Unit::Type units) const
{
    if (units != Unit::Ohms) throw std::invalid_argument("Type");
    return RecentValue(record.ohms);
}

} // namespace Orvik::Input::Implementation
