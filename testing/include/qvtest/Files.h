// Reading back what a test wrote: a file's bytes, a folder's entries; and
// bytes that are no file of any kind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qvtest {

/// The whole file; empty when it cannot be read.
inline std::string FileContents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// Entries of a folder, hidden ones (temporary files) included.
inline std::size_t FileCount(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

/// 4096 bytes that begin no format (no library, database or document of
/// ours): every byte value 16 times, one line feed and one double quote in
/// each 256.
inline std::string NoiseBytes()
{
    std::string bytes(4096, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
    return bytes;
}

} // namespace qvtest
