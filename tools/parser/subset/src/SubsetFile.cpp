// Document files: a 4-byte prefix and the body, scrambled as a whole. Saved
// beside the target and renamed over it, then left without write bits.
#include "subset/SubsetConfig.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>

#include <QFile>

#include "config/FilePrefix.h"
#include "config/Scramble.h"
#include "Tools/SaveFile.h"

namespace Orvik::Subset {

namespace fs = std::filesystem;

int CSubsetConfig::Load(const fs::path& path)
{
    try {
        // Only a regular file has an end: a device or a pipe would be read
        // without limit, or block the open.
        std::error_code error;
        if (!fs::is_regular_file(path, error)) return NotOpened;
        std::ifstream file(path, std::ios::binary);
        if (!file) return NotOpened;
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad()) return NotOpened;
        if (bytes.size() < Config::FilePrefixSize) return BadStream;
        Config::Unscramble(bytes.data(), bytes.size());
        std::istringstream body(bytes.substr(Config::FilePrefixSize));
        CSubsetConfig fresh;
        const int result = fresh.Read(body);
        if (result == Done) *this = std::move(fresh);
        return result;
    } catch (const std::exception&) {
        return BadStream;
    }
}

int CSubsetConfig::Save(const fs::path& path, std::string* failure)
{
    std::string bytes(Config::FilePrefixSize, '\0');
    try {
        const std::uint32_t prefix = Config::RandomPrefix();
        for (std::size_t i = 0; i < Config::FilePrefixSize; ++i)
            bytes[i] = static_cast<char>((prefix >> (8 * i)) & 0xFFu);
        std::ostringstream body;
        if (Write(body) != Done) return NotWritten;
        bytes += body.str();
    } catch (const std::exception&) {
        return NotWritten;
    }
    Config::Scramble(bytes.data(), bytes.size());

    // The saver refuses an existing file without write permission: give the
    // owner's back for the save, and the old mode again when it fails.
    std::error_code error;
    const fs::file_status old = fs::status(path, error);
    const bool existed = !error && fs::is_regular_file(old);
    if (existed) fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
    const auto restore = [&] {
        std::error_code ignored;
        if (existed) fs::permissions(path, old.permissions(), fs::perm_options::replace, ignored);
    };

    const std::optional<QString> reason =
        Tools::SaveWhole(QFile::decodeName(path.c_str()), bytes.data(), static_cast<qint64>(bytes.size()));
    if (reason) {
        restore();
        if (failure) *failure = reason->toStdString();
        return NotWritten;
    }
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, error);
    return Done;
}

} // namespace Orvik::Subset
