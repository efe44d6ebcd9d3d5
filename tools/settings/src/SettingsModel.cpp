/*
 * Moves the shared settings between two per-user profiles and the model's fields, and turns those
 * fields into a text report. Load converts stored forms into shown ones and Apply converts them
 * back, writing only to groups that already exist. The free functions do the conversions of units,
 * addresses and typed ports, and the dialog uses some of them too. The report is built from the
 * fields alone, without reading the profiles again.
 */
#include "Settings/SettingsModel.h"

#include <cstdint>
#include <limits>

#include <QLocale>

#include "Profile/Profile.h"
#include "Tools/SaveFile.h"
#include "text/TypedNumber.h"

namespace Orvik::Settings {

namespace {

namespace P = Orvik::Profile;

const QString Unavailable = QStringLiteral("Unavailable");
const QString SettingsVersion = QStringLiteral("1.00");
constexpr int AddressFieldMax = 255;

QString Name(const char* text)
{
    return QString::fromLatin1(text);
}

// atoi's reading, locale-free and saturating: leading blanks, a sign, digits.
int LeadingInteger(const QString& text)
{
    // Reading stops at the first character that does not fit: " -12x" gives -12, while "x5" and an
    // empty text give 0.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    // Steps past one sign at most, so "+-5" gives 0.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // The sum is made in 64 bits and capped after each digit, so it cannot overflow however many
    // digits follow. The cap also keeps the negated value within int.
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i].unicode() - u'0'), std::numeric_limits<int>::max());
    return static_cast<int>(negative ? -value : value);
}

} // namespace

// Code 8 gives 3 and code 5 gives -1. Apply uses the same answer to decide whether a unit may be
// written.
int RadioOf(int units)
{
    for (std::size_t i = 0; i < RadioUnits.size(); ++i)
        if (RadioUnits[i] == units) return static_cast<int>(i);
    return -1;
}

std::optional<int> UnitOf(int radio)
{
    // The range is checked before the cast, because -1, which QButtonGroup gives when no button is
    // checked, would become a huge index.
    if (radio < 0 || radio >= static_cast<int>(RadioUnits.size())) return std::nullopt;
    return RadioUnits[static_cast<std::size_t>(radio)];
}

// "10.300.-4" gives 10, 255, 0, 0: the second field is clamped from above, the third from below,
// and the absent fourth stays 0. Parts after the fourth are ignored.
std::array<int, 4> AddressParse(const QString& text)
{
    std::array<int, 4> fields{};
    const QStringList parts = text.split(u'.');
    for (std::size_t i = 0; i < fields.size() && i < static_cast<std::size_t>(parts.size()); ++i)
        fields[i] = std::clamp(LeadingInteger(parts[static_cast<qsizetype>(i)]), 0, AddressFieldMax);
    return fields;
}

QString AddressText(const std::array<int, 4>& address)
{
    return QStringLiteral("%1.%2.%3.%4").arg(address[0]).arg(address[1]).arg(address[2]).arg(address[3]);
}

std::optional<int> PortParse(const QString& text)
{
    return Text::TypedNumberRead<std::int32_t>(text.toStdString());
}

// The two versions are read in any case and fall back to a fixed word. The other values are
// touched only if the monitor's settings group exists; some of them pass their present value as
// the fallback, so a missing entry does not change them.
void CSettingsModel::Load()
{
    const P::CProfile monitor(Name(P::Monitor));
    const P::CProfile viewer(Name(P::Viewer));
    const QString settings = Name(P::Settings);
    const QString version = Name(P::Version);

    monitorVersion = monitor.TextGet(version, Name(P::VersionValue), Unavailable);
    viewerVersion = viewer.TextGet(version, Name(P::VersionValue), Unavailable);
    if (monitor.Exists(settings)) {
        configurationPath = monitor.TextGet(settings, Name(P::ConfigurationPath), configurationPath);
        lastWorkspace = monitor.TextGet(settings, Name(P::LastWorkspace));
        loadLastWorkspace = monitor.IntegerGet(settings, Name(P::LoadLastWorkspace), loadLastWorkspace);
        // The stored index counts from 0, the port shown from 1.
        const std::int64_t index = monitor.IntegerGet(settings, Name(P::ComPort), 0);
        // The sum is made in 64 bits because adding 1 to the largest int would overflow; the
        // result is capped there instead. A stored 2 shows as port 3.
        port = static_cast<int>(std::min<std::int64_t>(index + 1, std::numeric_limits<int>::max()));
        units = monitor.IntegerGet(settings, Name(P::DefUnits), 1);
        address = AddressParse(monitor.TextGet(settings, Name(P::IpAddress401), QStringLiteral("0.0.0.0")));
    }
    // This version is the program's own constant and is not read from a profile.
    settingsVersion = SettingsVersion;
}

// Each write is tried even when an earlier one failed, so the list can hold several messages. An
// empty list means that no attempted write failed, which is also the result when neither group
// exists.
QStringList CSettingsModel::Apply() const
{
    QStringList failures;
    P::CProfile monitor(Name(P::Monitor));
    P::CProfile viewer(Name(P::Viewer));
    const QString settings = Name(P::Settings);
    // A unit without a radio button is not written to either profile, so the stored code is left
    // as it is.
    const bool unitChosen = RadioOf(units) >= 0;
    const auto check = [&](bool written, const char* message) {
        if (!written) failures << Name(message);
    };
    if (monitor.Exists(settings)) {
        check(monitor.TextSet(settings, Name(P::ConfigurationPath), configurationPath),
              "Registry Error: Configuration Path");
        check(monitor.TextSet(settings, Name(P::LastWorkspace), lastWorkspace), "Registry Error: Last Workspace Path");
        check(monitor.IntegerSet(settings, Name(P::LoadLastWorkspace), loadLastWorkspace),
              "Registry Error: Load Last Workspace");
        // Turns the shown number back into the stored index: 3 becomes 2. Zero and negative ports
        // become 0, which also keeps the subtraction from overflowing at the smallest int.
        check(monitor.IntegerSet(settings, Name(P::ComPort), port <= 0 ? 0 : port - 1), "Registry Error: ComPort");
        if (unitChosen) check(monitor.IntegerSet(settings, Name(P::DefUnits), units), "Registry Error: DefUnits");
        check(monitor.TextSet(settings, Name(P::IpAddress401), AddressText(address)), "Registry Error: IP Address");
    }
    // The viewer keeps its unit in a group of its own, so it is checked separately and can be
    // updated even when the monitor's group is missing.
    if (unitChosen && viewer.Exists(Name(P::DefaultUnits)))
        check(viewer.IntegerSet(Name(P::DefaultUnits), Name(P::YAxis), units),
              "Registry Error: Quorvane Viewer Y-units");
    return failures;
}

QByteArray CSettingsModel::ReportText() const
{
    // English month names and plain digits, whatever the user's locale.
    const QString created = QLocale::c().toString(clock(), QStringLiteral("HH:mm:ss - MMMM dd, yyyy"));
    const QStringList lines{
        QStringLiteral("//Quorvane Settings File"),
        QStringLiteral("Created on ") + created,
        QString(),
        QStringLiteral("Quorvane Monitor Version  ") + monitorVersion,
        QStringLiteral("Quorvane Viewer           ") + viewerVersion,
        QStringLiteral("Quorvane Settings Version ") + settingsVersion,
        QStringLiteral("Configuration File = ") + configurationPath,
        QStringLiteral("Last Workspace = ") + lastWorkspace,
        QStringLiteral("Load Last Workspace = ") + QString::number(loadLastWorkspace),
    };
    QByteArray text;
    // The empty entry becomes a blank line, and the last line gets its line end too. UTF-8 keeps
    // paths with characters outside ASCII intact.
    for (const QString& line : lines)
        text += line.toUtf8() + "\r\n";
    return text;
}

// An empty result means success. The failure text holds fixed words besides the path and reason,
// so it is never empty and cannot be taken for success.
QString CSettingsModel::Report(const QString& path) const
{
    const QByteArray text = ReportText();
    const std::optional<QString> failure = Tools::SaveWhole(path, text.constData(), text.size());
    if (!failure) return QString();
    return path + QStringLiteral(": the data could not be written") + Tools::ReasonAfter(*failure);
}

} // namespace Orvik::Settings
