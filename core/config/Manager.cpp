/*
 * Turns the whole configuration document into bytes and back, as a plain stream or as a scrambled
 * file. The file forms wrap the stream forms: reading loads the bytes, unscrambles them, drops the
 * prefix and parses the rest, and writing does the reverse. The stream holds a version, tagged
 * sections, an end mark and a byte count that Read checks. The polynomial table has no tag of its
 * own, so writer and reader must both derive its presence from the input codes. Read parses into a
 * copy and replaces the document only once everything has checked out.
 */
#include "config/Manager.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "Plintho/File/AtomicFile.h"
#include "config/FilePrefix.h"
#include "config/Scramble.h"
#include "stream/Binary.h"
#include "stream/ExceptionGuard.h"
#include "stream/Limits.h"
#include "xstl/exceptions.h"

namespace Orvik::Config {

namespace {

constexpr std::uint16_t TagInputs = 0;
constexpr std::uint16_t TagOutputs = 1;
constexpr std::uint16_t TagHardware = 2;
// Read from the same field as a section tag, so no section can ever have this number.
constexpr std::uint16_t EndMark = 0xFFFF;
constexpr std::size_t PrefixSize = FilePrefixSize;
constexpr std::uint64_t SizeFieldSize = 4;

// The smallest stored record of each kind, for checking counts read.
constexpr std::uint64_t SmallestHardware = 2 + HAL::Config::CManager::EmptySize;
// An empty name and 3 bytes for each calibration: 25 + 3 + 3 = 31. A value above the true minimum
// would make the count check refuse valid documents.
constexpr std::uint64_t SmallestInput = Node::CInput::FixedSize + 3 + 3;
constexpr std::uint64_t SmallestOutput = Node::COutput::Size;
constexpr std::uint64_t SmallestPolynomial = Node::CPolynomial::FixedSize;

// Reads `count` records, each behind its unused size field, into fresh ones.
template <class Record>
std::uint64_t RecordsRead(std::istream& stream, std::vector<Record>& records, std::uint64_t smallest)
{
    std::uint32_t count = 0;
    std::uint64_t moved = Stream::ReadBinary(stream, count);
    // The count comes from the data, so it is checked before any memory is reserved for it. Each
    // input takes at least 4 + 31 = 35 bytes, so a count of 1000 calls for 35000.
    Stream::RequireBytes(stream, count, SizeFieldSize + smallest);
    std::vector<Record> fresh;
    fresh.reserve(Stream::ReserveFor(stream, count, SizeFieldSize + smallest));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        moved += Stream::ReadBinary(stream, size);
        Record record;
        moved += record.Read(stream);
        fresh.push_back(std::move(record));
    }
    // Swapped in only when all records have been read. A repeated section thus replaces the
    // earlier one instead of adding to it.
    records.swap(fresh);
    return moved;
}

// Skips a section of unknown kind by its size fields.
std::uint64_t UnknownSkip(std::istream& stream)
{
    std::uint32_t count = 0;
    std::uint64_t moved = Stream::ReadBinary(stream, count);
    Stream::RequireBytes(stream, count, SizeFieldSize);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        moved += Stream::ReadBinary(stream, size);
        Stream::RequireBytes(stream, size, 1);
        stream.ignore(static_cast<std::streamsize>(size));
        // ignore() stops early at the end of the data, and gcount() tells how many bytes it really
        // passed over.
        if (static_cast<std::uint64_t>(stream.gcount()) != size)
            throw xstl::io_error("Stream: section beyond the end of the data");
        moved += size;
    }
    return moved;
}

// The size field comes from SizeGet before the record is written, so SizeGet must agree with what
// Write produces: a reader that skips the section moves by these sizes.
template <class Record> std::uint64_t RecordsWrite(std::ostream& stream, const std::vector<Record>& records)
{
    if (records.size() > std::numeric_limits<std::uint32_t>::max()) throw xstl::io_error("Stream: too many records");
    std::uint64_t moved = Stream::WriteBinary(stream, static_cast<std::uint32_t>(records.size()));
    for (const Record& record : records) {
        moved += Stream::WriteBinary(stream, static_cast<std::uint32_t>(record.SizeGet()));
        moved += record.Write(stream);
    }
    return moved;
}

template <class Record>
std::uint64_t SectionWrite(std::ostream& stream, std::uint16_t tag, const std::vector<Record>& records)
{
    // An empty list leaves out even its tag, so nothing in the stream mentions it.
    if (records.empty()) return 0;
    return Stream::WriteBinary(stream, tag) + RecordsWrite(stream, records);
}

// The test every reader applies to the codes as stored, so the table is there
// exactly when a reader expects it, whatever a flag in memory says. Looks at
// every input, so codes without a stored form are all refused here.
bool PolynomialTableExpected(const std::vector<Node::CInput>& inputs)
{
    bool expected = false;
    for (const Node::CInput& input : inputs)
        expected |= Node::CInput::NeedsPolynomials(Node::CInput::getImplementation(input.StoredCodeGet()));
    return expected;
}

} // namespace

CManager::CManager(const std::string& path)
{
    // An empty path gives a default document; with any other path, the exceptions of Read leave
    // the constructor.
    if (!path.empty()) Read(path);
}

void CManager::Read(std::istream& stream)
{
    // Starts from the present contents, so a kind of record for which the stream has no section
    // stays as it was.
    CManager parsed(*this);
    try {
        Stream::CExceptionGuard guard(stream);
        std::uint64_t count = 0;
        std::uint8_t version = 0;
        count += Stream::ReadBinary(stream, version);
        // Only the exact version is accepted; older documents are refused just as newer ones are.
        if (version != Version)
            throw xstl::version_conflict<float>("File version", static_cast<float>(Version),
                                                static_cast<float>(version));
        std::uint16_t tag = 0;
        count += Stream::ReadBinary(stream, tag);
        while (tag != EndMark && stream.good()) {
            switch (tag) {
            case TagInputs:
                count += RecordsRead(stream, parsed.inputs, SmallestInput);
                // Must be settled from the inputs just read, because the table follows them
                // directly. One input stored as 2205 has primary 22, so a table comes next;
                // without such an input the next two bytes are already a tag.
                parsed.thermocouplePolynomials = CheckForThermocouplePolynomials(parsed.inputs);
                if (parsed.thermocouplePolynomials)
                    count += RecordsRead(stream, parsed.polynomials, SmallestPolynomial);
                break;
            case TagOutputs:
                count += RecordsRead(stream, parsed.outputs, SmallestOutput);
                break;
            case TagHardware:
                count += RecordsRead(stream, parsed.hardware, SmallestHardware);
                // Taken from the first record alone, and false when the section is empty.
                parsed.firstHardwareExtended = !parsed.hardware.empty() && parsed.hardware.front().extended;
                break;
            default:
                count += UnknownSkip(stream);
                break;
            }
            count += Stream::ReadBinary(stream, tag);
        }
        // The number of bytes from the version through the end mark, not counting this field
        // itself. A document without sections has 1 + 2 = 3 here.
        std::uint32_t stored = 0;
        Stream::ReadBinary(stream, stored);
        if (stored != count) throw xstl::bad_checksum("Stream");
    } catch (const std::ios_base::failure& e) {
        throw xstl::io_error(e.what());
    }
    *this = std::move(parsed);
}

void CManager::Read(const std::string& path)
{
    // Only a regular file has an end: a device or a pipe would be read
    // without limit, or block the open.
    std::error_code ignored;
    // With the error code passed in, a path that cannot be examined yields false instead of a
    // filesystem exception, and so ends in the same invalid_argument.
    if (path.empty() || !std::filesystem::is_regular_file(path, ignored)) throw std::invalid_argument("file");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::invalid_argument("file");
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw xstl::io_error(path + ": read failed");
    file.close();
    FileBytesRead(std::move(bytes));
}

void CManager::FileBytesRead(std::string bytes)
{
    if (bytes.size() < PrefixSize) throw xstl::io_error("File too short");
    // The prefix was scrambled together with the body, so the whole buffer is unscrambled before
    // the prefix is cut off.
    Unscramble(bytes.data(), bytes.size());
    std::istringstream body(bytes.substr(PrefixSize));
    Read(body);
}

void CManager::Write(std::ostream& stream) const
{
    try {
        // Before the first byte: it refuses input codes that have no stored form.
        const bool polynomialTable = PolynomialTableExpected(inputs);
        Stream::CExceptionGuard guard(stream);
        std::uint64_t count = Stream::WriteBinary(stream, Version);
        // Read goes by the tags and takes the sections in any order; only the polynomial table has
        // a fixed place, right behind the inputs.
        count += SectionWrite(stream, TagHardware, hardware);
        count += SectionWrite(stream, TagInputs, inputs);
        // Uses RecordsWrite, not SectionWrite: the reader expects no tag here, but it does expect
        // a count, even if that count is zero.
        if (polynomialTable) count += RecordsWrite(stream, polynomials);
        count += SectionWrite(stream, TagOutputs, outputs);
        count += Stream::WriteBinary(stream, EndMark);
        // The final field holds 32 bits. When this throws, everything before that field is already
        // in the stream.
        if (count > std::numeric_limits<std::uint32_t>::max()) throw xstl::io_error("Stream: document too large");
        Stream::WriteBinary(stream, static_cast<std::uint32_t>(count));
    } catch (const std::ios_base::failure& e) {
        throw xstl::io_error(e.what());
    }
}

void CManager::Write(const std::string& path) const
{
    // The file is opened first: a path that cannot be written is reported
    // as such even when the document could not be written either.
    std::optional<Plintho::File::CAtomicFile> file;
    // Only the opening is inside the try, so open_error becomes the same invalid_argument that
    // reading a bad path gives. The optional lets the file outlive the block.
    try {
        file.emplace(path);
    } catch (const Plintho::File::open_error&) {
        throw std::invalid_argument("file");
    }

    // The bytes are complete before any reach the file, and an exception on the way means Commit
    // is not called.
    file->Write(FileBytesGet());
    file->Commit();
}

std::string CManager::FileBytesGet() const
{
    std::ostringstream body;
    Write(body);
    std::string bytes(PrefixSize, '\0');
    const std::uint32_t prefix = RandomPrefix();
    // Low byte first: a prefix of 0x1234 becomes 34 12 00 00 before scrambling.
    for (std::size_t i = 0; i < PrefixSize; ++i)
        bytes[i] = static_cast<char>((prefix >> (8 * i)) & 0xFFu);
    bytes += body.str();
    Scramble(bytes.data(), bytes.size());
    return bytes;
}

// Goes by the primary codes in memory, which right after reading are those split from the stored
// codes. Write asks PolynomialTableExpected instead, since codes edited in memory may have no
// stored form.
bool CManager::CheckForThermocouplePolynomials(const std::vector<Node::CInput>& inputs)
{
    for (const Node::CInput& input : inputs)
        if (Node::CInput::NeedsPolynomials(input.implementation)) return true;
    return false;
}

} // namespace Orvik::Config
