// A client written from the user guide alone: it learns the wire's layout
// from the guide's tables (the header's fields, the element types, the text
// prefixes, the welcome's and a data message's elements) and decodes what
// the server sends. Where the guide and the server part, it fails.
#include "Tcp/TCPDataServer.h"

#include <bit>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HexBytes.h"

#include "Plintho/Network/CConnection.h"
#include "qvtest/GuideTables.h"

namespace {

using qvtest::GuideRow;
using qvtest::GuideTable;

// The numbers in a text, in order.
std::vector<std::uint64_t> Numbers(const std::string& text)
{
    std::vector<std::uint64_t> numbers;
    const std::regex number("[0-9]+");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), number); match != std::sregex_iterator(); ++match)
        numbers.push_back(std::stoull(match->str()));
    return numbers;
}

struct Element {
    std::string type; // as the guide names it
    std::uint64_t number = 0;
    double real = 0;
    std::string text;
};

struct Message {
    std::int64_t id = 0;
    std::vector<Element> elements;
};

// The layout as the guide's tables give it.
class CGuideLayout {
public:
    explicit CGuideLayout(const std::string& page)
    {
        for (const GuideRow& row : GuideTable(page, "tcp-header")) {
            EXPECT_EQ(row.size(), 3u);
            headerFields.push_back(row[0].text);
            _header.push_back(std::stoul(row[1].text));
        }
        for (const GuideRow& row : GuideTable(page, "tcp-elements")) {
            EXPECT_EQ(row.size(), 5u);
            Type type;
            type.name = row[1].text;
            if (type.name != "text") {
                type.field = std::stoul(row[2].text);
                type.value = std::stoul(row[3].text);
            }
            _types[static_cast<std::uint8_t>(std::stoul(row[0].text))] = type;
        }
        for (const GuideRow& row : GuideTable(page, "tcp-text")) {
            EXPECT_EQ(row.size(), 2u);
            EXPECT_EQ(row[1].codes.size(), 1u);
            Prefix prefix;
            const std::vector<std::uint64_t> bounds = Numbers(row[0].text);
            prefix.low = bounds.at(0);
            prefix.high = bounds.size() > 1 ? bounds[1] : UINT64_MAX;
            const std::regex token("[^ ]+");
            const std::string& pattern = row[1].codes.at(0);
            for (auto match = std::sregex_iterator(pattern.begin(), pattern.end(), token);
                 match != std::sregex_iterator(); ++match)
                prefix.tokens.push_back(match->str());
            _prefixes.push_back(prefix);
        }
    }

    std::vector<std::string> headerFields;

    /// Takes the message that begins at `at`, moving `at` past it; nullopt
    /// while its bytes have not all come.
    std::optional<Message> Take(const std::string& bytes, std::size_t& at) const
    {
        std::size_t next = at;
        const auto read = [&](std::size_t width) -> std::optional<std::uint64_t> {
            if (width > 8 || next + width > bytes.size()) return std::nullopt;
            std::uint64_t value = 0;
            for (std::size_t i = 0; i < width; ++i)
                value |= std::uint64_t{static_cast<unsigned char>(bytes[next + i])} << (8 * i);
            next += width;
            return value;
        };
        Message message;
        std::vector<std::uint64_t> header;
        for (const std::size_t width : _header) {
            const auto field = read(width);
            if (!field) return std::nullopt;
            header.push_back(*field);
        }
        // Bytes that do not fit the guide end the reading at once: more of
        // them would not fit it either.
        if (header.size() != 2) throw std::logic_error("the guide's header is not an id and a count");
        message.id = static_cast<std::int32_t>(header[0]);
        for (std::uint64_t count = static_cast<std::int32_t>(header[1]); count > 0; --count) {
            const auto code = read(1);
            if (!code) return std::nullopt;
            const auto type = _types.find(static_cast<std::uint8_t>(*code));
            if (type == _types.end())
                throw std::logic_error("type byte " + std::to_string(*code) + " is not in the guide");
            Element element;
            element.type = type->second.name;
            if (type->second.name == "text") {
                const auto length = TextLength(bytes, next);
                if (!length || next + *length > bytes.size()) return std::nullopt;
                element.text = bytes.substr(next, *length);
                next += *length;
            } else {
                const auto value = read(type->second.value);
                const auto rest = read(type->second.field - type->second.value);
                if (!value || !rest) return std::nullopt;
                EXPECT_EQ(*rest, 0u) << "the bytes after the value are zero";
                element.number = *value;
                if (type->second.name == "double") element.real = std::bit_cast<double>(*value);
            }
            message.elements.push_back(element);
        }
        at = next;
        return message;
    }

private:
    struct Type {
        std::string name;
        std::size_t field = 0; // bytes of the fixed field
        std::size_t value = 0; // of which the value
    };
    struct Prefix {
        std::uint64_t low = 0, high = 0;
        std::vector<std::string> tokens; // "FF" a byte 255, "L" a byte of the length
    };

    // The length a text's prefix at `next` gives, moving `next` past the
    // prefix: the last form of the guide whose FF bytes are there.
    std::optional<std::uint64_t> TextLength(const std::string& bytes, std::size_t& next) const
    {
        for (auto prefix = _prefixes.rbegin(); prefix != _prefixes.rend(); ++prefix) {
            if (next + prefix->tokens.size() > bytes.size()) continue;
            bool fits = true;
            std::uint64_t length = 0;
            int shift = 0;
            for (std::size_t i = 0; i < prefix->tokens.size(); ++i) {
                const auto byte = static_cast<unsigned char>(bytes[next + i]);
                if (prefix->tokens[i] == "FF") {
                    fits = fits && byte == 0xFF;
                } else {
                    length |= std::uint64_t{byte} << shift;
                    shift += 8;
                }
            }
            if (!fits) continue;
            EXPECT_GE(length, prefix->low);
            EXPECT_LE(length, prefix->high);
            next += prefix->tokens.size();
            return length;
        }
        return std::nullopt;
    }

    std::vector<std::size_t> _header;
    std::map<std::uint8_t, Type> _types;
    std::vector<Prefix> _prefixes;
};

// The element `index` of a message as a table of the guide describes it:
// the row whose element column names the index ("0", or "2, 4, 6, ..." for
// every second one from 2 on); its type column.
std::string GuideTypeOf(const std::vector<GuideRow>& table, std::size_t index)
{
    for (const GuideRow& row : table) {
        const std::vector<std::uint64_t> named = Numbers(row[0].text);
        const bool every = row[0].text.find("...") != std::string::npos;
        if (!every && named.size() == 1 && named[0] == index) return row[1].text;
        if (every && named.size() >= 2 && index >= named[0] && (index - named[0]) % (named[1] - named[0]) == 0)
            return row[1].text;
    }
    return "<not in the guide>";
}

// Reads from the connection until the layout takes a message.
Message NextMessage(const CGuideLayout& layout, Plintho::Network::TCP::CConnection& connection, std::string& bytes,
                    std::size_t& at)
{
    for (;;) {
        if (auto message = layout.Take(bytes, at)) return *message;
        char buffer[4096];
        const std::uint16_t received = connection.Read(buffer, sizeof buffer);
        if (received == 0) throw std::runtime_error("closed by the server");
        bytes.append(buffer, received);
    }
}

TEST(TCPDataServerGuide, AClientWrittenFromTheGuidesLayoutDecodesTheWelcomeAndAValue)
{
    const std::string page = qvtest::GuidePage("monitor.html");
    const CGuideLayout layout(page);
    EXPECT_EQ(layout.headerFields, (std::vector<std::string>{"message id", "element count"}));
    const auto welcomeTable = GuideTable(page, "tcp-welcome");
    const auto dataTable = GuideTable(page, "tcp-data");
    ASSERT_FALSE(welcomeTable.empty());
    ASSERT_FALSE(dataTable.empty());
    const auto welcomeRequest = qvtest::GuideText(page, "tcp-welcome-request");
    const auto dataRequest = qvtest::GuideText(page, "tcp-data-request");
    ASSERT_TRUE(welcomeRequest && dataRequest);

    // Names of every length the text prefixes tell apart.
    const std::vector<std::pair<std::uint32_t, std::string>> probes = {
        {3, "Oven"}, {7, std::string(300, 'x')}, {9, std::string(70000, 'y')}};
    TCPDataServer server(0, 0.25);
    for (const auto& [id, name] : probes)
        server.AddProbe(static_cast<int>(id), name);
    Plintho::Network::TCP::CConnection client("127.0.0.1", server.PortGet());
    client.TimeoutSet(30000);
    std::string bytes;
    std::size_t at = 0;

    const auto welcomeCheck = [&](const Message& welcome) {
        EXPECT_EQ(welcome.id, 1);
        ASSERT_EQ(welcome.elements.size(), 2 + 2 * probes.size());
        for (std::size_t i = 0; i < welcome.elements.size(); ++i)
            EXPECT_EQ(welcome.elements[i].type, GuideTypeOf(welcomeTable, i)) << "welcome element " << i;
        EXPECT_EQ(welcome.elements[0].real, 0.25);
        EXPECT_EQ(welcome.elements[1].number, probes.size());
        for (std::size_t k = 0; k < probes.size(); ++k) {
            EXPECT_EQ(welcome.elements[2 + 2 * k].number, probes[k].first);
            EXPECT_EQ(welcome.elements[3 + 2 * k].text, probes[k].second);
        }
    };
    welcomeCheck(NextMessage(layout, client, bytes, at));

    const auto dataCheck = [&](const Message& data) {
        EXPECT_EQ(data.id, 0);
        ASSERT_EQ(data.elements.size(), dataTable.size());
        for (std::size_t i = 0; i < data.elements.size(); ++i)
            EXPECT_EQ(data.elements[i].type, GuideTypeOf(dataTable, i)) << "data element " << i;
        EXPECT_EQ(data.elements[0].number, 7u);
        EXPECT_EQ(data.elements[1].text, std::string(300, 'x'));
        EXPECT_EQ(data.elements[2].real, -12.5);
        EXPECT_EQ(data.elements[3].text, "\u00b0C");
    };
    server.Publish(7, std::string(300, 'x'), -12.5, "\u00b0C");
    dataCheck(NextMessage(layout, client, bytes, at));

    // The requests the guide gives, as bytes.
    const std::string request = qvtcptest::Bytes(*dataRequest) + qvtcptest::Bytes(*welcomeRequest);
    client.Write(request.data(), static_cast<std::uint16_t>(request.size()));
    dataCheck(NextMessage(layout, client, bytes, at));
    welcomeCheck(NextMessage(layout, client, bytes, at));
}

// A request for the latest data message before any input has had a value
// gets a data message of no elements; the guide gives its bytes, and once a
// value has come the same request gets that value.
TEST(TCPDataServerGuide, ARequestBeforeAnyValueGetsTheEmptyDataMessageTheGuideGives)
{
    const std::string page = qvtest::GuidePage("monitor.html");
    const CGuideLayout layout(page);
    const auto dataRequest = qvtest::GuideText(page, "tcp-data-request");
    ASSERT_TRUE(dataRequest.has_value());
    const auto dataTable = GuideTable(page, "tcp-data");

    TCPDataServer server(0, 0.25);
    Plintho::Network::TCP::CConnection client("127.0.0.1", server.PortGet());
    client.TimeoutSet(30000);
    std::string bytes;
    std::size_t at = 0;
    EXPECT_EQ(NextMessage(layout, client, bytes, at).id, 1) << "the welcome comes first";

    const std::string request = qvtcptest::Bytes(*dataRequest);
    client.Write(request.data(), static_cast<std::uint16_t>(request.size()));
    const std::size_t begin = at;
    const Message none = NextMessage(layout, client, bytes, at);
    EXPECT_EQ(none.id, 0);
    EXPECT_TRUE(none.elements.empty());
    const auto empty = qvtest::GuideText(page, "tcp-data-empty");
    ASSERT_TRUE(empty.has_value()) << "the guide says what a data request before any value gets";
    EXPECT_EQ(qvtcptest::Hex(bytes.substr(begin, at - begin)), qvtcptest::Hex(qvtcptest::Bytes(*empty)));

    server.Publish(3, "Oven", 21.5, "\u00b0C");
    const Message broadcast = NextMessage(layout, client, bytes, at);
    client.Write(request.data(), static_cast<std::uint16_t>(request.size()));
    const Message latest = NextMessage(layout, client, bytes, at);
    for (const Message& data : {broadcast, latest}) {
        EXPECT_EQ(data.id, 0);
        ASSERT_EQ(data.elements.size(), dataTable.size());
        EXPECT_EQ(data.elements[0].number, 3u);
        EXPECT_EQ(data.elements[2].real, 21.5);
    }
}

} // namespace
