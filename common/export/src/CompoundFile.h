// A compound document holding one stream, the container of Excel workbooks,
// written as the stream's bytes come so that no copy of the stream is kept.
//
// Version 3, 512-byte sectors, little-endian. The file: the 512-byte header;
// the stream's sectors, in order, from sector 0; the sectors of the
// allocation table (FAT), 128 sector numbers each; when there are more than
// the header's 109 FAT entries, the extension sectors (DIFAT), 127 FAT sector
// numbers and the next DIFAT sector each; one directory sector with the root
// entry, the stream's entry and two unused ones. The header, which names the
// FAT sectors, goes in last.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvik::Quorvane::Database {

class IExportFile;

class CCompoundStream {
public:
    /// Starts the document in `file`, which has just been opened, with room
    /// for the header; the stream is named `name` (ASCII).
    CCompoundStream(IExportFile& file, std::string_view name);

    void Write(std::string_view bytes);
    /// Replaces bytes written before at `position` of the stream.
    void Rewrite(std::uint64_t position, std::string_view bytes);
    std::uint64_t SizeGet() const { return _size; }
    /// Writes the tables and the header; the document is then complete. A
    /// stream below 4096 bytes is padded with zeros to that size, so that it
    /// lies in ordinary sectors and not in the small-stream area.
    void Close();

private:
    void _Flush();

    IExportFile& _file;
    std::string _name;
    std::uint64_t _size = 0;    // bytes of the stream so far
    std::uint64_t _flushed = 0; // of which in the file
    std::string _pending;       // the rest
};

} // namespace Orvik::Quorvane::Database
