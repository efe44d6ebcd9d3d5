// What the main frame hands the data exchange server. The server itself is
// built elsewhere and registers its factory; without one there is no server
// and the hand-overs are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Plintho/System/Time.h"
#include "io/Unit.h"

namespace Orvik::Quorvane {

class IDdeFeed {
public:
    virtual ~IDdeFeed() = default;
    virtual void ScanIntervalSet(double seconds) = 0;
    virtual void TemperatureUnitsSet(Unit::Type units) = 0;
    virtual void ScanStartTimeSet(const Plintho::System::Time::CTime& time) = 0;
    virtual void ProbeNameSet(std::uint16_t id, const std::string& alias) = 0;
    virtual void ProbeValueSet(std::uint16_t id, const Plintho::System::Time::CTime& time, double value) = 0;
};

/// Makes the process's server from its topic and configuration file; null
/// when it cannot start.
using DdeFactory = std::function<IDdeFeed*(const std::string& topic, const std::string& configurationFile)>;

/// Registers the factory; an empty one: no server.
void DdeFactorySet(DdeFactory factory);
/// The process's single server: made by the first call that passes both
/// texts, returned while it exists; null without one.
IDdeFeed* GetDDEServer(const std::string& topic = std::string(), const std::string& configurationFile = std::string());
/// Forgets the server (tests; the server lives as long as the process).
void DdeServerReset();

} // namespace Orvik::Quorvane
