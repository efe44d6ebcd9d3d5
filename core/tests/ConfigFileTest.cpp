/*
 * Covers saving and loading configuration documents as files. A stored file is a 4-byte prefix
 * followed by the document body, with both scrambled as one chain in which each byte depends on
 * the one before it. Saving goes through a temporary file that takes the place of the old one, so
 * the tests also look at permissions, links and what is left in the folder. The fixture gives each
 * test its own folder, which makes counting files a reliable check for forgotten temporaries.
 */
#include "config/Manager.h"
#include "config/Scramble.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qvtest/ConfigSamples.h"
#include "Plintho/File/AtomicFile.h"
#include "qvtest/FileSizeLimit.h"
#include "xstl/exceptions.h"

namespace {

namespace fs = std::filesystem;
using namespace Orvik::Config;
using ConfigSamples::Body;

class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id keep parallel runs apart. Process ids are reused, so a folder
        // left by an aborted run is removed before a new one is created.
        _folder = fs::temp_directory_path() /
                  (std::string("qv-configfile-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }

    std::string PathOf(const std::string& name) const { return (_folder / name).string(); }

    // Returns an empty string when the file cannot be opened, so a missing file shows up as a
    // content mismatch in the caller's check.
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void Store(const std::string& path, const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the test goes on to read or replace it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Takes its argument by value because Unscramble works in place; the caller's stored bytes
    // stay as they were.
    static std::string Plain(std::string stored)
    {
        Unscramble(stored.data(), stored.size());
        return stored;
    }

    // Counts the direct entries, symbolic links included, so a link and its target count as two.
    std::size_t FilesInFolder() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(_folder), fs::directory_iterator()));
    }

    fs::path _folder;
};

TEST_F(ConfigFile, EmptyDocumentFileIsElevenBytes)
{
    const std::string path = PathOf("empty.qvc");
    CManager().Write(path);
    const std::string stored = Contents(path);
    ASSERT_EQ(stored.size(), 11u);
    const std::string plain = Plain(stored);
    // The prefix is a little-endian 32-bit number. A value below 32768 leaves its two upper bytes
    // zero, and the remaining 7 of the 11 bytes are the empty body.
    EXPECT_EQ(plain.substr(2, 2), std::string("\0\0", 2)) << "prefix below 32768";
    EXPECT_EQ(plain.substr(4), Body(CManager()));
    const CManager back(path);
    EXPECT_TRUE(back.inputs.empty() && back.hardware.empty() && back.outputs.empty());
}

TEST_F(ConfigFile, TwoSavesDifferInThePrefixYetReadBackEqual)
{
    const CManager doc = ConfigSamples::Full();
    const std::string a = PathOf("a.qvc");
    const std::string b = PathOf("b.qvc");
    doc.Write(a);
    doc.Write(b);
    const std::string plainA = Plain(Contents(a));
    const std::string plainB = Plain(Contents(b));
    EXPECT_NE(Contents(a), Contents(b));
    // The same document must get a new prefix on each of two immediate saves. Because the
    // scrambling is chained, that difference runs on into the stored body, while the unscrambled
    // bodies are equal.
    EXPECT_NE(plainA.substr(0, 4), plainB.substr(0, 4));
    EXPECT_EQ(plainA.substr(4), Body(doc));
    EXPECT_EQ(Body(CManager(a)), Body(doc));
    EXPECT_EQ(Body(CManager(b)), Body(doc));
}

TEST(ConfigScramble, ChainProperties)
{
    std::string plain(300, '\0');
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(i * 7);
    std::string stored = plain;
    Scramble(stored.data(), stored.size());
    EXPECT_EQ(static_cast<unsigned char>(stored[0]), static_cast<unsigned char>(plain[0] ^ ScrambleKey[0]))
        << "c[0] = p[0] ^ K[0]";
    // Byte 97 uses key byte 97 - 96 = 1 and the scrambled byte before it. The casts bring both
    // sides to one byte, since the xor is computed as int and could carry sign bits.
    EXPECT_EQ(static_cast<unsigned char>(stored[97]),
              static_cast<unsigned char>(plain[97] ^ ScrambleKey[1] ^ stored[96]))
        << "key index wraps at 96";
    std::string back = stored;
    Unscramble(back.data(), back.size());
    EXPECT_EQ(back, plain);

    std::string changed = plain;
    // Flipping one bit at position 10 flips the same bit in the scrambled byte 10, which feeds
    // byte 11 and so on to the end. Bytes 0 to 9 come before the change and stay equal.
    changed[10] ^= 0x01;
    Scramble(changed.data(), changed.size());
    EXPECT_EQ(changed.substr(0, 10), stored.substr(0, 10));
    for (std::size_t i = 10; i < plain.size(); ++i)
        EXPECT_NE(changed[i], stored[i]) << i;
}

TEST_F(ConfigFile, OpenFailuresAreInvalidArgumentFile)
{
    // A device has no end: it must be refused, not read until memory runs out.
    const std::string cases[] = {PathOf("missing.qvc"), PathOf("no/such/folder/x.qvc"), _folder.string(), "",
                                 "/dev/zero"};
    for (const std::string& path : cases) {
        CManager doc;
        try {
            doc.Read(path);
            ADD_FAILURE() << "read " << path;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "file");
        }
    }
    for (const std::string& path : {PathOf("no/such/folder/x.qvc"), _folder.string()}) {
        try {
            ConfigSamples::Full().Write(path);
            ADD_FAILURE() << "write " << path;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "file");
        }
    }
}

TEST_F(ConfigFile, FileShorterThanThePrefixIsIoError)
{
    // Both sizes are below the 4 bytes of the prefix. The open succeeds, so this is an io_error
    // and not the invalid_argument of a path that cannot be opened.
    for (std::size_t size : {0u, 3u}) {
        const std::string path = PathOf("short.qvc");
        Store(path, std::string(size, 'x'));
        CManager doc = ConfigSamples::Full();
        EXPECT_THROW(doc.Read(path), xstl::io_error) << size;
        EXPECT_EQ(doc.inputs.size(), 3u);
    }
}

TEST_F(ConfigFile, SaveKeepsPermissionsAndLinks)
{
    const std::string path = PathOf("kept.qvc");
    Store(path, "old");
    // Sets the mode explicitly because the umask decides what a new file gets. The replacement is
    // a different file, so Write has to carry 0640 over to it.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ConfigSamples::Full().Write(path);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Body(CManager(path)), Body(ConfigSamples::Full()));

    const std::string link = PathOf("link.qvc");
    fs::create_symlink(path, link);
    // Write must follow the link to its target first; renaming the temporary file onto the link
    // path would turn the link into a regular file.
    CManager().Write(link);
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(Contents(path).size(), 11u) << "its target was replaced";
    EXPECT_EQ(FilesInFolder(), 2u) << "no temporary file is left";
}

TEST_F(ConfigFile, FailedSaveReportsAndKeepsTheOldFile)
{
    const std::string path = PathOf("full.qvc");
    CManager().Write(path);
    const std::string before = Contents(path);
    {
        // 16 bytes are enough for the empty document's 11 but not for the full one, so the failure
        // comes while the temporary file is being written. The block ends the limit before the
        // folder is examined.
        qvtest::CFileSizeLimit limit(16);
        EXPECT_THROW(ConfigSamples::Full().Write(path), xstl::io_error);
    }
    EXPECT_EQ(Contents(path), before);
    EXPECT_EQ(FilesInFolder(), 1u) << "the temporary file is removed";

    // A document that cannot be written leaves the old file too.
    CManager bad;
    bad.inputs.push_back(ConfigSamples::Input(1, 150, 150));
    EXPECT_THROW(bad.Write(path), xstl::io_error);
    EXPECT_EQ(Contents(path), before);
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(ConfigFile, AtomicFileWithoutCommitLeavesTheOldFile)
{
    const std::string path = PathOf("plain.txt");
    Store(path, "old");
    {
        // The object goes out of scope without a commit, so its destructor has to discard the
        // temporary file and leave the target alone.
        Plintho::File::CAtomicFile file(path);
        file.Write("new content");
    }
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(FilesInFolder(), 1u);

    Plintho::File::CAtomicFile::Save(path, "new content");
    EXPECT_EQ(Contents(path), "new content");
    // Empty content still has to create the file, even though there is not a single byte to write.
    Plintho::File::CAtomicFile::Save(PathOf("fresh.txt"), "");
    EXPECT_TRUE(fs::exists(PathOf("fresh.txt")));
    EXPECT_THROW(Plintho::File::CAtomicFile(PathOf("none/x")), Plintho::File::open_error);
}

} // namespace
