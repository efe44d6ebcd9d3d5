// The command line of an alarm's program: the argument text split into
// words, each %-code's value one argument whatever it holds.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Orvik::Quorvane {

/// The values a %-code stands for (the character after the '%'), each of
/// them one argument whatever it holds; nullopt: no code, the '%' stays.
using CodeValues = std::function<std::optional<std::vector<std::string>>(char code)>;

/// Words separated by white space; a double quote switches between inside
/// and outside quotes (white space inside does not end a word) and is
/// dropped, so "a b"c gives the word a bc and "" an empty word. With
/// `values`, each %-code it knows is replaced after the splitting: its first
/// value goes on the word the code stands in, each further one makes a word
/// of its own (inside quotes it follows a blank in the same word). A value
/// is never split nor read for quotes or codes, and a code makes a word even
/// when its value is empty.
std::vector<std::string> SplitCommandLine(const std::string& text, const CodeValues& values = {});

} // namespace Orvik::Quorvane
