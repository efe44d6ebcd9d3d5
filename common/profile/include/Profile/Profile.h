// The per-user settings profile shared by all programs: one INI file per
// program under the user's configuration folder ("Orvik/Quorvane Monitor.ini",
// "Orvik/Quorvane Viewer.ini"), sections as groups. Integers are kept as
// decimal text; a value that is no number reads as the caller's default.
// When the environment variable QV_PROFILE_FOLDER names a folder, the files
// lie under "Orvik" there instead, for every program alike: the demo runs
// the programs so, and whatever a program of the suite reads or writes then
// is the profile the others read in the same environment.
//
// Every access opens a fresh QSettings, so a profile may be used from any
// thread and always sees what another access wrote.
#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

namespace Orvik::Profile {

inline constexpr char Organisation[] = "Orvik";
/// The environment variable naming the folder of the profiles in place of
/// the user's settings folder.
inline constexpr char ProfileFolderVariable[] = "QV_PROFILE_FOLDER";
/// The programs' profiles.
inline constexpr char Monitor[] = "Quorvane Monitor";
inline constexpr char Viewer[] = "Quorvane Viewer";

// ---- Sections (groups) ----
inline constexpr char Settings[] = "Settings";
inline constexpr char WindowPlacement[] = "Window Placement";
inline constexpr char Version[] = "Version";
inline constexpr char RecentFileList[] = "Recent File List";
inline constexpr char QVParser[] = "QVParser"; ///< the subset tool's group in the monitor's profile
inline constexpr char DefaultUnits[] = "Default Units";
inline constexpr char IOViewPosition[] = "IOViewPosition";       ///< the viewer's input list pane
inline constexpr char ChartViewPosition[] = "ChartViewPosition"; ///< the viewer's chart pane
inline constexpr char Ports[] = "Ports"; ///< the ports' device files, by port name ("COM1", "LPT1")
/// The monitor's logs left running as their log manager closed, for their
/// next open: "Log1", "Log2", ... their files, "End1", ... the end each was
/// left running at.
inline constexpr char LogsLeftRunning[] = "Logs Left Running";
/// What the monitor's last end nobody chose could not do, for the
/// device-status log of its next start: "Note1", "Note2", ...
inline constexpr char EndNotes[] = "End Notes";

// ---- Values of "Settings" ----
inline constexpr char ComPort[] = "ComPort";
inline constexpr char ConfigurationPath[] = "Configuration Path";
inline constexpr char HardwareSettingsPath[] = "Hardware Settings Path"; ///< names no stored value
inline constexpr char LastWorkspace[] = "Last Workspace";
inline constexpr char LoadLastWorkspace[] = "Load Last Workspace";
inline constexpr char ActiveHandle[] = "Active Handle";
inline constexpr char MaxMRU[] = "MaxMRU";
inline constexpr char ThermocouplePrecision[] = "Thermocouple Precision";
inline constexpr char ThermistorPrecision[] = "Thermistor Precision";
inline constexpr char OffsetValues[] = "Offset Values";
inline constexpr char TcpPort[] = "TCP Port"; ///< the data server's port; absent, 0 or out of range: no server
inline constexpr char TcpClientLimit[] = "TCP Client Limit"; ///< clients the data server serves at once; below 1: 64
/// Seconds a data server's client may stay inside a request before it is
/// closed, or silent before a newcomer may take its place when every place is
/// held; below 1: 30.
inline constexpr char TcpClientTimeout[] = "TCP Client Timeout";
inline constexpr char DefUnits[] = "DefUnits";
inline constexpr char IpAddress401[] = "401IPAddress";
inline constexpr char YDecimal[] = "y-decimal";
inline constexpr char CurrentConfig[] = "Current Config";
// Titles of the monitor's docking bars; they name no stored value.
inline constexpr char DeviceStatus[] = "Device Status";
inline constexpr char Workspace[] = "Workspace";

// ---- Values of the other sections ----
inline constexpr char VersionValue[] = "Version"; ///< in section "Version"
inline constexpr char Left[] = "left";            ///< "Window Placement"
inline constexpr char Right[] = "right";
inline constexpr char Top[] = "top";
inline constexpr char Bottom[] = "bottom";
inline constexpr char Flag[] = "flag";
inline constexpr char LastPath[] = "LastPath"; ///< "QVParser"
inline constexpr char YAxis[] = "Y_axis";      ///< the viewer's "Default Units"
inline constexpr char XAxis[] = "X_axis";
inline constexpr char Y2Axis[] = "Y2_axis";
inline constexpr char ReportCtrl[] = "ReportCtrl"; ///< the viewer's "Settings": its lists' column layout
inline constexpr char Width[] = "width";           ///< the viewer's pane sections
inline constexpr char Height[] = "height";
inline constexpr char RecentFile[] = "File"; ///< "Recent File List": "File1", "File2", ...
inline constexpr char Log[] = "Log";         ///< "Logs Left Running": "Log1", "Log2", ...
inline constexpr char End[] = "End";         ///< "Logs Left Running": "End1", "End2", ...
inline constexpr char Note[] = "Note";       ///< "End Notes": "Note1", "Note2", ...

// ---- Defaults shared by several readers ----
inline constexpr char ConfigurationPathDefault[] = "Quorvane.qvc";
inline constexpr std::int32_t MaxMRUDefault = 4;
inline constexpr std::int32_t MaxMRULimit = 15;

class CProfile {
public:
    /// The profile of one program (Monitor or Viewer).
    explicit CProfile(QString application = QString::fromLatin1(Monitor));

    std::int32_t IntegerGet(const QString& section, const QString& entry, std::int32_t defaultValue) const;
    QString TextGet(const QString& section, const QString& entry, const QString& defaultValue = QString()) const;
    /// Whether a value is stored (a missing one reads as the default).
    bool Contains(const QString& section, const QString& entry) const;
    /// Whether the section holds any value.
    bool Exists(const QString& section) const;

    /// Writes and saves at once; false when the file could not be written.
    bool IntegerSet(const QString& section, const QString& entry, std::int32_t value);
    bool TextSet(const QString& section, const QString& entry, const QString& value);
    bool Remove(const QString& section, const QString& entry);

    /// The list stored as the values `entry` + "1", `entry` + "2", ... of a
    /// section, up to the first one missing.
    QStringList ListGet(const QString& section, const QString& entry) const;
    /// Stores `values` as such a list, removing the rest of the one before.
    bool ListSet(const QString& section, const QString& entry, const QStringList& values);

    /// The INI file behind the profile.
    QString FileNameGet() const;

private:
    QString _application;
};

/// Reads C-locale decimal text, surrounding blanks allowed; `ok` tells
/// whether the whole text was a number in range (the result is 0 if not).
std::int32_t IntegerParse(const QString& text, bool* ok);

} // namespace Orvik::Profile
