// CParallelDIO: eight digital outputs on the data lines of a PC parallel port
// (LPT1 at 0x378 or LPT2 at 0x0FFF). Output 0 drives data line D7, output 7
// drives D0. The port is opened on the update thread's first write, claimed
// while open, and released on stop after 0x00 is written. A port that cannot
// be opened, or stops taking writes, is reported once on "status"; the device
// goes on without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "HAL/Implementation/DigitalInput.h"
#include "HAL/Implementation/DigitalOutput.h"
#include "HAL/Implementation/Hybrid.h"
#include "HAL/Implementation/ParallelPort.h"

namespace Orvik::HAL::Implementation {

class CParallelDIO : public AHybrid<ADigitalInput, ADigitalOutput<8>> {
public:
    static constexpr std::uint16_t Lpt1 = 0x378;
    static constexpr std::uint16_t Lpt2 = 0x0FFF;
    static constexpr char Connection[] = "Connection";

    /// Ports through ppdev.
    CParallelDIO();
    /// Ports from `maker` (tests).
    explicit CParallelDIO(ParallelPortMaker maker);
    ~CParallelDIO() override;

    /// Inputs, then outputs (starts the update thread), then the property
    /// "Connection" (LPT1, LPT2) with LPT1 selected.
    void Configure(const Config::CManager& block) override;
    /// Nothing to export: the block stays as it is.
    void ExportSettings(Config::CManager& block) override;
    /// "Connection": 0 selects LPT1, 1 LPT2, any index is accepted.
    bool ChangeProperty(const std::string& type, unsigned short index) override;
    void EditSettings() override {}
    const std::string& GetSettingsFile() override { return _SettingsPath; }

    std::uint16_t PortGet() const { return _Port.load(); }

protected:
    void _Stop() override;
    void _OutputsWrite(const Bits& bits) override;
    /// The port's input lines are not read.
    void _InputsRead() override {}

private:
    // Marks the port failed and reports it on "status". Update thread only.
    void _PortFailed(std::uint16_t address, const std::string& error);

    const std::string _SettingsPath;
    // The port address; set under _Lock, read by the update thread.
    std::atomic<std::uint16_t> _Port{Lpt1};
    ParallelPortMaker _Maker;
    // Used by the update thread only, and by _Stop after that thread ended.
    std::unique_ptr<IParallelPort> _Open;
    std::uint16_t _OpenAddress = 0;
    bool _OpenFailed = false;
};

} // namespace Orvik::HAL::Implementation
