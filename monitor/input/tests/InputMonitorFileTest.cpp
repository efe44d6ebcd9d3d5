// The input monitor file's body: golden bytes, the counted text's prefixes,
// and damage that must fail before anything is allocated.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Input/InputMonitorFile.h"
#include "xstl/exceptions.h"

namespace {

using Orvik::Quorvane::Input::InputMonitorFile;

// Writes a small known body to memory, compares its bytes, reads it back, then cuts or overwrites
// it and expects the read to throw. The offsets in the tests follow from Demo: 15 bytes of path, a
// layout length at 15, the input count at 19 and two ids of two bytes from 23. Changing the demo
// path or ids moves them, so the literals must change too.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xCD would be negative and index outside the table.
        // As unsigned it is 205, which gives digits 12 and 13, "CD".
        const auto b = static_cast<unsigned char>(c);
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string Bytes(const InputMonitorFile& file)
{
    std::ostringstream out;
    file.Write(out);
    return out.str();
}

InputMonitorFile Demo()
{
    InputMonitorFile file;
    file.configurationPath = "/data/demo.qvc";
    file.ids = {3, 7};
    file.displayUnit = 1;
    return file;
}

TEST(InputMonitorFile, GoldenBodyAndReadBack)
{
    const std::string bytes = Bytes(Demo());
    // 147 bytes in the file: 44 of placement, then this body.
    ASSERT_EQ(bytes.size(), 147u - 44u);
    // The path has 14 characters, so one length byte, 0E, precedes it.
    EXPECT_EQ(Hex(bytes.substr(0, 15)), "0E" + Hex("/data/demo.qvc"));
    EXPECT_EQ(Hex(bytes.substr(15, 4)), "00000000") << "empty bar layout";
    // The count 2 takes four bytes and the ids 3 and 7 two each, low byte first.
    EXPECT_EQ(Hex(bytes.substr(19, 8)), "0200000003000700");
    EXPECT_EQ(Hex(bytes.substr(27, 4)), "28000000");
    EXPECT_EQ(Hex(bytes.substr(31, 12)), "00002041000096430000F042") << "the default record";
    EXPECT_EQ(Hex(bytes.substr(31 + 20, 4)), "CDCCCC3D") << "UpdateInterval 0.1";
    EXPECT_EQ(Hex(bytes.substr(95, 8)), "0302000001000000");

    std::istringstream in(bytes);
    InputMonitorFile read;
    read.Read(in);
    EXPECT_EQ(read, Demo());
}

TEST(InputMonitorFile, PathPrefixesByLength)
{
    const struct {
        std::size_t length;
        const char* prefix;
    } cases[] = {{254, "FE"}, {255, "FFFF00"}, {65533, "FFFDFF"}, {65534, "FFFFFFFEFF0000"}};
    for (const auto& c : cases) {
        InputMonitorFile file = Demo();
        file.configurationPath = std::string(c.length, 'p');
        // Bytes after the path make the read-back fail if a prefix is read with the wrong width.
        file.barLayout = {'a', 'b', 'c'};
        const std::string bytes = Bytes(file);
        const std::string prefix = c.prefix;
        EXPECT_EQ(Hex(bytes.substr(0, prefix.size() / 2)), prefix) << c.length;
        std::istringstream in(bytes);
        InputMonitorFile read;
        read.Read(in);
        EXPECT_EQ(read, file) << c.length;
    }
}

TEST(InputMonitorFile, LengthsAndCountsPastTheEndFailAndChangeNothing)
{
    const std::string good = Bytes(Demo());
    const struct {
        const char* what;
        std::size_t offset;
        std::string bytes;
    } cases[] = {
        {"path length", 0, std::string("\xFF\xFF\xFF\xF0\xFF\xFF\x7F", 7)},
        {"layout length", 15, std::string("\xFF\xFF\xFF\x7F", 4)},
        {"input count", 19, std::string("\xFF\xFF\xFF\xFF", 4)},
    };
    for (const auto& c : cases) {
        std::string damaged = good;
        // The longer prefix replaces the whole 15-byte path field; the other cases overwrite a
        // field of their own size in place.
        if (c.offset == 0)
            damaged = c.bytes + good.substr(15);
        else
            damaged.replace(c.offset, c.bytes.size(), c.bytes);
        std::istringstream in(damaged);
        InputMonitorFile read = Demo();
        // A marker in the target: a reader that filled the object before it had read everything
        // would overwrite the 77.
        read.columnWidth = 77;
        EXPECT_THROW(read.Read(in), xstl::io_error) << c.what;
        EXPECT_EQ(read.columnWidth, 77) << c.what;
    }
    // Cut anywhere: refused.
    for (std::size_t cut : {std::size_t{1}, std::size_t{20}, std::size_t{40}, good.size() - 1}) {
        std::istringstream in(good.substr(0, cut));
        InputMonitorFile read;
        EXPECT_THROW(read.Read(in), std::exception) << cut;
    }
}

// The document framework reads with the stream throwing at its end; the
// reader's own words still say what is wrong, never the stream's.
TEST(InputMonitorFile, DamageIsToldInTheReadersWords)
{
    const std::string good = Bytes(Demo());
    const std::string ids = "Input monitor file: more inputs than the data holds";
    std::vector<std::pair<std::string, std::string>> cases;
    // Cuts at 23 to 26 leave the count of two whole but its four id bytes short, so the count is
    // blamed. Any other cut is told as an early end.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        cases.emplace_back(good.substr(0, cut),
                           cut >= 19 + 4 && cut < 19 + 4 + 4 ? ids : "Input monitor file: the data ends early");
    cases.emplace_back(std::string("\xFF\xFF\xFF\xF0\xFF\xFF\x7F", 7) + good.substr(15),
                       "Input monitor file: the data ends early");
    std::string layout = good;
    layout.replace(15, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    cases.emplace_back(layout, "Input monitor file: the data ends early");
    std::string count = good;
    count.replace(19, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    cases.emplace_back(count, ids);
    for (const auto& [bytes, text] : cases) {
        std::istringstream in(bytes);
        // With this mask the stream itself throws at its end; such an exception leaking out would
        // land in the second handler and fail the test.
        in.exceptions(std::ios::failbit | std::ios::badbit);
        InputMonitorFile read;
        try {
            read.Read(in);
            ADD_FAILURE() << "read " << bytes.size() << " bytes";
        } catch (const xstl::io_error& e) {
            EXPECT_EQ(std::string(e.what()), text) << bytes.size();
        } catch (const std::exception& e) {
            ADD_FAILURE() << bytes.size() << ": " << e.what();
        }
        // This runs after a throw, so the mask has to be restored on the failing path too.
        EXPECT_EQ(in.exceptions(), std::ios::failbit | std::ios::badbit) << "the caller's mask is back";
    }
}

} // namespace
