/*
 * Loads the configured document into an engine the caller supplies and connects its devices to the
 * caller's status log. The path comes from the profile; when it is empty or cannot be opened, the
 * user is told why and may edit the options and try again. Success updates the caption, the
 * profile, the working directory and the main frame's configuration pane. Failure empties the
 * pane, shows the reason and throws device_access_error, so a normal return means that the engine
 * is initialized.
 */
#include "Shell/DeviceLoad.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <optional>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <QString>

#include "LogDb/Connection.h"
#include "Profile/Profile.h"
#include "Shell/Application.h"
#include "Shell/DeviceAccess.h"
#include "Shell/MainFrame.h"
#include "Shell/Engine.h"
#include "Shell/OptionsDialog.h"
#include "Shell/ProgramEnd.h"
#include "Ui/UiServices.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane {

namespace {

// The classic locale keeps the decimal point whatever the user's language: 1.5 is written as 1.5,
// not 1,5.
template <class T> std::string NumberText(T value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

// Why the configuration document at `path` cannot be opened, as the system
// tells it; the engine only says that it cannot.
std::string UnopenedReason(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Asked before the error code, because a path that does not exist may set that as well and
    // would then get the vaguer answer below.
    if (status.type() == std::filesystem::file_type::not_found) return "there is no such file";
    if (error) return "it cannot be reached: " + error.message();
    if (const std::optional<std::string> notFile = Database::NotAFileReason(path)) return *notFile;
    // Opening the file for real lets the system judge permissions, which the status above does not
    // show. The descriptor is closed at once; nothing is read from it.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // errno has to be read straight after the failed open, before another call can change it.
    if (file < 0) return "it cannot be read: " + std::generic_category().message(errno);
    ::close(file);
    // Reached when the open succeeds here although the engine could not open the document, for
    // instance because the cause has passed in the meantime.
    return "it could not be read";
}

// The document a path names, from the root.
std::filesystem::path Whole(const std::string& path)
{
    std::error_code error;
    // Relative paths are taken from the current directory: in /data, sub/../a.qvc becomes
    // /data/a.qvc. The normalising works on the text alone and does not follow symbolic links. If
    // the directory cannot be found out, the path is returned as given.
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    return error ? std::filesystem::path(path) : whole.lexically_normal();
}

// What the question about a configuration that cannot be opened says first:
// the document tried, from the root (or that none is chosen), why it failed,
// and where configuration documents come from.
std::string UnopenedSay(const std::string& path, bool administrator)
{
    // An empty path has to be caught first, since there is no document whose failure could be
    // explained. The advice at the end depends on whether this is the administrator version, as
    // only that one is said to make new documents.
    std::string said;
    if (path.empty()) {
        said = "No configuration document is chosen yet.";
    } else {
        const std::filesystem::path whole = Whole(path);
        said = "The configuration document " + whole.string() + " cannot be opened: " + UnopenedReason(whole) + ".";
    }
    return said + "\nConfiguration documents (.qvc) are made " +
           (administrator ? "in this administrator version with New (Ctrl+N), as \"QVM Configuration Files (*.qvc)\""
                          : "with QVMonitorAdmin, the administrator version of the monitor") +
           "; quorvane-demo shows the suite on a demonstration, without hardware.";
}

} // namespace

// The engine and the log are borrowed and must outlive the connection made between them here.
// Exceptions other than the kinds caught below pass straight to the caller, without the message
// box and without emptying the pane.
void DeviceLoad(IEngine& engine, CDeviceStatusDialog& statusLog)
{
    CApplication* application = CApplication::Instance();
    if (application == nullptr) {
        Ui::MessageBox(QStringLiteral("Error: Application must be initialized before initializing device."));
        std::exit(EXIT_FAILURE);
    }
    std::string reason;
    for (;;) {
        // A new profile object on each pass picks up the path the options dialog may have changed.
        Profile::CProfile profile;
        const std::string path = profile.TextGet(Profile::Settings, Profile::ConfigurationPath).toStdString();
        bool missing = path.empty();
        if (!missing) {
            try {
                // Cleared before Initialize, so that the caption set afterwards does not show a
                // description left from an earlier load.
                engine.HardwareDescriptionSet(std::string());
                engine.Initialize(path);
                application->CaptionPrefixSet(QString::fromStdString(engine.HardwareDescriptionGet()));
                // Recorded after Initialize has returned, so CurrentConfig names a document that
                // was loaded, while ConfigurationPath may name one that failed.
                profile.TextSet(Profile::Settings, Profile::CurrentConfig, QString::fromStdString(path));
                for (const auto& device : engine.ConnectionEnumerate())
                    statusLog.Attach(device);
                if (!application->TcpServerNoteGet().empty()) statusLog.Log(application->TcpServerNoteGet());
                // What the last end nobody chose could not do, once.
                EndNotesTell(statusLog);
                std::error_code error;
                const std::filesystem::path file(path);
                // The working directory follows the document only if the path is a regular file.
                // Errors go into the code and are not looked at, so they do not fail a load that
                // has succeeded.
                if (std::filesystem::is_regular_file(file, error)) {
                    std::filesystem::current_path(std::filesystem::absolute(file, error).parent_path(), error);
                }
                if (CMainFrame* frame = application->MainFrameGet())
                    frame->ConfigurationPaneSet(QString::fromStdString(path));
                return;
            } catch (const std::invalid_argument& e) {
                // Only an unopenable file is missing; any other parameter the
                // engine refuses is an error in a file that is there.
                if (std::string(e.what()) == "file")
                    missing = true;
                else
                    reason = "error in file: " + path;
            } catch (const xstl::version_conflict<float>& e) {
                reason = "file " + path + " has wrong version, expected: " + NumberText(e.expected()) +
                         ", found: " + NumberText(e.found()) + ".";
            } catch (const xstl::bad_checksum& e) {
                reason = std::string("bad checksum: ") + e.what();
            } catch (const xstl::io_error&) {
                reason = "error in file: " + path;
            }
        }
        if (missing) {
            // Yes leads to another try however the options dialog is closed; with the path
            // unchanged and still unopenable, the same question comes back. Any other answer ends
            // in the failure below.
            if (Ui::MessageBox(QString::fromStdString(UnopenedSay(path, application->AdministratorGet())) +
                                   QStringLiteral("\n\nCould not load the configuration. Edit and try again?"),
                               Ui::Buttons::YesNo) == Ui::Button::Yes) {
                COptionsDialog options;
                Ui::DialogRun(options);
                continue;
            }
            reason = "missing file: " +
                     (path.empty() ? std::string("no configuration document is chosen") : Whole(path).string());
        }
        break;
    }
    // No configuration is in force after a failure, so the pane must not go on naming an earlier
    // one.
    if (CMainFrame* frame = application->MainFrameGet()) frame->ConfigurationPaneSet(QString());
    Ui::MessageBox(QStringLiteral("Error initializing Device: ") + QString::fromStdString(reason), Ui::Buttons::Ok,
                   Ui::Icon::Stop);
    throw device_access_error(reason);
}

} // namespace Orvik::Quorvane
