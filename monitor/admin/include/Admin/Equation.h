// The conversion equation of an input as its dialog edits it: the first
// segment's coefficients written from the highest power down, each followed
// by one blank, and read back from white-space separated numbers.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "io/Calibration.h"

namespace Orvik::Quorvane {

/// An equation text that gives no coefficient.
class InvalidEquation : public std::exception {
public:
    const char* what() const noexcept override { return "InvalidEquation"; }
};

/// The first segment's coefficients, highest power first, each with up to 20
/// significant digits and a blank behind it; empty without a segment.
std::string EquationText(const IO::CCalibration& calibration);

/// The numbers at the start of the text up to the first item that is not
/// wholly a finite number (C locale), constant first; InvalidEquation when
/// there is none.
std::vector<double> EquationParse(std::string_view text);

/// "C(x) = " and the first segment's polynomial in "x" (or "ln (x)" when the
/// calibration is logarithmic); "<Invalid>" without a segment or coefficient.
std::string FormulaText(const IO::CCalibration& calibration);

} // namespace Orvik::Quorvane
