// Hardware record of the configuration document: one measuring device.
// Stored form: u16 kind + 10 when extended, then the device's configuration
// block (HAL/Config.h) written with that extended flag.
#pragma once

#include <cstdint>

#include "HAL/Config.h"
#include "config/INode.h"

namespace Orvik::Config::Node {

class CHardware final : public INode {
public:
    CHardware() = default;
    CHardware(const CHardware&) = default;
    CHardware& operator=(const CHardware&) = default;
    ~CHardware() = default;

    /// Writes the kind and the block with this record's extended flag, which
    /// decides the block's entry size whatever the block's own flag says.
    unsigned Write(std::ostream& stream) const override;
    /// Reads into a fresh block, so no entry of an earlier content survives;
    /// kind := stored % 10, extended := stored / 10 == 1.
    unsigned Read(std::istream& stream) override;
    unsigned SizeGet() const override;

    /// Kind and blocks (by the block's comparison); extended is not compared.
    bool operator==(const CHardware& other) const;

    /// Device type code of the hardware factories (0..6).
    std::uint16_t kind = 0;
    /// The block's descriptors carry their second value.
    bool extended = false;
    HAL::Config::CManager block;
};

} // namespace Orvik::Config::Node
