// CSimulator: an input and output device without hardware. Its inputs give
// values that wander slowly, at an update period the user chooses; its
// outputs accept and ignore every command.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "HAL/Implementation/Hybrid.h"
#include "HAL/Implementation/Input.h"
#include "HAL/Implementation/Output.h"
#include "HAL/Implementation/Random.h"
#include "HAL/Implementation/SimulatorSettings.h"

namespace Orvik::HAL::Implementation {

class CSimulator : public AHybrid<AInput, AOutput> {
public:
    CSimulator();
    ~CSimulator() override;

    /// The channel tables, then the 24-byte settings from the block's image;
    /// an image of another size keeps the previous settings.
    void Configure(const Config::CManager& block) override;
    /// Replaces the block's image with the 24-byte settings.
    void ExportSettings(Config::CManager& block) override;
    /// The "Simulator Configuration" dialog; OK takes its values.
    void EditSettings() override;
    const std::string& GetSettingsFile() override { return _SettingsPath; }

    /// True when the next random value is odd.
    bool GetState(unsigned short id) override;
    /// The channel's last value moved by a small relative step, or a first
    /// value by the units asked for. The time is now.
    void GetValue(unsigned short id, Orvik::Unit::Type units, double& value,
                  Plintho::System::Time::CTime& time) override;

    void SetState(unsigned short, bool) override {}
    void SetValue(unsigned short, Orvik::Unit::Type, double) override {}
    void SetRate(unsigned short, float) override {}

    SimulatorSettings SettingsGet() const;
    /// Seeds the device's random source (tests).
    void RandomSeed(std::uint32_t seed);

    // The arithmetic, on a given random source.
    /// Milliseconds of one simulated wait.
    static std::uint32_t WaitGet(const SimulatorSettings& settings, CRandom& random);
    /// The first value of a channel in `units`.
    static double FirstValueGet(const SimulatorSettings& settings, Orvik::Unit::Type units, CRandom& random);
    /// The value after `last`: a relative step of -0.00015 .. +0.000147.
    static double NextValueGet(double last, CRandom& random);

protected:
    /// The simulated wait: a status line, then sleep (woken by a stop).
    void _Acquire(const Channels& channels) override;
    void _ConfigRecalculate(const Channels&) override {}

private:
    const std::string _SettingsPath;
    // Guarded by _Lock.
    SimulatorSettings _Settings;
    // Last value handed out per channel; guarded by _Lock.
    std::map<std::uint16_t, double> _LastValues;
    // Guarded by _Lock.
    CRandom _Random;
};

} // namespace Orvik::HAL::Implementation
