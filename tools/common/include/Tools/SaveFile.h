// Saving a whole file the way the tools do: into a temporary file beside the
// target, renamed over it only when every byte is on disk.
#pragma once

#include <optional>

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace Orvik::Tools {

/// Writes `bytes` to `path`. None when saved; else the system's reason why
/// not ("File too large", "No such file or directory"), empty where the
/// system gave none. The old file is then untouched.
inline std::optional<QString> SaveWhole(const QString& path, const char* bytes, qint64 size)
{
    QSaveFile file(path);
    const auto reason = [&file] {
        const QString said = file.errorString();
        return said == QStringLiteral("Unknown error") ? QString() : said;
    };
    // Unbuffered: every write reaches the system, so a refusal brings its
    // reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return reason();
    // A write the system cuts short (a full disk, a file size limit) is
    // reported as the bytes it took: the next one fails with the reason.
    qint64 written = 0;
    while (written < size) {
        const qint64 part = file.write(bytes + written, size - written);
        if (part <= 0) break;
        written += part;
    }
    if (written != size || file.size() != size) {
        const QString why = reason();
        file.cancelWriting();
        file.commit();
        return why;
    }
    if (!file.commit()) return reason();
    return std::nullopt;
}

/// A failed save told after a tool's own words: " (REASON)", or nothing
/// where the system gave no reason.
inline QString ReasonAfter(const QString& reason)
{
    return reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')');
}

} // namespace Orvik::Tools
