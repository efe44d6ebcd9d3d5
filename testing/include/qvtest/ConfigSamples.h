// Sample configuration records and documents shared by the configuration
// tests, and helpers to build bodies byte by byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>

#include "config/Manager.h"

namespace ConfigSamples {

using namespace Orvik::Config;

// The polynomial flag follows from `implementation` alone; `secondary` has no say in it. The other
// values are fixed, and a test that needs different ones changes the returned record.
inline Node::CInput Input(std::uint16_t id, std::int16_t implementation, std::int16_t secondary,
                          const std::string& name = "")
{
    Node::CInput input;
    input.id = id;
    input.implementation = implementation;
    input.secondaryImplementation = secondary;
    input.needsPolynomials = Node::CInput::NeedsPolynomials(implementation);
    input.name = name;
    input.connection = 1;
    input.gain = 1.0;
    input.parameter = 1;
    return input;
}

// The extended flag is stored in the record and in its block, and both are set here so that they
// agree. The id goes to the block only.
inline Node::CHardware Hardware(std::uint16_t kind, bool extended, std::uint16_t id)
{
    Node::CHardware hardware;
    hardware.kind = kind;
    hardware.extended = extended;
    hardware.block.id = id;
    hardware.block.extended = extended;
    return hardware;
}

inline Node::COutput Output(std::uint16_t id, std::uint16_t implementation)
{
    Node::COutput output;
    output.id = id;
    output.implementation = implementation;
    output.connection = 2;
    // Not zero, so that a round trip which drops or clears the field shows.
    output.reserved = 0xDEADBEEF;
    return output;
}

/// A document with every kind of record, a polynomial table included.
inline CManager Full()
{
    CManager doc;
    Node::CHardware h = Hardware(1, false, 1);
    h.block.text = "model 201";
    // The keys match the records added below: inputs 10 and 11 here, 12 in the second block, and
    // output 30. Output 31 has no entry in either block.
    h.block.analogInputs[10] = {0, 0, 1.5, 0.0};
    h.block.analogInputs[11] = {0, 1, 2.5, 0.0};
    h.block.digitalOutputs[30] = {3, 0, 0.0, 0.0};
    h.block.parameters.assign(180, '\x11');
    doc.hardware.push_back(h);
    Node::CHardware x = Hardware(3, true, 2);
    x.block.analogInputs[12] = {1, 2, 3.0, -4.0};
    doc.hardware.push_back(x);

    Node::CInput a = Input(10, 8, 8, "Oven K");
    a.calibration = Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {0.5, 1.0}}});
    a.systemCalibration =
        Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {0.0, 1.0}}, {100.0, {2.0}}}, true);
    doc.inputs.push_back(a);
    doc.inputs.push_back(Input(11, 22, 1, "Custom"));
    // The length is given because a plain literal would end at the NUL: 3 + 1 + 4 = 8 characters.
    doc.inputs.push_back(Input(12, 25, 7, std::string("nul\0name", 8)));
    doc.thermocouplePolynomials = true;

    Node::CPolynomial p;
    p.first = {2201, -200.0, 1300.0, {0.0, 39.45, 0.02}};
    p.second = {2201, -5000.0, 50000.0, {0.0, 0.025, -1e-7, 3e-12}};
    doc.polynomials.push_back(p);
    doc.outputs.push_back(Output(30, 0));
    doc.outputs.push_back(Output(31, 1));
    return doc;
}

// The string may hold NUL bytes, so use its size and never treat it as C text.
inline std::string Body(const CManager& doc)
{
    std::ostringstream out;
    doc.Write(out);
    return out.str();
}

/// A stream buffer that cannot seek, as a pipe's: readers cannot tell how
/// many bytes are left.
class CPipeBuffer : public std::streambuf {
public:
    explicit CPipeBuffer(std::string data) : _data(std::move(data))
    {
        // Points into the member, since `data` has been moved from. Without an underflow override
        // the end of this area is the end of the stream, and without seekoff a seek fails.
        setg(_data.data(), _data.data(), _data.data() + _data.size());
    }

private:
    std::string _data;
};

/// Appends little-endian values to a body under construction.
class CBytes {
public:
    CBytes& u8(std::uint8_t v) { return Raw(&v, 1); }
    CBytes& u16(std::uint16_t v) { return Le(v, 2); }
    CBytes& u32(std::uint32_t v) { return Le(v, 4); }
    CBytes& f64(double v)
    {
        // Copies the bit pattern, not the number: 1.0 becomes 0x3FF0000000000000, appended as six
        // 00 bytes, then F0 3F.
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return Le(bits, 8);
    }
    // A four-byte length, then the bytes with no terminator: "ab" gives 02 00 00 00 61 62.
    CBytes& text(const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())).bytes(s); }
    CBytes& bytes(const std::string& s)
    {
        data += s;
        return *this;
    }
    /// The end mark and the stored length of everything before it (+ delta).
    CBytes& end(int delta = 0)
    {
        // Appended before the size is read, so the length counts the mark but not itself: after 10
        // bytes it stores 12. A delta other than 0 makes a body whose length is wrong.
        u16(0xFFFF);
        return u32(static_cast<std::uint32_t>(static_cast<int>(data.size()) + delta));
    }
    std::string data;

private:
    // Keeps the order in memory, so it serves single bytes and wider values go through Le.
    CBytes& Raw(const void* p, std::size_t n)
    {
        data.append(static_cast<const char*>(p), n);
        return *this;
    }
    // Shifts instead of copying memory, so the result does not depend on the host's byte order:
    // 0x1234 with n = 2 gives 34 12.
    CBytes& Le(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
};

} // namespace ConfigSamples
