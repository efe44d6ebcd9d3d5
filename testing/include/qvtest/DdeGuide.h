// The items of the monitor's data exchange on the session bus as the user
// guide gives them (docs/guide/monitor.html): each item with the form of its
// value and the value gdbus prints for it in the demo, and whether a value
// the server gives has that form.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "qvtest/GuideTables.h"

namespace qvtest {

struct DdeGuideItem {
    std::string item;
    std::string form;    // "the text shown", "a number", "a list of names", ... or "no data"
    std::string printed; // what gdbus prints for it in the demo, or the error a Request gets
};

/// The rows of the guide's item table `id` ("dde-system-items" or
/// "dde-topic-items"): item, what it holds, form, gdbus prints.
inline std::vector<DdeGuideItem> DdeGuideItems(const std::string& page, const std::string& id)
{
    std::vector<DdeGuideItem> items;
    for (const GuideRow& row : GuideTable(page, id)) {
        if (row.size() != 4) continue;
        items.push_back({row[0].text, row[2].text, row[3].codes.empty() ? row[3].text : row[3].codes.front()});
    }
    return items;
}

/// The bytes of a value as gdbus prints a call's reply, "(b'...',)" (or
/// with double quotes): without the value's zero byte, escapes read; none
/// when `printed` is not such a reply.
inline std::optional<std::string> GdbusBytes(const std::string& printed)
{
    if (printed.size() < 7 || printed.compare(0, 2, "(b") != 0 || printed.compare(printed.size() - 2, 2, ",)") != 0)
        return std::nullopt;
    const char quote = printed[2];
    if ((quote != '\'' && quote != '"') || printed[printed.size() - 3] != quote) return std::nullopt;
    const std::string body = printed.substr(3, printed.size() - 6);
    std::string bytes;
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (body[at] != '\\') {
            bytes += body[at];
            continue;
        }
        if (++at == body.size()) return std::nullopt;
        const char c = body[at];
        static const std::string named = "abfnrtv", meant = "\a\b\f\n\r\t\v";
        if (const auto found = named.find(c); found != std::string::npos) {
            bytes += meant[found];
        } else if (c >= '0' && c <= '7') {
            if (at + 2 >= body.size()) return std::nullopt;
            bytes += static_cast<char>(std::strtol(body.substr(at, 3).c_str(), nullptr, 8));
            at += 2;
        } else {
            bytes += c; // \\, \' and \"
        }
    }
    return bytes;
}

namespace dde_guide_detail {

inline std::vector<std::string> Entries(const std::string& list)
{
    std::vector<std::string> entries;
    std::size_t begin = 0;
    for (std::size_t tab; (tab = list.find('\t', begin)) != std::string::npos; begin = tab + 1)
        entries.push_back(list.substr(begin, tab - begin));
    return entries;
}

// A number as the guide says: general notation with a point, at most six
// significant digits.
inline bool IsNumber(const std::string& text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
    const std::string mantissa = text.substr(0, text.find('e'));
    std::string digits;
    for (const char c : mantissa)
        if (c >= '0' && c <= '9') digits += c;
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos || digits.size() - first <= 6;
}

inline std::string Folded(const std::string& text)
{
    return std::regex_replace(text, std::regex(" +"), " ");
}

} // namespace dde_guide_detail

/// Why `value` (without its zero byte) does not have the form the guide
/// gives `item`; empty when it has. A list has `entries` entries.
inline std::string DdeFormMismatch(const DdeGuideItem& item, const std::string& value, std::size_t entries)
{
    using namespace dde_guide_detail;
    const std::string& form = item.form;
    const std::string what = item.item + " (" + form + ") is \"" + value + "\"";
    if (form == "the text shown") {
        // A browser shows two blanks in a row as one.
        const auto shown = GdbusBytes(item.printed);
        if (!shown) return item.item + ": the guide shows no value gdbus prints";
        return Folded(value) == Folded(*shown) ? "" : what + ", the guide shows \"" + *shown + "\"";
    }
    const std::regex time("[0-9]{2}:[0-9]{2}:[0-9]{2}");
    const std::regex dateTime("[0-9]{2}/[0-9]{2}/[0-9]+ [0-9]{2}:[0-9]{2}:[0-9]{2}");
    if (form == "a number") return IsNumber(value) ? "" : what;
    if (form == "a time") return std::regex_match(value, time) ? "" : what;
    if (form == "a unit's name") {
        static const std::set<std::string> names = {"Celsius", "Fahrenheit", "Kelvin",     "Rankine", "Milliamps",
                                                    "Ohms",    "Volts",      "Millivolts", "Percent", "Boolean"};
        return names.contains(value) ? "" : what;
    }
    if (form.starts_with("a list of ")) {
        if (!value.empty() && value.back() != '\t') return what + ": no tab after the last entry";
        const std::vector<std::string> list = Entries(value);
        if (list.size() != entries)
            return what + ": " + std::to_string(list.size()) + " entries, not " + std::to_string(entries);
        for (const std::string& entry : list) {
            const bool fits = form == "a list of names"             ? entry.find_first_of("\r\n") == std::string::npos
                              : form == "a list of numbers"         ? IsNumber(entry)
                              : form == "a list of dates and times" ? std::regex_match(entry, dateTime)
                                                                    : false;
            if (!fits) return what + ": the entry \"" + entry + "\" does not fit";
        }
        return "";
    }
    return item.item + ": the form \"" + form + "\" is not one the tests know";
}

} // namespace qvtest
