// What the configuration dialogs share: a refused field with its prompt, the
// prompts, and the reading of their number fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvik::Quorvane {

/// A refused field: its control and the prompt shown under the fields (empty
/// where the dialog shows the fault otherwise, as the formula box does).
struct FieldFailure {
    int control;
    std::string message;
};

/// A type list's entry: the code it carries and the text it shows.
using TypeEntry = std::pair<int, std::string>;

inline constexpr char PromptInputId[] = "Please enter an integer between 1 and 65535.";
inline constexpr char PromptUnsigned16[] = "Please enter an integer between 0 and 65535.";
inline constexpr char PromptNumber[] = "Please enter a number.";
inline constexpr char PromptNoDevice[] = "No device has this id.";

/// The field's integer when it lies in [low, 65535].
std::optional<std::uint16_t> Unsigned16Read(std::string_view text, std::uint16_t low = 0);

} // namespace Orvik::Quorvane
