// A calibration polynomial: maps one value to another by the coefficients of
// its first segment, optionally in ln x. Stored record (little-endian):
//   u8 logarithmic (non-zero: true), u16 segment count S, then S times
//   f64 bound, u16 coefficient count n, n times f64 coefficient (c0 first).
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <utility>
#include <vector>

namespace Orvik::IO {

class CCalibration {
public:
    using Coefficients = std::vector<double>;
    /// A segment: its bound and its coefficients in ascending powers.
    using Segment = std::pair<double, Coefficients>;
    using Segments = std::vector<Segment>;

    /// The identity: no segment, not logarithmic.
    CCalibration() = default;
    explicit CCalibration(Segments segments, bool logarithmic = false)
        : segments(std::move(segments)), logarithmic(logarithmic)
    {
    }

    /// Same segments (bounds and coefficients compared exactly) and same flag.
    bool operator==(const CCalibration& other) const = default;

    /// The first segment's polynomial at x (at ln x when logarithmic); x itself
    /// when there is no segment.
    double Calibrate(double x) const;

    /// The record size: 3 + the sum over the segments of (10 + 8 n).
    unsigned SizeGet() const;
    /// Writes the record; returns SizeGet(). A calibration whose counts do not
    /// fit the record's 16-bit fields is refused with io_error before any byte.
    unsigned Write(std::ostream& stream) const;
    /// Replaces this calibration by the record at the stream's position;
    /// returns the bytes the record's counts account for. Counts beyond the
    /// bytes left are refused with io_error; a failure leaves this unchanged.
    unsigned Read(std::istream& stream);

    Segments segments;
    bool logarithmic = false;
};

} // namespace Orvik::IO
