// Output record of the configuration document: one output point.
// Stored form, always 10 bytes: u16 implementation, u16 connection, u16 id,
// u32 reserved.
#pragma once

#include <cstdint>

#include "config/INode.h"

namespace Orvik::Config::Node {

class COutput final : public INode {
public:
    static constexpr unsigned Size = 10;

    COutput() = default;
    COutput(const COutput&) = default;
    COutput& operator=(const COutput&) = default;
    ~COutput() = default;

    unsigned Write(std::ostream& stream) const override;
    unsigned Read(std::istream& stream) override;
    unsigned SizeGet() const override { return Size; }

    bool operator==(const COutput& other) const;

    /// 0 percent output, 1 negative-logic output.
    std::uint16_t implementation = 0;
    std::uint16_t connection = 0;
    std::uint16_t id = 0;
    /// Carried unchanged; nothing gives it a meaning.
    std::uint32_t reserved = 0;
};

} // namespace Orvik::Config::Node
