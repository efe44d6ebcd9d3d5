// How the hardware layer reaches the program that hosts it: window messages to
// its main window (as values), its per-user profile, message boxes and
// questions, and the settings dialogs. The program registers an IHostServices
// at start-up; without one every message is skipped, profile reads give their
// defaults and a question is answered Ignore, so the libraries run headless.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "Plintho/System/Time.h"

namespace Orvik::HAL::Host {

// ---- Window messages ----------------------------------------------------
// Each carries copies of its values: the receiver reads them later, on its own
// thread, when the sender's buffers may be gone or overwritten.

/// 0x464, posted: the device runs in simulation (true) or on hardware; or,
/// signed on to one of our stand-in vendor libraries (`standIn`, the
/// library's path; empty for a vendor's), on a converter that the library
/// simulates without hardware.
struct SimulationStateMessage {
    static constexpr std::uint32_t Code = 0x464;
    bool simulation = false;
    std::string standIn;
};

/// 0x465, sent from the user-interface thread: the hardware settings file now
/// in use (empty: none).
struct SettingsFileMessage {
    static constexpr std::uint32_t Code = 0x465;
    std::string path;
};

/// 0x466, posted: the scan interval in seconds.
struct ScanIntervalMessage {
    static constexpr std::uint32_t Code = 0x466;
    float seconds = 0.0f;
};

/// Connection kinds of 0x467; any other value shows "No connection".
enum ConnectionKind : std::int32_t { Com = 1, Usb = 2, Network = 3 };

/// 0x467, posted: COM port (1-based) or USB device number in `number`, or the
/// IP address in `address` for a network connection.
struct ConnectionMessage {
    static constexpr std::uint32_t Code = 0x467;
    std::int32_t kind = 0;
    std::int32_t number = 0;
    std::string address;
};

/// 0x469, posted: when the scan started.
struct ScanStartMessage {
    static constexpr std::uint32_t Code = 0x469;
    Plintho::System::Time::CTime time;
};

/// The close request (WM_CLOSE), posted when the user answers Abort.
struct CloseRequestMessage {
    static constexpr std::uint32_t Code = 0x0010;
};

using Message = std::variant<SimulationStateMessage, SettingsFileMessage, ScanIntervalMessage, ConnectionMessage,
                             ScanStartMessage, CloseRequestMessage>;

/// The window message number of a message.
std::uint32_t CodeGet(const Message& message);

// ---- Profile ------------------------------------------------------------

namespace Profile {
inline constexpr char Settings[] = "Settings";          ///< the section the hardware layer reads
inline constexpr char ComPort[] = "ComPort";            ///< integer, zero-based COM port, default 0
inline constexpr char OffsetValues[] = "Offset Values"; ///< integer, default 8
inline constexpr char IpAddress401[] = "401IPAddress";  ///< text, no default (empty)
/// integer, default 0; not 0: our stand-in vendor libraries are searched
/// before any other (the demo's profile)
inline constexpr char StandInLibraries[] = "Stand-in Libraries";
inline constexpr std::int32_t ComPortDefault = 0;
inline constexpr std::int32_t OffsetValuesDefault = 8;
/// Section of the ports' device files, one text a port by its name ("COM1",
/// "LPT1"); a port it does not name keeps its standard file.
inline constexpr char Ports[] = "Ports";
} // namespace Profile

// ---- Message boxes and questions -----------------------------------------

/// Answers with the platform's button numbers; None: no answer was given (the
/// wait ended on a stop request).
enum class Answer : std::int32_t { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5 };

enum class Buttons : std::int32_t { Ok, AbortRetryIgnore };
enum class Icon : std::int32_t { None, Information, Warning, Stop };

/// A message box: shown without an owner window. `defaultAnswer` is the
/// button that has the focus.
struct Box {
    std::string text;
    std::string caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    Answer defaultAnswer = Answer::Ok;
};

/// Where a host delivers the answer to a question, from any thread. The first
/// answer counts; later ones are ignored.
class CAnswer {
public:
    void Give(Answer answer);
    std::optional<Answer> Get() const;
    /// Waits at most `milliseconds` for the answer; true when it is there.
    bool Wait(std::int32_t milliseconds) const;

private:
    mutable std::mutex _mutex; // guards _answer
    mutable std::condition_variable _given;
    std::optional<Answer> _answer;
};

// ---- Settings dialogs ----------------------------------------------------

/// Dialog templates of the program's resources that the hardware layer uses.
namespace Dialog {
inline constexpr std::int32_t Simulator = 172;
inline constexpr std::int32_t Converter201 = 174;
inline constexpr std::int32_t Converter301 = 226;
inline constexpr std::int32_t Converter401 = 1541;
} // namespace Dialog

/// The logic side of a settings dialog (values, validation, apply); the UI
/// library finds the widget for it by its template.
class ISettingsDialog {
public:
    virtual ~ISettingsDialog() = default;
    virtual std::int32_t TemplateGet() const = 0;
};

// ---- The host ----------------------------------------------------------------

class IHostServices {
public:
    virtual ~IHostServices() = default;

    /// Queues a message to the main window; never waits for it.
    virtual void Post(const Message& message) = 0;
    /// Hands a message to the main window and returns when it is handled
    /// (0x465, from the user-interface thread).
    virtual void Send(const Message& message) = 0;

    virtual std::int32_t ProfileIntegerGet(const std::string& section, const std::string& entry,
                                           std::int32_t defaultValue) = 0;
    virtual std::string ProfileTextGet(const std::string& section, const std::string& entry,
                                       const std::string& defaultValue) = 0;
    virtual void ProfileIntegerSet(const std::string& section, const std::string& entry, std::int32_t value) = 0;

    /// Queues a message box that needs no answer.
    virtual void MessageShow(const Box& box) = 0;
    /// Queues a question; the host gives the answer later through `answer`,
    /// on whatever thread the user answers it. Asked on the user-interface
    /// thread itself, the host must answer before it returns (a modal box):
    /// the asker then waits on the very thread that would answer.
    virtual void QuestionPost(const Box& question, std::shared_ptr<CAnswer> answer) = 0;
    /// Shows a settings dialog modally (user-interface thread); true for OK.
    virtual bool DialogRun(ISettingsDialog& dialog) = 0;
};

/// Registers the program's host; null restores the headless default.
void ServicesSet(std::shared_ptr<IHostServices> host);
/// The registered host, or the headless default.
std::shared_ptr<IHostServices> ServicesGet();

// Shorthands over the current host.
void Post(const Message& message);
void Send(const Message& message);
std::int32_t ProfileIntegerGet(const std::string& entry, std::int32_t defaultValue);
std::string ProfileTextGet(const std::string& entry, const std::string& defaultValue = std::string());
void ProfileIntegerSet(const std::string& entry, std::int32_t value);
/// The device file of port `port` ("COM1", "LPT2") as section "Ports" names
/// it; `standard` when it names none (or an empty one).
std::string PortPathGet(const std::string& port, const std::string& standard);
void MessageShow(const Box& box);
bool DialogRun(ISettingsDialog& dialog);

/// Asks the current host and waits for the answer, checking `stopRequested`
/// every few milliseconds; returns Answer::None when it turned true first
/// (without asking when it is true already).
/// The caller must hold no lock that the user-interface thread may need:
/// devices ask through AInput::_QuestionAsk, which lets go of the device lock.
Answer QuestionWait(const Box& question, const std::function<bool()>& stopRequested);

} // namespace Orvik::HAL::Host
