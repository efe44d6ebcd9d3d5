// The file of an export made by a program that saves through Qt: written
// into a temporary file beside the target and renamed over it on Commit.
#pragma once

#include <memory>
#include <string_view>

#include "Export/Export.h"

class QSaveFile;

namespace Orvik::Quorvane::Database {

class CSaveFileExport : public IExportFile {
public:
    CSaveFileExport();
    /// Uncommitted, the temporary file is removed and the target stays.
    ~CSaveFileExport() override;

    void Open(const std::filesystem::path& target) override;
    void Write(std::string_view bytes) override;
    void Rewrite(std::uint64_t offset, std::string_view bytes) override;
    void Commit() override;

private:
    [[noreturn]] void _Fail(const char* step) const;
    void _WriteWhole(std::string_view bytes);

    std::filesystem::path _target;
    std::unique_ptr<QSaveFile> _file;
};

} // namespace Orvik::Quorvane::Database
