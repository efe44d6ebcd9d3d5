// Input record of the configuration document: one input point.
// Stored form (little-endian): conversion calibration, system calibration
// (calibration records, io/Calibration.h), u16 implementation code, u16
// connection, u16 id, name (u32 length + bytes), u8 userVisible, u16
// reference, u32 parameter, f64 gain. Length 25 + name + both calibrations.
//
// The stored code is plain (0..100) or combined (primary * 100 + secondary,
// above 100); 22 alone stands for 22 with secondary 1. A primary code set
// without its secondary one (as the configuration editor does) is stored
// alone: the secondary code left from the record's former type is dropped.
#pragma once

#include <cstdint>
#include <string>

#include "config/INode.h"
#include "io/Calibration.h"

namespace Orvik::Config::Node {

class CInput final : public INode {
public:
    /// The record's length without its name and calibrations.
    static constexpr unsigned FixedSize = 25;

    CInput() = default;
    CInput(const CInput&) = default;
    CInput& operator=(const CInput&) = default;
    ~CInput() = default;

    /// Writes the fields, the implementation codes in their stored form
    /// (StoredCodeGet); returns the bytes written.
    unsigned Write(std::ostream& stream) const override;
    /// Reads into a fresh record and splits the stored code into
    /// implementation and secondaryImplementation; sets needsPolynomials.
    unsigned Read(std::istream& stream) override;
    unsigned SizeGet() const override;

    /// Compares implementation, secondaryImplementation, connection, id,
    /// reference, gain, parameter and the conversion calibration; not the name,
    /// userVisible or the system calibration.
    bool operator==(const CInput& other) const;

    /// The primary code of a stored code.
    static short getImplementation(short code);
    /// The secondary code of a stored code: code % 100 when combined, 1 for
    /// 22, else the code itself.
    static short getSecondaryImplementation(short code);
    /// The stored code that reads back as (implementation,
    /// secondaryImplementation): the primary alone when that splits back to
    /// both, else primary * 100 + secondary. When the primary code changed
    /// since the record was made or read and the secondary did not, the
    /// secondary is a leftover of the former type: the code is stored as the
    /// primary alone would be. Throws io_error when no stored code gives the
    /// pair back.
    short StoredCodeGet() const;
    /// Whether a primary code takes the thermocouple polynomial table.
    static bool NeedsPolynomials(short primary) { return primary == 22 || primary == 25; }

    std::string name;
    std::uint8_t userVisible = 1;
    /// The primary implementation code.
    std::int16_t implementation = 0;
    std::int16_t secondaryImplementation = 0;
    std::uint16_t connection = 0;
    std::uint16_t id = 0;
    /// Id of the input serving as this one's reference; 0 for none.
    std::uint16_t reference = 0;
    /// Gain divisor of the analog input.
    double gain = 1.0;
    /// Implementation-specific parameter (such as a serial input's default unit).
    std::uint32_t parameter = 0;
    IO::CCalibration calibration;
    IO::CCalibration systemCalibration;
    /// Derived by Read: the primary code is 22 or 25.
    bool needsPolynomials = false;

private:
    // The codes as made or last read: tell a secondary code that belongs to
    // the primary from one left over when only the primary was changed.
    std::int16_t _madeImplementation = 0;
    std::int16_t _madeSecondary = 0;
};

} // namespace Orvik::Config::Node
