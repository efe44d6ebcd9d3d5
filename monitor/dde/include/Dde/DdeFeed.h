// What the main frame hands the data exchange server.
#pragma once

#include <cstdint>
#include <string>

#include "Plintho/System/Time.h"
#include "io/Unit.h"

namespace Orvik::Quorvane {

// Carries scan settings, probe names and readings to the data exchange server without exposing any
// bus type; DDEServer stores each and notifies linked clients.
class IDdeFeed {
public:
    virtual ~IDdeFeed() = default;
    virtual void ScanIntervalSet(double seconds) = 0;
    virtual void TemperatureUnitsSet(Unit::Type units) = 0;
    virtual void ScanStartTimeSet(const Plintho::System::Time::CTime& time) = 0;
    virtual void ProbeNameSet(std::uint16_t id, const std::string& alias) = 0;
    // In DDEServer the largest known id closes a scan: with probes 3 and 7 known, only 7 triggers
    // the advise, so it goes last.
    virtual void ProbeValueSet(std::uint16_t id, const Plintho::System::Time::CTime& time, double value) = 0;
};

} // namespace Orvik::Quorvane
