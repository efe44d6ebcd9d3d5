/*
 * Reads and writes one program's settings in an INI file through QSettings. Open chooses the file,
 * Key builds the path of a value in it, and each method works on a settings object that lives only
 * for that call; the application's name is the one thing kept between calls. Integers travel as
 * text: IntegerSet writes through TextSet, and IntegerGet parses what Text returns. Writers finish
 * with sync and report the resulting status.
 */
#include "Profile/Profile.h"

#include <charconv>
#include <memory>
#include <utility>

#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace Orvik::Profile {

namespace {

// QSettings takes the slash as the border between group and key, so "Settings" and "TCP Port"
// become the key TCP Port in the group Settings.
QString Key(const QString& section, const QString& entry)
{
    return section + QLatin1Char('/') + entry;
}

// A hand-typed comma makes QSettings read a list: the value is its parts
// joined again.
QString Text(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// The program's INI file: in the folder QV_PROFILE_FOLDER names when it is
// set (the demo's), else in the user's settings folder.
std::unique_ptr<QSettings> Open(const QString& application)
{
    // Looked up at each access, and an empty value counts as not set.
    const QString folder = qEnvironmentVariable(ProfileFolderVariable);
    if (folder.isEmpty())
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                           QString::fromLatin1(Organisation), application);
    return std::make_unique<QSettings>(folder + QLatin1Char('/') + QString::fromLatin1(Organisation) +
                                           QLatin1Char('/') + application + QStringLiteral(".ini"),
                                       QSettings::IniFormat);
}

} // namespace

std::int32_t IntegerParse(const QString& text, bool* ok)
{
    // Characters outside Latin-1 are not digits after the conversion either, so such text is
    // refused below.
    const QByteArray bytes = text.trimmed().toLatin1();
    std::int32_t value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [stop, error] = std::from_chars(bytes.constData(), end, value);
    // The parse must reach the end: "12x" stops at the x and fails, and "3000000000" fails as out
    // of range. A leading plus sign is not accepted by from_chars.
    const bool good = !bytes.isEmpty() && error == std::errc() && stop == end;
    if (ok != nullptr) *ok = good;
    return good ? value : 0;
}

CProfile::CProfile(QString application) : _application(std::move(application)) {}

std::int32_t CProfile::IntegerGet(const QString& section, const QString& entry, std::int32_t defaultValue) const
{
    const std::unique_ptr<QSettings> settings = Open(_application);
    const QVariant value = settings->value(Key(section, entry));
    if (!value.isValid()) return defaultValue;
    bool ok = false;
    const std::int32_t number = IntegerParse(Text(value), &ok);
    return ok ? number : defaultValue;
}

QString CProfile::TextGet(const QString& section, const QString& entry, const QString& defaultValue) const
{
    const std::unique_ptr<QSettings> settings = Open(_application);
    const QVariant value = settings->value(Key(section, entry));
    return value.isValid() ? Text(value) : defaultValue;
}

bool CProfile::Contains(const QString& section, const QString& entry) const
{
    const std::unique_ptr<QSettings> settings = Open(_application);
    return settings->contains(Key(section, entry));
}

bool CProfile::Exists(const QString& section) const
{
    const std::unique_ptr<QSettings> settings = Open(_application);
    return settings->childGroups().contains(section);
}

bool CProfile::IntegerSet(const QString& section, const QString& entry, std::int32_t value)
{
    return TextSet(section, entry, QString::number(value));
}

bool CProfile::TextSet(const QString& section, const QString& entry, const QString& value)
{
    const std::unique_ptr<QSettings> settings = Open(_application);
    settings->setValue(Key(section, entry), value);
    // Without sync the value could still wait in memory, and the status would say nothing about
    // writing the file.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool CProfile::Remove(const QString& section, const QString& entry)
{
    const std::unique_ptr<QSettings> settings = Open(_application);
    settings->remove(Key(section, entry));
    settings->sync();
    return settings->status() == QSettings::NoError;
}

QStringList CProfile::ListGet(const QString& section, const QString& entry) const
{
    const std::unique_ptr<QSettings> settings = Open(_application);
    QStringList values;
    // Numbering starts at 1 and ends at the first gap: with File1 and File3 stored, only File1 is
    // returned.
    for (int number = 1;; ++number) {
        const QVariant value = settings->value(Key(section, entry + QString::number(number)));
        if (!value.isValid()) return values;
        values << Text(value);
    }
}

bool CProfile::ListSet(const QString& section, const QString& entry, const QStringList& values)
{
    const std::unique_ptr<QSettings> settings = Open(_application);
    for (int number = 1; number <= values.size(); ++number)
        settings->setValue(Key(section, entry + QString::number(number)), values[number - 1]);
    // Storing two values over a list of four overwrites numbers 1 and 2, then removes 3 and 4. An
    // empty list removes from number 1 on. Without this step ListGet would run on into the old
    // values.
    for (auto number = values.size() + 1; settings->contains(Key(section, entry + QString::number(number))); ++number)
        settings->remove(Key(section, entry + QString::number(number)));
    settings->sync();
    return settings->status() == QSettings::NoError;
}

QString CProfile::FileNameGet() const
{
    const std::unique_ptr<QSettings> settings = Open(_application);
    return settings->fileName();
}

} // namespace Orvik::Profile
