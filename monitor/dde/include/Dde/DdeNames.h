// Names of the data exchange service on the session bus.
#pragma once

#include <filesystem>
#include <string>

namespace Orvik::Quorvane::Dde {

inline constexpr const char* BusNamePrefix = "org.orvik.Quorvane.DDE.";
inline constexpr const char* ServerPath = "/org/orvik/Quorvane/DDE";
inline constexpr const char* ServerInterface = "org.orvik.Quorvane.DDE.Server";
inline constexpr const char* TopicInterface = "org.orvik.Quorvane.DDE.Topic";
inline constexpr const char* ErrorPrefix = "org.orvik.Quorvane.DDE.Error.";
inline constexpr const char* SystemTopic = "System";
/// The service when no service file names another.
inline constexpr const char* DefaultService = "QVMonitor";
/// The longest bus name the bus takes.
inline constexpr std::size_t BusNameLimit = 255;
/// The longest text (topic, item, format) a call may give, in characters:
/// far beyond any name served, far below what the bus carries.
inline constexpr std::size_t ArgumentLimit = 64 * 1024;

/// A text as a bus name element or object path element: every byte outside
/// A-Z, a-z, 0-9, and a leading digit, becomes "_" and two lower-case hex
/// digits; an empty text is "_".
std::string NameEscape(const std::string& text);

/// The service named by the first line of `file` (the bytes up to the first
/// line feed; a carriage return before it stays); DefaultService when the
/// file cannot be read.
std::string ServiceNameRead(const std::filesystem::path& file);

inline std::string BusNameOf(const std::string& service)
{
    return BusNamePrefix + NameEscape(service);
}

inline std::string TopicPathOf(const std::string& topic)
{
    return std::string(ServerPath) + "/" + NameEscape(topic);
}

} // namespace Orvik::Quorvane::Dde
