/*
 * Splits a command text into words at white space outside double quotes and replaces % codes with
 * the values the callback gives. Those values are appended unexamined, so a blank or quote inside
 * one neither splits nor quotes.
 */
#include "Alarms/CommandLine.h"

#include "AlarmText.h"

namespace Orvik::Quorvane {

std::vector<std::string> SplitCommandLine(const std::string& text, const CodeValues& values)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '%' && values && at + 1 < text.size()) {
            if (const auto replaced = values(text[at + 1])) {
                // Two values, such as 100 and Celsius, make two words outside quotes but the one
                // word "100 Celsius" inside them.
                for (std::size_t i = 0; i < replaced->size(); ++i) {
                    if (i > 0 && quoted) {
                        word.push_back(' ');
                    } else if (i > 0) {
                        words.push_back(word);
                        word.clear();
                    }
                    word += (*replaced)[i];
                }
                inWord = true;
                ++at;
                continue;
            }
        }
        if (c == '"') {
            quoted = !quoted;
            // The quote alone starts a word, so "" gives an empty argument.
            inWord = true;
        } else if (AlarmText::IsBlank(c) && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

} // namespace Orvik::Quorvane
