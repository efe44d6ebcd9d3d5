// What the settings editor shows and changes: the versions of the installed
// programs, the monitor's configuration and workspace settings, its COM port,
// default unit and the model 401's network address, read from and written to
// the per-user profiles of the monitor and the viewer; and the short text
// report of them.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace Orvik::Settings {

/// The unit codes of the four unit radio buttons, in their order.
inline constexpr std::array<int, 4> RadioUnits{1, 2, 3, 8};

/// The radio button of a unit code, -1 for none.
int RadioOf(int units);
/// The unit code of a radio button, none for -1 or an unknown index.
std::optional<int> UnitOf(int radio);

/// A stored address split at its dots: each field read like atoi (blanks,
/// sign, digits, locale-free), absent fields 0, clamped to 0..255.
std::array<int, 4> AddressParse(const QString& text);
QString AddressText(const std::array<int, 4>& address);

/// A typed port: a 32-bit integer with blanks around; none otherwise.
std::optional<int> PortParse(const QString& text);

class CSettingsModel {
public:
    QString monitorVersion;
    QString viewerVersion;
    QString settingsVersion;
    QString configurationPath;
    QString lastWorkspace;
    int loadLastWorkspace = 1; ///< the monitor's start-up reads a missing value as 1
    int port = 1;              ///< COM port number as shown: the stored index + 1
    int units = 1;             ///< unit code; written only when a radio shows it
    std::array<int, 4> address{};

    /// The clock of the report's time; the local time unless tests set one.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    /// Reads both profiles; a missing group or value leaves its default.
    void Load();
    /// Writes the values into the groups that exist; the messages of the
    /// values that could not be written, in order.
    QStringList Apply() const;
    /// Writes the report; empty when written, else what went wrong.
    QString Report(const QString& path) const;
    /// The report's text (CR LF line ends).
    QByteArray ReportText() const;
};

} // namespace Orvik::Settings
