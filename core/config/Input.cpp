/*
 * Converts one input record to and from its flat stored form, folding two implementation codes
 * into a single 16-bit code. The two static splitters define what a stored code means, and
 * StoredCodeGet looks for a code that they split back into the wanted pair. Read keeps the pair it
 * obtained, which lets StoredCodeGet notice later that only the primary was changed. Write and
 * Read must go through the fields in the same order.
 */
#include "config/Input.h"

#include "stream/Binary.h"
#include "xstl/exceptions.h"

namespace Orvik::Config::Node {

namespace {

constexpr int Combined = 100;
// The legacy plain code that stands for 22 with secondary 1.
constexpr short LegacyCustom = 22;

bool IsCombined(short code)
{
    // Strictly above: 100 itself stays a plain code and does not split into 1 and 0.
    return code > Combined;
}

} // namespace

short CInput::getImplementation(short code)
{
    return IsCombined(code) ? static_cast<short>(code / Combined) : code;
}

short CInput::getSecondaryImplementation(short code)
{
    if (IsCombined(code)) return static_cast<short>(code % Combined);
    return code == LegacyCustom ? short(1) : code;
}

short CInput::StoredCodeGet() const
{
    // Read from 2203, the record holds 22 and 3. With the primary then set to 5, the untouched 3
    // is replaced by 5, the secondary of a plain 5, and the code is stored as 5.
    const bool primaryAlone = implementation != _madeImplementation && secondaryImplementation == _madeSecondary;
    const short secondary = primaryAlone ? getSecondaryImplementation(implementation) : secondaryImplementation;
    const auto splitsBack = [this, secondary](int code) {
        return code >= INT16_MIN && code <= INT16_MAX &&
               getImplementation(static_cast<short>(code)) == implementation &&
               getSecondaryImplementation(static_cast<short>(code)) == secondary;
    };
    // Comes before the combined form, so 22 with 1 is stored as 22, although 2201 would split the
    // same way.
    if (splitsBack(implementation)) return implementation;
    // 5 with 3 gives 503, which splits back. 1 with 0 gives 100, which reads as plain 100, so that
    // pair is refused.
    const int combined = implementation * Combined + secondary;
    if (splitsBack(combined)) return static_cast<short>(combined);
    throw xstl::io_error("Input record: implementation codes have no stored form");
}

unsigned CInput::Write(std::ostream& stream) const
{
    // Taken before the first byte goes out, since it can throw.
    const short code = StoredCodeGet();
    unsigned moved = calibration.Write(stream);
    moved += systemCalibration.Write(stream);
    moved += Stream::WriteBinary(stream, static_cast<std::uint16_t>(code));
    moved += Stream::WriteBinary(stream, connection);
    moved += Stream::WriteBinary(stream, id);
    moved += Stream::WriteString(name, stream);
    moved += Stream::WriteBinary(stream, userVisible);
    moved += Stream::WriteBinary(stream, reference);
    moved += Stream::WriteBinary(stream, parameter);
    moved += Stream::WriteBinary(stream, gain);
    return moved;
}

unsigned CInput::Read(std::istream& stream)
{
    // A throw part-way through leaves this record as it was.
    CInput fresh;
    std::uint16_t stored = 0;
    unsigned moved = fresh.calibration.Read(stream);
    moved += fresh.systemCalibration.Read(stream);
    moved += Stream::ReadBinary(stream, stored);
    moved += Stream::ReadBinary(stream, fresh.connection);
    moved += Stream::ReadBinary(stream, fresh.id);
    moved += Stream::ReadString(fresh.name, stream);
    moved += Stream::ReadBinary(stream, fresh.userVisible);
    moved += Stream::ReadBinary(stream, fresh.reference);
    moved += Stream::ReadBinary(stream, fresh.parameter);
    moved += Stream::ReadBinary(stream, fresh.gain);
    const auto code = static_cast<short>(stored);
    fresh.implementation = getImplementation(code);
    fresh.secondaryImplementation = getSecondaryImplementation(code);
    fresh.needsPolynomials = NeedsPolynomials(fresh.implementation);
    fresh._madeImplementation = fresh.implementation;
    fresh._madeSecondary = fresh.secondaryImplementation;
    *this = std::move(fresh);
    return moved;
}

unsigned CInput::SizeGet() const
{
    // The fixed part already counts the name's length field, so only its characters are added.
    return FixedSize + static_cast<unsigned>(name.size()) + calibration.SizeGet() + systemCalibration.SizeGet();
}

bool CInput::operator==(const CInput& other) const
{
    return implementation == other.implementation && secondaryImplementation == other.secondaryImplementation &&
           connection == other.connection && id == other.id && reference == other.reference && gain == other.gain &&
           parameter == other.parameter && calibration == other.calibration;
}

} // namespace Orvik::Config::Node
