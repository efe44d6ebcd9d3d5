// Thermocouple polynomial record of the configuration document: a reference
// function and its inverse for a custom thermocouple input.
// Stored form, for the first and then the second polynomial: u32 code,
// f64 rangeStart, f64 rangeEnd, u32 coefficient count n, n times f64.
// Length 48 + 8 * (all coefficients).
#pragma once

#include <cstdint>
#include <vector>

#include "config/INode.h"

namespace Orvik::Config::Node {

class CPolynomial final : public INode {
public:
    /// One polynomial; a range whose start equals its end counts as absent.
    struct Polynomial {
        /// The implementation code it belongs to: combined, or 22.
        std::uint32_t code = 0;
        double rangeStart = 0.0;
        double rangeEnd = 0.0;
        /// Lowest order first.
        std::vector<double> coefficients;
    };

    /// The record's length without coefficients.
    static constexpr unsigned FixedSize = 48;

    CPolynomial() = default;
    CPolynomial(const CPolynomial&) = default;
    CPolynomial& operator=(const CPolynomial&) = default;
    ~CPolynomial() = default;

    unsigned Write(std::ostream& stream) const override;
    /// Reads into a fresh record; counts beyond the bytes left are io_error.
    unsigned Read(std::istream& stream) override;
    unsigned SizeGet() const override;

    /// Ranges and coefficients of both polynomials, exactly; not the codes.
    bool operator==(const CPolynomial& other) const;

    Polynomial first;
    Polynomial second;
};

} // namespace Orvik::Config::Node
