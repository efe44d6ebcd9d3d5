// CTarveloSerial: the Tarvelo serial instrument. Each line "a,b" is one scan
// of two values: b goes to subchannel 0 of channel 0 and a to subchannel 1.
// The scan period is measured once, from the second line. Everything else is
// the generic serial instrument's.
#pragma once

#include <string>

#include "HAL/Serial/SerialInstrument.h"

namespace Orvik::HAL::Implementation {

class CTarveloSerial : public CSerialInstrument {
public:
    CTarveloSerial() : CSerialInstrument(IID::TarveloSerial) {}
    /// Stops the threads before the line format goes.
    ~CTarveloSerial() override;

protected:
    void _LineParse(const std::string& line) override;
};

} // namespace Orvik::HAL::Implementation
