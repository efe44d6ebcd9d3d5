// The user guide's words as the tests hold the programs to them: a table or
// an element of a page of docs/guide, picked by its id, as plain text.
#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qvtest {

/// A cell of a guide's table: its text (tags dropped, entities read, white
/// space folded) and the text of each <code> element in it.
struct GuideCell {
    std::string text;
    std::vector<std::string> codes;
};
using GuideRow = std::vector<GuideCell>;

namespace guide_detail {

// The text of `html` with its tags dropped and its entities read; runs of
// white space folded into one blank (and none at the ends) unless `asShown`.
inline std::string Text(const std::string& html, bool asShown)
{
    std::string text;
    bool tag = false;
    for (std::size_t at = 0; at < html.size(); ++at) {
        const char c = html[at];
        if (tag) {
            tag = c != '>';
            continue;
        }
        if (c == '<') {
            tag = true;
            continue;
        }
        if (c == '&') {
            static const std::pair<const char*, const char*> entities[] = {
                {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&#37;", "%"}, {"&deg;", "\u00b0"}};
            bool known = false;
            for (const auto& [name, character] : entities)
                if (html.compare(at, std::string(name).size(), name) == 0) {
                    text += character;
                    at += std::string(name).size() - 1;
                    known = true;
                    break;
                }
            if (known) continue;
        }
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (blank && !asShown) {
            if (!text.empty() && text.back() != ' ') text += ' ';
        } else {
            text += c;
        }
    }
    while (!asShown && !text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

inline std::string Plain(const std::string& html)
{
    return Text(html, false);
}

// The HTML from the start tag holding `id="ID"` up to the end tag `close`.
inline std::optional<std::string> ElementHtml(const std::string& page, const std::string& id, const std::string& close)
{
    const std::size_t mark = page.find("id=\"" + id + "\"");
    if (mark == std::string::npos) return std::nullopt;
    const std::size_t start = page.rfind('<', mark);
    const std::size_t end = page.find(close, mark);
    if (start == std::string::npos || end == std::string::npos) return std::nullopt;
    return page.substr(start, end - start);
}

} // namespace guide_detail

/// A page of the guide in the project's sources ("monitor.html").
inline std::string GuidePage(const std::string& page)
{
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/docs/guide/" + page, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The rows of data cells (<td>) of the table with `id`; rows of headings
/// alone are left out. Empty when the page has no such table.
inline std::vector<GuideRow> GuideTable(const std::string& page, const std::string& id)
{
    std::vector<GuideRow> rows;
    const auto table = guide_detail::ElementHtml(page, id, "</table>");
    if (!table) return rows;
    for (std::size_t row = table->find("<tr"); row != std::string::npos;) {
        const std::size_t next = table->find("<tr", row + 3);
        const std::string html = table->substr(row, next == std::string::npos ? std::string::npos : next - row);
        GuideRow cells;
        for (std::size_t cell = html.find("<td"); cell != std::string::npos;) {
            const std::size_t open = html.find('>', cell) + 1;
            const std::size_t close = html.find("</td>", open);
            const std::string inner = html.substr(open, close - open);
            GuideCell parsed{guide_detail::Plain(inner), {}};
            for (std::size_t code = inner.find("<code>"); code != std::string::npos;
                 code = inner.find("<code>", code + 1)) {
                const std::size_t end = inner.find("</code>", code);
                parsed.codes.push_back(guide_detail::Plain(inner.substr(code + 6, end - code - 6)));
            }
            cells.push_back(std::move(parsed));
            cell = html.find("<td", close);
        }
        if (!cells.empty()) rows.push_back(std::move(cells));
        row = next;
    }
    return rows;
}

/// The text of the element with `id` (a <code> or <span>, or any element
/// whose end tag is `close`); nullopt when the page has none.
inline std::optional<std::string> GuideText(const std::string& page, const std::string& id,
                                            const std::string& close = "</code>")
{
    const auto html = guide_detail::ElementHtml(page, id, close);
    if (!html) return std::nullopt;
    return guide_detail::Plain(*html);
}

/// The text of the <pre> element with `id` as a browser shows it (tags
/// dropped, entities read, line breaks and blanks kept); nullopt when the
/// page has none.
inline std::optional<std::string> GuidePre(const std::string& page, const std::string& id)
{
    const auto html = guide_detail::ElementHtml(page, id, "</pre>");
    if (!html) return std::nullopt;
    return guide_detail::Text(*html, true);
}

} // namespace qvtest
