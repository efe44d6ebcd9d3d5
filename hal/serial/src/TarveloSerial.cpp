#include "HAL/Serial/TarveloSerial.h"

#include "Plintho/Sync/Lock.h"

namespace Orvik::HAL::Implementation {

CTarveloSerial::~CTarveloSerial()
{
    // The monitor thread calls _LineParse: it ends while this class stands.
    _Stop();
}

void CTarveloSerial::_LineParse(const std::string& line)
{
    const Plintho::System::Time::CTime now(true);
    const SerialLine::Pair pair = SerialLine::PairRead(line);
    Plintho::Sync::CLock lock(_Lock, -1);
    _ValueNext(pair.b, now);
    _ValueNext(pair.a, now);
    // The period is measured once, from the second line.
    if (!_Started && _LastScanStart.TickCount() != 0) {
        _PeriodMeasure(now);
        _Started = true;
    }
    _ScanStart(now);
}

} // namespace Orvik::HAL::Implementation
