// Saving a whole file the way the tools do: into a temporary file beside the
// target, renamed over it only when every byte is on disk.
#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace Orvik::Tools {

/// Writes `bytes` to `path`; empty when saved, else why not (the old file
/// is then untouched).
inline QString SaveWhole(const QString& path, const char* bytes, qint64 size)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // A write cut short (a full disk, a file size limit) can go unreported
    // by the buffered write: the temporary file's size tells.
    if (file.write(bytes, size) != size || !file.flush() || file.size() != size) {
        const QString reason = file.errorString();
        file.cancelWriting();
        file.commit();
        return reason.isEmpty() || reason == QStringLiteral("Unknown error")
                   ? QStringLiteral("the data could not be written")
                   : reason;
    }
    if (!file.commit()) return file.errorString();
    return {};
}

} // namespace Orvik::Tools
