// A model 401 device on the M40x stand-in under test.
#pragma once

#include <initializer_list>
#include <string>

#include "HAL/Model401/Converter401.h"
#include "qvtest/ConverterFixture.h"
#include "qvtest/NetworkConverterStandIn.h"

namespace Model401Test {

namespace A = Orvik::HAL::Implementation::AD401;
using Orvik::HAL::Implementation::AD401Settings;
using Orvik::HAL::Implementation::CConverter401;

/// Settings of a scan type at 1000 Hz with an averaging.
inline AD401Settings Settings(std::int32_t scanType = A::ExtendedScan, std::int32_t averaging = 1)
{
    AD401Settings settings;
    CConverter401::DefaultsWrite(settings);
    settings.Set(A::ScanType, scanType);
    settings.Set(A::Rate, 1000.0);
    settings.Set(A::Averaging, averaging);
    return settings;
}

inline Orvik::HAL::Config::CManager Block(std::initializer_list<qvtest::Position> positions,
                                          const AD401Settings& settings = Settings())
{
    return qvtest::Block(positions, settings);
}

class Fixture401 : public qvtest::TConverterFixture<CConverter401, qvtest::CNetworkConverterStandIn> {
protected:
    /// The converter's address in the profile, where the class reads it.
    void Address(const std::string& address) { host->ProfileTextSet(Orvik::HAL::Host::Profile::IpAddress401, address); }
};

} // namespace Model401Test
