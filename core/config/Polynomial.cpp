/*
 * Stores, restores and compares a record made of two polynomials. Both go through the same
 * file-local routines, which put code, range and count ahead of the coefficients, so a change of
 * layout has to be made in the writing and the reading routine and in the size. Reading treats the
 * stored count with suspicion and replaces the record only when both polynomials are complete.
 */
#include "config/Polynomial.h"

#include <limits>

#include "stream/Binary.h"
#include "stream/Limits.h"
#include "xstl/exceptions.h"

namespace Orvik::Config::Node {

namespace {

constexpr unsigned CoefficientSize = 8;

unsigned PolynomialWrite(std::ostream& stream, const CPolynomial::Polynomial& p)
{
    unsigned moved = Stream::WriteBinary(stream, p.code);
    moved += Stream::WriteBinary(stream, p.rangeStart);
    moved += Stream::WriteBinary(stream, p.rangeEnd);
    moved += Stream::WriteBinary(stream, static_cast<std::uint32_t>(p.coefficients.size()));
    for (double c : p.coefficients)
        moved += Stream::WriteBinary(stream, c);
    return moved;
}

unsigned PolynomialRead(std::istream& stream, CPolynomial::Polynomial& p)
{
    std::uint32_t count = 0;
    unsigned moved = Stream::ReadBinary(stream, p.code);
    moved += Stream::ReadBinary(stream, p.rangeStart);
    moved += Stream::ReadBinary(stream, p.rangeEnd);
    moved += Stream::ReadBinary(stream, count);
    Stream::RequireBytes(stream, count, CoefficientSize);
    // Grown as the coefficients arrive: a stream that cannot tell its size
    // passes the check above, and a damaged count must not size the vector.
    p.coefficients.clear();
    p.coefficients.reserve(Stream::ReserveFor(stream, count, CoefficientSize));
    for (std::uint32_t i = 0; i < count; ++i) {
        double c = 0.0;
        moved += Stream::ReadBinary(stream, c);
        // Tested before the value is kept, so a failed read does not add its 0.0 as a coefficient.
        if (!stream) throw xstl::io_error("Stream: count beyond the end of the data");
        p.coefficients.push_back(c);
    }
    return moved;
}

bool SameShape(const CPolynomial::Polynomial& a, const CPolynomial::Polynomial& b)
{
    // Exact comparison: a NaN in a range or coefficient makes a polynomial differ even from
    // itself.
    return a.rangeStart == b.rangeStart && a.rangeEnd == b.rangeEnd && a.coefficients == b.coefficients;
}

} // namespace

unsigned CPolynomial::Write(std::ostream& stream) const
{
    // The stored count has 32 bits, so a longer vector is refused before a byte is written.
    constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max();
    if (first.coefficients.size() > limit || second.coefficients.size() > limit)
        throw xstl::io_error("Polynomial record: too many coefficients");
    return PolynomialWrite(stream, first) + PolynomialWrite(stream, second);
}

unsigned CPolynomial::Read(std::istream& stream)
{
    CPolynomial fresh;
    const unsigned moved = PolynomialRead(stream, fresh.first) + PolynomialRead(stream, fresh.second);
    *this = std::move(fresh);
    return moved;
}

unsigned CPolynomial::SizeGet() const
{
    // With 3 and 2 coefficients this is 48 + 8 * 5 = 88 bytes.
    return FixedSize + CoefficientSize * static_cast<unsigned>(first.coefficients.size() + second.coefficients.size());
}

bool CPolynomial::operator==(const CPolynomial& other) const
{
    return SameShape(first, other.first) && SameShape(second, other.second);
}

} // namespace Orvik::Config::Node
