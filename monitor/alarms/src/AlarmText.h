// White space as the alarm texts (file lines, command texts) treat it: CR
// counts, so lines that end CR LF trim alike.
#pragma once

#include <string>

namespace Orvik::Quorvane::AlarmText {

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

/// Without white space at both ends.
inline std::string Trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace Orvik::Quorvane::AlarmText
