// The logic of the "Offset Averaging" dialog (template 238): one averaging
// coefficient from 2 to 500. The main frame shows it with 8 for command
// 32871; what OK confirms is not stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Orvik::Quorvane::Input {

class COffsetDialog {
public:
    static constexpr char Caption[] = "Offset Averaging";
    static constexpr std::int32_t Coefficient = 1242;
    static constexpr std::int32_t Least = 2;
    static constexpr std::int32_t Most = 500;
    static constexpr std::int32_t Initial = 8;

    explicit COffsetDialog(std::int32_t coefficient = Initial) : _coefficient(coefficient) {}

    std::int32_t CoefficientGet() const { return _coefficient; }
    /// OK: nullopt when the text is a coefficient in range (taken), else the
    /// range message.
    std::optional<std::string> Ok(const std::string& text);

private:
    std::int32_t _coefficient;
};

} // namespace Orvik::Quorvane::Input
