/*
 * Converts a document's body between its binary form and the model. Each record helper returns the
 * bytes it moved; Read compares the total with the stored count, and Write stores it. Read follows
 * the tags until the end mark, passing RecordsRead one reader per record type, and fills a
 * separate model that replaces the current one only after the count matches. Write sorts the
 * inputs, then puts out hardware, inputs with any polynomial table, and outputs. A record's reader
 * and writer must agree on field order and widths, because nothing in the stream names a field.
 */
#include "subset/SubsetConfig.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <ios>
#include <limits>
#include <sstream>

#include "stream/Binary.h"
#include "stream/ExceptionGuard.h"
#include "stream/Limits.h"
#include "xstl/exceptions.h"

namespace Orvik::Subset {

namespace {

constexpr std::uint8_t Version = 20;
constexpr std::uint16_t TagInputs = 0;
constexpr std::uint16_t TagOutputs = 1;
constexpr std::uint16_t TagHardware = 2;
// Read in the place of a tag, so no section can carry this value as its own.
constexpr std::uint16_t EndMark = 0xFFFF;
// An input or polynomial half read with code 22 is held as 2201 and written back as 2201. Both
// have the primary code 22, so the change does not affect whether a polynomial table follows the
// inputs.
constexpr std::uint16_t LegacyCode = 22;
constexpr std::uint16_t LegacyRewrite = 2201;

// Stored sizes, for checking every count read against the bytes left.
constexpr std::uint64_t SizeField = 4;
constexpr std::uint64_t Coefficient = 8;
// A segment without coefficients: the 8-byte bound and the 2-byte coefficient count.
constexpr std::uint64_t SmallestSegment = 8 + 2;
constexpr std::uint64_t SmallestCalibration = 1 + 2;
// 31 bytes: 6 for two calibrations without segments, 4 for the length of an empty name, and 21 for
// the fixed fields. It has to follow InputRead; a value above the true minimum would turn away
// valid documents.
constexpr std::uint64_t SmallestInput = 2 * SmallestCalibration + 2 + 2 + 2 + 4 + 1 + 2 + 4 + 8;
constexpr std::uint64_t OutputSize = 2 + 2 + 2 + 4;
constexpr std::uint64_t SmallestHalf = 4 + 8 + 8 + 4;
constexpr std::uint64_t SmallestPolynomial = 2 * SmallestHalf;
// 28 bytes: kind and id, the length of an empty text, four table counts of zero and the length of
// an empty parameter block.
constexpr std::uint64_t SmallestHardware = 2 + 2 + 4 + 4 * 4 + 4;
// 14 bytes for a plain entry; the second value brings an extended one to 22.
constexpr std::uint64_t EntrySize = 2 + 2 + 2 + 8;
constexpr std::uint64_t ExtendedEntrySize = EntrySize + 8;

// The size fields this tool writes: fixed formulas, not record lengths
// (readers skip them for the known sections).
constexpr std::uint32_t PolynomialSizeField = 80;
// An output takes 10 bytes in the stream, not 12. The total must therefore come from what the
// writers return, never from these size fields.
constexpr std::uint32_t OutputSizeField = 12;
constexpr std::uint32_t HardwareSizeBase = 28;
constexpr std::uint32_t InputSizeBase = 29;
constexpr std::uint32_t SegmentSizeBase = 10;

using Stream::ReadBinary;
using Stream::WriteBinary;

// ---- reading: each function returns the bytes it consumed ----

std::uint64_t CalibrationRead(std::istream& s, CSubsetCalibration& c)
{
    std::uint64_t moved = ReadBinary(s, c.logarithmic);
    std::uint16_t count = 0;
    moved += ReadBinary(s, count);
    // Checked before memory is reserved: a count of 300 needs at least 3000 more bytes. A failed
    // check throws, and Read answers BadStream.
    Stream::RequireBytes(s, count, SmallestSegment);
    c.segments.clear();
    c.segments.reserve(Stream::ReserveFor(s, count, SmallestSegment));
    for (std::uint16_t i = 0; i < count; ++i) {
        CSubsetSegment segment;
        std::uint16_t n = 0;
        moved += ReadBinary(s, segment.bound);
        moved += ReadBinary(s, n);
        // Each segment has its own coefficient count, so the check is repeated here; the one above
        // covered only empty segments.
        Stream::RequireBytes(s, n, Coefficient);
        segment.coefficients.reserve(Stream::ReserveFor(s, n, Coefficient));
        for (std::uint16_t k = 0; k < n; ++k) {
            double value = 0.0;
            moved += ReadBinary(s, value);
            segment.coefficients.push_back(value);
        }
        c.segments.push_back(std::move(segment));
    }
    return moved;
}

std::uint64_t InputRead(std::istream& s, CSubsetInput& input)
{
    std::uint64_t moved = CalibrationRead(s, input.conversion);
    moved += CalibrationRead(s, input.user);
    moved += ReadBinary(s, input.implementation);
    // Done before the polynomial flag is worked out below, so the flag and the model agree on the
    // same code.
    if (input.implementation == LegacyCode) input.implementation = LegacyRewrite;
    moved += ReadBinary(s, input.connection);
    moved += ReadBinary(s, input.id);
    moved += Stream::ReadString(input.name, s);
    moved += ReadBinary(s, input.visible);
    moved += ReadBinary(s, input.referenceId);
    moved += ReadBinary(s, input.defaultUnits);
    moved += ReadBinary(s, input.gain);
    // Derived from the code, not stored in the file. AnyNeedsPolynomial asks the code again rather
    // than this flag, so a changed code counts even if the flag was not updated.
    input.needsPolynomial = CSubsetInput::NeedsPolynomial(input.implementation);
    return moved;
}

std::uint64_t HalfRead(std::istream& s, CSubsetPolynomialHalf& half)
{
    std::uint64_t moved = ReadBinary(s, half.code);
    // The code is 32 bits wide here, against 16 in an input, but gets the same rewrite.
    if (half.code == LegacyCode) half.code = LegacyRewrite;
    moved += ReadBinary(s, half.first);
    moved += ReadBinary(s, half.second);
    std::uint32_t count = 0;
    moved += ReadBinary(s, count);
    Stream::RequireBytes(s, count, Coefficient);
    half.coefficients.reserve(Stream::ReserveFor(s, count, Coefficient));
    for (std::uint32_t i = 0; i < count; ++i) {
        double value = 0.0;
        moved += ReadBinary(s, value);
        half.coefficients.push_back(value);
    }
    return moved;
}

std::uint64_t PolynomialRead(std::istream& s, CSubsetPolynomial& p)
{
    return HalfRead(s, p.forward) + HalfRead(s, p.inverse);
}

std::uint64_t OutputRead(std::istream& s, CSubsetOutput& o)
{
    std::uint64_t moved = ReadBinary(s, o.implementation);
    moved += ReadBinary(s, o.connection);
    moved += ReadBinary(s, o.id);
    return moved + ReadBinary(s, o.value);
}

std::uint64_t HardwareRead(std::istream& s, CSubsetHardware& h)
{
    std::uint64_t moved = ReadBinary(s, h.kind);
    // Has to be known before the tables, as it decides the width of their entries. Kinds 10 to 19
    // are extended: 11 / 10 is 1, while 1 / 10 is 0 and 20 / 10 is 2.
    h.extended = h.kind / 10 == 1;
    moved += ReadBinary(s, h.hardwareId);
    moved += Stream::ReadString(h.text, s);
    const std::uint64_t entrySize = h.extended ? ExtendedEntrySize : EntrySize;
    for (auto& table : h.tables) {
        std::uint32_t count = 0;
        moved += ReadBinary(s, count);
        Stream::RequireBytes(s, count, entrySize);
        table.reserve(Stream::ReserveFor(s, count, entrySize));
        for (std::uint32_t i = 0; i < count; ++i) {
            SubsetDescriptor d;
            moved += ReadBinary(s, d.key);
            moved += ReadBinary(s, d.channel);
            moved += ReadBinary(s, d.subchannel);
            moved += ReadBinary(s, d.value);
            // In the plain form the second value is not in the stream and stays 0.0.
            if (h.extended) moved += ReadBinary(s, d.secondValue);
            table.push_back(d);
        }
    }
    return moved + Stream::ReadBlock(h.parameters, s);
}

// A counted list of records, each behind its unused size field.
template <class Record, class ReadOne>
std::uint64_t RecordsRead(std::istream& s, std::vector<Record>& records, std::uint64_t smallest, ReadOne readOne)
{
    std::uint32_t count = 0;
    std::uint64_t moved = ReadBinary(s, count);
    // Every record needs its size field and its smallest form: for outputs 4 + 10 bytes, so a
    // count of 100 asks for 1400.
    Stream::RequireBytes(s, count, SizeField + smallest);
    // Built aside and swapped in at the end, so a section that occurs twice replaces the earlier
    // list instead of adding to it.
    std::vector<Record> fresh;
    fresh.reserve(Stream::ReserveFor(s, count, SizeField + smallest));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        // Read only to move past the field and count its 4 bytes; the record reader finds the
        // record's end by itself.
        moved += ReadBinary(s, size);
        Record record;
        moved += readOne(s, record);
        fresh.push_back(std::move(record));
    }
    records.swap(fresh);
    return moved;
}

std::uint64_t UnknownSkip(std::istream& s)
{
    // Steps over a section whose records cannot be interpreted. Here the size fields do matter:
    // each must give the exact length of its record, or the next tag is read from the wrong place.
    std::uint32_t count = 0;
    std::uint64_t moved = ReadBinary(s, count);
    Stream::RequireBytes(s, count, SizeField);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        moved += ReadBinary(s, size);
        Stream::RequireBytes(s, size, 1);
        s.ignore(static_cast<std::streamsize>(size));
        // At the end of the data `ignore` sets only the end-of-file flag, not the fail flag, so
        // the number of bytes passed over is compared as well.
        if (static_cast<std::uint64_t>(s.gcount()) != size) throw xstl::io_error("section beyond the end of the data");
        moved += size;
    }
    return moved;
}

bool AnyNeedsPolynomial(const std::vector<CSubsetInput>& inputs)
{
    return std::any_of(inputs.begin(), inputs.end(),
                       [](const CSubsetInput& i) { return CSubsetInput::NeedsPolynomial(i.implementation); });
}

// ---- writing: each function returns the bytes it wrote ----

std::uint64_t CalibrationWrite(std::ostream& s, const CSubsetCalibration& c)
{
    std::uint64_t moved = WriteBinary(s, c.logarithmic);
    moved += WriteBinary(s, static_cast<std::uint16_t>(c.segments.size()));
    for (const CSubsetSegment& segment : c.segments) {
        moved += WriteBinary(s, segment.bound);
        moved += WriteBinary(s, static_cast<std::uint16_t>(segment.coefficients.size()));
        for (double value : segment.coefficients)
            moved += WriteBinary(s, value);
    }
    return moved;
}

std::uint64_t InputWrite(std::ostream& s, const CSubsetInput& input)
{
    std::uint64_t moved = CalibrationWrite(s, input.conversion);
    moved += CalibrationWrite(s, input.user);
    moved += WriteBinary(s, input.implementation);
    moved += WriteBinary(s, input.connection);
    moved += WriteBinary(s, input.id);
    moved += Stream::WriteString(input.name, s);
    moved += WriteBinary(s, input.visible);
    moved += WriteBinary(s, input.referenceId);
    moved += WriteBinary(s, input.defaultUnits);
    return moved + WriteBinary(s, input.gain);
}

std::uint64_t HalfWrite(std::ostream& s, const CSubsetPolynomialHalf& half)
{
    std::uint64_t moved = WriteBinary(s, half.code);
    moved += WriteBinary(s, half.first);
    moved += WriteBinary(s, half.second);
    moved += WriteBinary(s, static_cast<std::uint32_t>(half.coefficients.size()));
    for (double value : half.coefficients)
        moved += WriteBinary(s, value);
    return moved;
}

std::uint64_t PolynomialWrite(std::ostream& s, const CSubsetPolynomial& p)
{
    return HalfWrite(s, p.forward) + HalfWrite(s, p.inverse);
}

std::uint64_t OutputWrite(std::ostream& s, const CSubsetOutput& o)
{
    std::uint64_t moved = WriteBinary(s, o.implementation);
    moved += WriteBinary(s, o.connection);
    moved += WriteBinary(s, o.id);
    return moved + WriteBinary(s, o.value);
}

std::uint64_t HardwareWrite(std::ostream& s, const CSubsetHardware& h)
{
    std::uint64_t moved = WriteBinary(s, h.kind);
    moved += WriteBinary(s, h.hardwareId);
    moved += Stream::WriteString(h.text, s);
    for (const auto& table : h.tables) {
        moved += WriteBinary(s, static_cast<std::uint32_t>(table.size()));
        for (const SubsetDescriptor& d : table) {
            moved += WriteBinary(s, d.key);
            moved += WriteBinary(s, d.channel);
            moved += WriteBinary(s, d.subchannel);
            moved += WriteBinary(s, d.value);
            // Goes by the flag, while HardwareRead works the form out from `kind`. The two must
            // agree, or entries written with 22 bytes are read as 14, or the reverse.
            if (h.extended) moved += WriteBinary(s, d.secondValue);
        }
    }
    return moved + Stream::WriteBlock(h.parameters, s);
}

std::uint32_t SizeField32(std::uint64_t value)
{
    // Keeps the low 32 bits. RecordsRead discards the field, so a wrapped value does not disturb
    // loading.
    return static_cast<std::uint32_t>(value);
}

std::uint32_t HardwareSizeField(const CSubsetHardware& h)
{
    // Counts the entries of all four tables at 24 each. A text of 3 bytes, 2 entries and 100
    // parameter bytes give 3 + 28 + 48 + 100 = 179; the extended form adds 8 once, not for each
    // entry.
    std::uint64_t entries = 0;
    for (const auto& table : h.tables)
        entries += table.size();
    return SizeField32(h.text.size() + HardwareSizeBase + 8 * (3 * entries + (h.extended ? 1 : 0)) +
                       h.parameters.size());
}

// Every segment counts with the first segment's coefficient count.
std::uint64_t CalibrationSizePart(const CSubsetCalibration& c)
{
    // Returns early because `front()` needs a segment. Two segments with 3 and 5 coefficients give
    // 2 * (10 + 24) = 68.
    if (c.segments.empty()) return 0;
    return c.segments.size() * (SegmentSizeBase + 8 * c.segments.front().coefficients.size());
}

std::uint32_t InputSizeField(const CSubsetInput& input)
{
    // A 3-byte name and calibrations without segments give 3 + 29 = 32.
    return SizeField32(input.name.size() + InputSizeBase + CalibrationSizePart(input.conversion) +
                       CalibrationSizePart(input.user));
}

template <class Record, class SizeOf, class WriteOne>
std::uint64_t RecordsWrite(std::ostream& s, const std::vector<Record>& records, SizeOf sizeOf, WriteOne writeOne)
{
    // The counterpart of RecordsRead: `sizeOf` supplies the size field and `writeOne` the record.
    // The total includes the list's count and every size field, as the reader counts them too.
    std::uint64_t moved = WriteBinary(s, static_cast<std::uint32_t>(records.size()));
    for (const Record& record : records) {
        moved += WriteBinary(s, sizeOf(record));
        moved += writeOne(s, record);
    }
    return moved;
}

template <class Record, class SizeOf, class WriteOne>
std::uint64_t SectionWrite(std::ostream& s, std::uint16_t tag, const std::vector<Record>& records, SizeOf sizeOf,
                           WriteOne writeOne)
{
    // An empty list leaves no trace, neither tag nor count; the reader then keeps its empty
    // default.
    if (records.empty()) return 0;
    return WriteBinary(s, tag) + RecordsWrite(s, records, sizeOf, writeOne);
}

} // namespace

bool CSubsetInput::NeedsPolynomial(std::uint16_t implementation)
{
    // 2201 / 100 is 22 and 2500 / 100 is 25, so both need the table, as do the bare codes 22 and
    // 25. The code 100 itself is not divided.
    const unsigned primary = implementation > 100 ? implementation / 100u : implementation;
    return primary == 22 || primary == 25;
}

int CSubsetConfig::Read(std::istream& stream)
{
    // Filled in place of the current model, so that every early return and every exception leaves
    // the caller's data alone.
    CSubsetConfig parsed;
    try {
        Stream::CExceptionGuard guard(stream);
        std::uint8_t version = 0;
        ReadBinary(stream, version);
        if (version != Version) return BadVersion;
        // Starts at 1 for the version byte, which has already been read.
        std::uint64_t count = 1;
        std::uint16_t tag = 0;
        count += ReadBinary(stream, tag);
        // Sections are taken in whatever order they come; none is required, so a body with only
        // the end mark gives an empty model.
        while (tag != EndMark) {
            switch (tag) {
            case TagInputs:
                count += RecordsRead(stream, parsed.inputs, SmallestInput, InputRead);
                // Must be settled from the inputs just read: the polynomial table has no tag, and
                // a wrong answer here would take its count for the next tag, or a tag for its
                // count.
                parsed.needsPolynomials = AnyNeedsPolynomial(parsed.inputs);
                if (parsed.needsPolynomials)
                    count += RecordsRead(stream, parsed.polynomials, SmallestPolynomial, PolynomialRead);
                break;
            case TagOutputs:
                count += RecordsRead(stream, parsed.outputs, OutputSize, OutputRead);
                break;
            case TagHardware:
                count += RecordsRead(stream, parsed.hardware, SmallestHardware, HardwareRead);
                break;
            default:
                count += UnknownSkip(stream);
                break;
            }
            count += ReadBinary(stream, tag);
        }
        std::uint32_t stored = 0;
        ReadBinary(stream, stored);
        // The stored count leaves out its own 4 bytes. For an empty model it is 3: the version
        // byte and the 2-byte end mark.
        if (stored != count) return BadCount;
    } catch (const std::exception&) {
        // Short data, a count beyond the data, or memory refused.
        return BadStream;
    }
    *this = std::move(parsed);
    return Done;
}

int CSubsetConfig::Write(std::ostream& stream)
{
    // Reorders the model itself, so positions into `inputs` held from before the call may point to
    // other probes afterwards. Inputs with equal ids keep their order.
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const CSubsetInput& a, const CSubsetInput& b) { return a.id < b.id; });
    // Worked out from the codes as they are now, not from `needsPolynomials`, which only Read sets
    // here.
    const bool polynomialTable = AnyNeedsPolynomial(inputs);
    // Makes a size function that answers the same number for any record, in the form RecordsWrite
    // expects.
    const auto fixed = [](std::uint32_t size) { return [size](const auto&) { return size; }; };

    std::uint64_t count = WriteBinary(stream, Version);
    count += SectionWrite(stream, TagHardware, hardware, HardwareSizeField, HardwareWrite);
    count += SectionWrite(stream, TagInputs, inputs, InputSizeField, InputWrite);
    // Has to come directly after the inputs, where Read looks for it. The table is written even
    // when it is empty, since the reader then still expects its count.
    if (polynomialTable) count += RecordsWrite(stream, polynomials, fixed(PolynomialSizeField), PolynomialWrite);
    count += SectionWrite(stream, TagOutputs, outputs, fixed(OutputSizeField), OutputWrite);
    count += WriteBinary(stream, EndMark);
    // Exactly 4294967295 still fits. Beyond that the body has already gone to the stream, but no
    // count follows it.
    if (count > std::numeric_limits<std::uint32_t>::max()) return BadStream;
    WriteBinary(stream, static_cast<std::uint32_t>(count));
    // One check at the end is enough, because a stream that has failed stays failed through the
    // later writes.
    return stream ? Done : BadStream;
}

std::vector<std::string> CSubsetConfig::InputNames() const
{
    // Hidden inputs are included, so a name's index is also its position in `inputs`.
    std::vector<std::string> names;
    names.reserve(inputs.size());
    for (const CSubsetInput& input : inputs)
        names.push_back(input.name);
    return names;
}

bool CSubsetConfig::IsVisible(int position) const
{
    // The negative case is tested before the cast, which would turn -1 into a huge number. A
    // position outside the list counts as not visible.
    if (position < 0 || static_cast<std::size_t>(position) >= inputs.size()) return false;
    return inputs[static_cast<std::size_t>(position)].visible != 0;
}

} // namespace Orvik::Subset
