/*
 * Wraps one byte stream into a compound document while its bytes are still arriving. The
 * constructor reserves the header's place, Write gathers bytes in _pending and _Flush hands them
 * to the IExportFile; until Close pads the last sector, _size equals _flushed plus the pending
 * bytes. Rewrite can patch bytes on either side of that boundary. Close comes last and once: it
 * pads the stream, works out how many table sectors are needed, appends the tables and the
 * directory, and fills in the header.
 */
#include "CompoundFile.h"

#include <algorithm>

#include "Export/Export.h"
#include "LittleEndian.h"
#include "LogDb/Error.h"

namespace Orvik::Quorvane::Database {

namespace {

constexpr std::uint64_t SectorBytes = 512;
constexpr std::uint64_t HeaderBytes = 512;
constexpr std::uint32_t EntriesPerSector = SectorBytes / 4;
// The header's fixed fields take 76 bytes, which leaves (512 - 76) / 4 = 109 entries.
constexpr std::uint32_t HeaderFatEntries = 109;
constexpr std::uint32_t DifatEntriesPerSector = EntriesPerSector - 1; // the last names the next DIFAT sector
constexpr std::uint64_t SmallStreamCutoff = 4096;
constexpr std::size_t WriteChunk = 1 << 16;

// Sector numbers of special meaning.
constexpr std::uint32_t DifatSector = 0xFFFFFFFC;
constexpr std::uint32_t FatSector = 0xFFFFFFFD;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
constexpr std::uint32_t NoEntry = 0xFFFFFFFF;

enum EntryType : std::uint8_t { Unused = 0, Stream = 2, Root = 5 };
constexpr std::uint8_t Black = 1;

// Rounds up, so a part-filled sector counts whole: 513 bytes at 512 per sector give 2, and 0 bytes
// give 0.
std::uint32_t SectorsFor(std::uint64_t bytes, std::uint64_t per)
{
    return static_cast<std::uint32_t>((bytes + per - 1) / per);
}

// A directory entry of 128 bytes: the name in UTF-16 with its terminator
// (64 bytes), its length in bytes, type, colour, left, right and child
// entries, class id, state, two times, first sector and size.
std::string Entry(std::string_view name, EntryType type, std::uint32_t child, std::uint32_t first, std::uint64_t size)
{
    std::string out;
    for (char c : name)
        U16(out, static_cast<unsigned char>(c));
    // The zero fill also supplies the name's terminator, so a name may have at most 31 characters.
    out.resize(64, '\0');
    // The length counts the terminator: "Workbook" gives (8 + 1) * 2 = 18.
    U16(out, name.empty() ? 0 : static_cast<std::uint16_t>((name.size() + 1) * 2));
    U8(out, type);
    U8(out, type == Unused ? 0 : Black);
    U32(out, NoEntry); // left
    U32(out, NoEntry); // right
    U32(out, child);
    out.append(16 + 4 + 8 + 8, '\0'); // class id, state, creation and modification times
    U32(out, first);
    U64(out, size);
    return out;
}

} // namespace

CCompoundStream::CCompoundStream(IExportFile& file, std::string_view name) : _file(file), _name(name)
{
    // These bytes count in neither _size nor _flushed; stream position 0 is file offset 512, hence
    // the HeaderBytes added in Rewrite.
    _file.Write(std::string(HeaderBytes, '\0'));
}

// _size grows at once, so SizeGet gives the position of the next byte even while earlier ones are
// still pending.
void CCompoundStream::Write(std::string_view bytes)
{
    _pending += bytes;
    _size += bytes.size();
    if (_pending.size() >= WriteChunk) _Flush();
}

void CCompoundStream::_Flush()
{
    if (_pending.empty()) return;
    _file.Write(_pending);
    _flushed += _pending.size();
    _pending.clear();
}

void CCompoundStream::Rewrite(std::uint64_t position, std::string_view bytes)
{
    if (position + bytes.size() > _size) throw logdb_error("A workbook record was rewritten beyond its end.");
    // The part already in the file, then the part still pending.
    if (position < _flushed) {
        // With 65536 bytes flushed, 10 bytes at position 65530 split into 6 for the file and 4 for
        // the start of _pending.
        const std::size_t head = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), _flushed - position));
        _file.Rewrite(HeaderBytes + position, bytes.substr(0, head));
        bytes.remove_prefix(head);
        position += head;
    }
    if (!bytes.empty()) _pending.replace(static_cast<std::size_t>(position - _flushed), bytes.size(), bytes);
}

void CCompoundStream::Close()
{
    // Going through Write raises _size to 4096, the size the directory entry then records.
    if (_size < SmallStreamCutoff) Write(std::string(SmallStreamCutoff - _size, '\0'));
    const std::uint64_t tail = _size % SectorBytes;
    // Appended past Write, so _size keeps the stream's length without this sector padding.
    if (tail) _pending.append(SectorBytes - tail, '\0');
    _Flush();

    // The tables describe every sector, themselves included.
    const std::uint32_t streamSectors = SectorsFor(_size, SectorBytes);
    // Table sectors need FAT entries too, so the counts are repeated until they settle. 127 stream
    // sectors plus the directory fit one FAT sector, but that sector makes 129 entries, so the
    // second pass gives 2 and the third confirms it.
    std::uint32_t fatSectors = 0, difatSectors = 0;
    while (true) {
        const std::uint32_t total = streamSectors + fatSectors + difatSectors + 1;
        const std::uint32_t fat = SectorsFor(total, EntriesPerSector);
        const std::uint32_t difat =
            fat > HeaderFatEntries ? SectorsFor(fat - HeaderFatEntries, DifatEntriesPerSector) : 0;
        if (fat == fatSectors && difat == difatSectors) break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const std::uint32_t firstFat = streamSectors;
    const std::uint32_t firstDifat = firstFat + fatSectors;
    const std::uint32_t directory = firstDifat + difatSectors;

    std::string sector;
    // Entries of 4 bytes divide 512 evenly, so the buffer reaches exactly one sector before it is
    // written and emptied.
    const auto sectorDone = [&] {
        if (sector.size() < SectorBytes) return;
        _file.Write(sector);
        sector.clear();
    };
    for (std::uint64_t n = 0; n < std::uint64_t(fatSectors) * EntriesPerSector; ++n) {
        std::uint32_t next = FreeSector;
        // For 8 stream sectors, entries 0 to 6 name the next sector, 7 ends the chain, 8 marks the
        // FAT, 9 is the directory and the rest stay free.
        if (n + 1 < streamSectors)
            next = static_cast<std::uint32_t>(n + 1);
        else if (n + 1 == streamSectors || n == directory)
            next = EndOfChain;
        else if (n >= firstFat && n < firstDifat)
            next = FatSector;
        else if (n >= firstDifat && n < directory)
            next = DifatSector;
        U32(sector, next);
        sectorDone();
    }
    for (std::uint32_t d = 0; d < difatSectors; ++d) {
        for (std::uint32_t i = 0; i < DifatEntriesPerSector; ++i) {
            // The first 109 FAT sectors are listed in the header, so slot 0 of the first DIFAT
            // sector stands for FAT sector 109.
            const std::uint64_t fat = HeaderFatEntries + std::uint64_t(d) * DifatEntriesPerSector + i;
            U32(sector, fat < fatSectors ? firstFat + static_cast<std::uint32_t>(fat) : FreeSector);
        }
        U32(sector, d + 1 < difatSectors ? firstDifat + d + 1 : EndOfChain);
        sectorDone();
    }
    // Four entries of 128 bytes fill one sector. The root's child 1 is the index of the stream's
    // entry, whose data begin at sector 0.
    sector = Entry("Root Entry", Root, 1, EndOfChain, 0) + Entry(_name, Stream, NoEntry, 0, _size) +
             Entry({}, Unused, NoEntry, 0, 0) + Entry({}, Unused, NoEntry, 0, 0);
    sectorDone();

    std::string header = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    header.append(16, '\0'); // class id
    U16(header, 0x003E);     // minor version
    U16(header, 0x0003);     // major version: 512-byte sectors
    U16(header, 0xFFFE);     // little-endian
    U16(header, 9);          // sector size 2^9
    U16(header, 6);          // small sector size 2^6
    header.append(6, '\0');
    U32(header, 0); // directory sectors: not counted in version 3
    U32(header, fatSectors);
    U32(header, directory);
    U32(header, 0); // transactions: none
    U32(header, static_cast<std::uint32_t>(SmallStreamCutoff));
    U32(header, EndOfChain); // no small-sector table
    U32(header, 0);
    U32(header, difatSectors ? firstDifat : EndOfChain);
    U32(header, difatSectors);
    // These 109 entries bring the header to exactly the 512 bytes reserved, so the rewrite stops
    // short of the stream's first sector.
    for (std::uint32_t i = 0; i < HeaderFatEntries; ++i)
        U32(header, i < fatSectors ? firstFat + i : FreeSector);
    _file.Rewrite(0, header);
}

} // namespace Orvik::Quorvane::Database
