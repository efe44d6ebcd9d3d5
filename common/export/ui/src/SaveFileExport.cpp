#include "Export/SaveFileExport.h"

#include <cstddef>

#include <QSaveFile>

#include "LogDb/Error.h"

namespace Orvik::Quorvane::Database {

CSaveFileExport::CSaveFileExport() = default;

CSaveFileExport::~CSaveFileExport()
{
    if (_file) _file->cancelWriting();
}

void CSaveFileExport::_Fail(const char* step) const
{
    throw logdb_error(_target.string() + ": " + step + " failed: " + _file->errorString().toStdString());
}

void CSaveFileExport::Open(const std::filesystem::path& target)
{
    _target = target;
    _file = std::make_unique<QSaveFile>(QString::fromStdString(target.string()));
    // The writers hand over whole chunks: they go straight to the file.
    if (target.filename().empty() || !_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) _Fail("open");
}

void CSaveFileExport::_WriteWhole(std::string_view bytes)
{
    // A write that stops short (a full disk, a file size limit) carries no
    // reason: the rest is written again, which fails with the system's.
    while (!bytes.empty()) {
        const qint64 written = _file->write(bytes.data(), static_cast<qint64>(bytes.size()));
        if (written <= 0) _Fail("write");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void CSaveFileExport::Write(std::string_view bytes)
{
    _WriteWhole(bytes);
}

void CSaveFileExport::Rewrite(std::uint64_t offset, std::string_view bytes)
{
    const qint64 end = _file->size();
    if (!_file->seek(static_cast<qint64>(offset))) _Fail("write");
    _WriteWhole(bytes);
    if (!_file->seek(end)) _Fail("write");
}

void CSaveFileExport::Commit()
{
    if (!_file->commit()) _Fail("save");
}

} // namespace Orvik::Quorvane::Database
