/*
 * Turns a calibration's first segment into editable text and a readable formula, and parses edited
 * text into coefficients. Storage runs from the constant term upwards while the text starts with
 * the highest power, so both directions reverse the order.
 */
#include "Admin/Equation.h"

#include <algorithm>
#include <charconv>

#include "Admin/Names.h"
#include "HAL/Implementation/FieldText.h"

namespace Orvik::Quorvane {

std::string EquationText(const IO::CCalibration& calibration)
{
    std::string text;
    if (calibration.segments.empty()) return text;
    const IO::CCalibration::Coefficients& coefficients = calibration.segments.front().second;
    // Twenty digits show the stored double closely: 0.1 appears as 0.10000000000000000555. Each
    // number is followed by a blank, the last one too.
    for (auto c = coefficients.rbegin(); c != coefficients.rend(); ++c)
        text += HAL::Implementation::FieldShown(*c, 20) + " ";
    return text;
}

// Reading stops at the first word that is no number and keeps what came before: "3 abc 4" gives
// just 3. With no number at all it throws.
std::vector<double> EquationParse(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::vector<double> coefficients;
    std::size_t position = 0;
    while (position < text.size()) {
        while (position < text.size() && blank(text[position]))
            ++position;
        std::size_t end = position;
        while (end < text.size() && !blank(text[end]))
            ++end;
        if (end == position) break;
        double value = 0.0;
        if (!HAL::Implementation::FieldParse(text.substr(position, end - position), value)) break;
        coefficients.push_back(value);
        position = end;
    }
    if (coefficients.empty()) throw InvalidEquation();
    std::reverse(coefficients.begin(), coefficients.end());
    return coefficients;
}

std::string FormulaText(const IO::CCalibration& calibration)
{
    if (calibration.segments.empty() || calibration.segments.front().second.empty()) return "<Invalid>";
    return "C(x) = " + PolynomialText(calibration.segments.front().second, calibration.logarithmic ? "ln (x)" : "x");
}

} // namespace Orvik::Quorvane
