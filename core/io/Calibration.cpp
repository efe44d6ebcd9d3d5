#include "io/Calibration.h"

#include <cmath>
#include <limits>

#include "stream/Binary.h"
#include "stream/Limits.h"
#include "xstl/exceptions.h"

namespace Orvik::IO {

namespace {

constexpr unsigned HeaderSize = 3;   // flag, segment count
constexpr unsigned SegmentSize = 10; // bound, coefficient count
constexpr unsigned CoefficientSize = 8;
static_assert(sizeof(double) == CoefficientSize);

} // namespace

double CCalibration::Calibrate(double x) const
{
    if (segments.empty()) return x;
    const Coefficients& c = segments.front().second;
    const double b = logarithmic ? std::log(x) : x;
    // The powers by the library's power function, whose results every stored
    // reading was computed with; b^0 and b^1 are exact there (1 and b), so
    // they need no call: a straight line, the usual calibration, makes none.
    double sum = 0.0;
    for (std::size_t i = 0; i < c.size(); ++i)
        sum += c[i] * (i == 0 ? 1.0 : i == 1 ? b : std::pow(b, static_cast<double>(i)));
    return sum;
}

unsigned CCalibration::SizeGet() const
{
    unsigned size = HeaderSize;
    for (const Segment& s : segments)
        size += SegmentSize + CoefficientSize * static_cast<unsigned>(s.second.size());
    return size;
}

unsigned CCalibration::Write(std::ostream& stream) const
{
    constexpr std::size_t limit = std::numeric_limits<std::uint16_t>::max();
    // A count cut to 16 bits would write a record that reads back as another.
    bool fits = segments.size() <= limit;
    for (const Segment& s : segments)
        fits = fits && s.second.size() <= limit;
    if (!fits) throw xstl::io_error("Calibration: more than 65535 segments or coefficients");

    unsigned moved = Stream::WriteBinary(stream, static_cast<std::uint8_t>(logarithmic ? 1 : 0));
    moved += Stream::WriteBinary(stream, static_cast<std::uint16_t>(segments.size()));
    for (const Segment& s : segments) {
        moved += Stream::WriteBinary(stream, s.first);
        moved += Stream::WriteBinary(stream, static_cast<std::uint16_t>(s.second.size()));
        for (double c : s.second)
            moved += Stream::WriteBinary(stream, c);
    }
    return moved;
}

unsigned CCalibration::Read(std::istream& stream)
{
    std::uint8_t flag = 0;
    std::uint16_t count = 0;
    Stream::ReadBinary(stream, flag);
    Stream::ReadBinary(stream, count);
    Stream::RequireBytes(stream, count, SegmentSize);

    // Grown as the record arrives: a stream that cannot tell its size passes
    // the checks, and its counts must not size the vectors up front.
    CCalibration result;
    result.logarithmic = flag != 0;
    result.segments.reserve(Stream::ReserveFor(stream, count, SegmentSize));
    unsigned moved = HeaderSize;
    for (std::uint16_t i = 0; i < count; ++i) {
        Segment s;
        std::uint16_t n = 0;
        Stream::ReadBinary(stream, s.first);
        Stream::ReadBinary(stream, n);
        Stream::RequireBytes(stream, n, CoefficientSize);
        s.second.reserve(Stream::ReserveFor(stream, n, CoefficientSize));
        for (std::uint16_t j = 0; j < n; ++j) {
            double c = 0.0;
            Stream::ReadBinary(stream, c);
            s.second.push_back(c);
        }
        result.segments.push_back(std::move(s));
        moved += SegmentSize + CoefficientSize * n;
    }
    *this = std::move(result);
    return moved;
}

} // namespace Orvik::IO
