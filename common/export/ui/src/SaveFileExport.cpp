#include "Export/SaveFileExport.h"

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
    if (target.filename().empty() || !_file->open(QIODevice::WriteOnly)) _Fail("open");
}

void CSaveFileExport::Write(std::string_view bytes)
{
    if (_file->write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        _Fail("write");
}

void CSaveFileExport::Rewrite(std::uint64_t offset, std::string_view bytes)
{
    const qint64 end = _file->size();
    if (!_file->seek(static_cast<qint64>(offset)) ||
        _file->write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !_file->seek(end))
        _Fail("write");
}

void CSaveFileExport::Commit()
{
    if (!_file->commit()) _Fail("save");
}

} // namespace Orvik::Quorvane::Database
