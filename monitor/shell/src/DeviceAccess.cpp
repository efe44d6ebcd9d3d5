/*
 * Shares one engine and one status log among CDeviceAccess objects by counting their holders. The
 * constructor takes a share of both and loads the configuration unless the engine already had a
 * holder; the destructor gives the shares back, and the last release destroys the object. While
 * loaded, the devices report into the status log, which buffers the text until Take collects it.
 * Attaching and detaching must therefore happen while both engine and log exist.
 */
#include "Shell/DeviceAccess.h"

#include <cstdlib>
#include <filesystem>
#include <locale>
#include <sstream>

#include <QString>

#include "HAL/Device.h"
#include "Profile/Profile.h"
#include "Shell/Application.h"
#include "Shell/Engine.h"
#include "Shell/OptionsDialog.h"
#include "Ui/UiServices.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane {

namespace {

// Process-wide state; touched on the user-interface thread only.
std::unique_ptr<IEngine> engine;
int engineCount = 0;
std::unique_ptr<CDeviceStatusDialog> statusLog;
int statusLogCount = 0;

// Gives the identifier in hexadecimal without a prefix, so 255 becomes ff. The classic locale
// keeps digit grouping out of it.
std::string IdText(const xstl::handle<HAL::Device::IDevice>& device)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::hex << device->HAL::Device::IDevice::IdProperty::get();
    return text.str();
}

template <class T> std::string NumberText(T value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

// Whatever leaves the constructor gives back what step 1 took.
struct Held {
    bool armed = true;
    // Needed because C++ does not run ~CDeviceAccess for an object whose constructor throws; the
    // counts would stay one too high and the engine would never be destroyed.
    ~Held()
    {
        if (!armed) return;
        CDeviceAccess::StatusLogRelease();
        CDeviceAccess::HybridRelease();
    }
};

} // namespace

// ---- Status log -----------------------------------------------------------

CDeviceStatusDialog::CDeviceStatusDialog()
    : xstl::mem_cmd1_ref_t<void, const std::string&, CDeviceStatusDialog>(*this, &CDeviceStatusDialog::Log)
{
}

// Turns line feeds into carriage return and line feed, so "a\nb" gains one character. The
// conversion uses local data and is done before the lock is taken.
void CDeviceStatusDialog::Log(const std::string& text)
{
    std::string converted;
    converted.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    std::lock_guard lock(_mutex);
    _buffer += converted;
    // Drops the oldest text: with the buffer 10 bytes over the limit, the first 10 go and the
    // newest BufferLimit bytes stay.
    if (_buffer.size() > BufferLimit) _buffer.erase(0, _buffer.size() - BufferLimit);
}

void CDeviceStatusDialog::Attach(const xstl::handle<HAL::Device::IDevice>& device)
{
    // Detach must name the same command base of this object, so both use the same cast.
    device->attach(HAL::Device::Aspect::Status, static_cast<xstl::unary_cmd<void, const std::string&>*>(this));
    Log("\nDevice Engine enabled for device 0x" + IdText(device) + "\n");
}

void CDeviceStatusDialog::Detach(const xstl::handle<HAL::Device::IDevice>& device)
{
    device->detach(HAL::Device::Aspect::Status, static_cast<xstl::unary_cmd<void, const std::string&>*>(this));
    Log("\nDevice Engine disabled for device 0x" + IdText(device) + "\n");
}

std::string CDeviceStatusDialog::Take()
{
    std::lock_guard lock(_mutex);
    // Reading and emptying happen under one lock, so text logged at the same moment lands either
    // in this result or in the next.
    return std::exchange(_buffer, std::string());
}

// ---- Access ---------------------------------------------------------------

CDeviceAccess::CDeviceAccess()
{
    HybridAcquire();
    StatusLogAcquire();
    Held held;
    // This object is already counted: 1 means it is the first holder and has to load, 2 or more
    // that the engine was held before, and the load is skipped.
    if (engineCount >= 2) {
        held.armed = false;
        return;
    }
    _Load();
    held.armed = false;
}

CDeviceAccess::~CDeviceAccess()
{
    // The last holder takes the log off the devices while both still exist, since the releases
    // below may destroy them.
    if (engineCount == 1 && engine && statusLog) {
        try {
            for (const auto& device : engine->ConnectionEnumerate())
                statusLog->Detach(device);
        } catch (const std::exception&) {
            // A device that refuses the detach keeps nothing of ours alive
            // beyond the engine, which goes below.
        }
    }
    StatusLogRelease();
    HybridRelease();
}

// Tries the configured path until it loads or the user gives up. A missing file leads to a
// question and, on Yes, to the options dialog and another try; other handled errors end the loop
// with a reason. Failure is shown to the user and then thrown as device_access_error.
void CDeviceAccess::_Load()
{
    CApplication* application = CApplication::Instance();
    if (application == nullptr) {
        Ui::MessageBox(QStringLiteral("Error: Application must be initialized before initializing device."));
        std::exit(EXIT_FAILURE);
    }
    std::string reason;
    for (;;) {
        // Read afresh on each pass, so that a path changed in the options dialog is used by the
        // next try.
        Profile::CProfile profile;
        const std::string path = profile.TextGet(Profile::Settings, Profile::ConfigurationPath).toStdString();
        bool missing = path.empty();
        if (!missing) {
            try {
                engine->HardwareDescriptionSet(std::string());
                engine->Initialize(path);
                application->CaptionPrefixSet(QString::fromStdString(engine->HardwareDescriptionGet()));
                profile.TextSet(Profile::Settings, Profile::CurrentConfig, QString::fromStdString(path));
                for (const auto& device : engine->ConnectionEnumerate())
                    statusLog->Attach(device);
                std::error_code error;
                const std::filesystem::path file(path);
                if (std::filesystem::is_regular_file(file, error)) {
                    // Makes the document's folder the working directory: /data/site/a.qvc gives
                    // /data/site. The error_code forms do not report failure by exception, so a
                    // failed change of folder does not undo the load.
                    std::filesystem::current_path(std::filesystem::absolute(file, error).parent_path(), error);
                }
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
            if (Ui::MessageBox(QStringLiteral("Could not load the configuration. Edit and try again?"),
                               Ui::Buttons::YesNo) == Ui::Button::Yes) {
                COptionsDialog options;
                Ui::DialogRun(options);
                continue;
            }
            reason = "missing file: " + path;
        }
        break;
    }
    Ui::MessageBox(QStringLiteral("Error initializing Device: ") + QString::fromStdString(reason));
    throw device_access_error(reason);
}

Device::CHybrid* CDeviceAccess::HybridDevice()
{
    return engine ? engine->HybridGet() : nullptr;
}

IEngine* CDeviceAccess::EngineGet()
{
    return engine.get();
}

void CDeviceAccess::HybridAcquire()
{
    // Created before the count goes up, so if creation throws, the count is unchanged.
    if (!engine) engine = EngineCreate();
    ++engineCount;
}

int CDeviceAccess::HybridRelease()
{
    if (--engineCount == 0) engine.reset();
    return engineCount;
}

int CDeviceAccess::UseCount()
{
    return engineCount;
}

void CDeviceAccess::StatusLogAcquire()
{
    if (!statusLog) statusLog = std::make_unique<CDeviceStatusDialog>();
    ++statusLogCount;
}

void CDeviceAccess::StatusLogRelease()
{
    // The test sees the count before the decrement: going from 1 to 0 destroys the log, going from
    // 2 to 1 keeps it.
    if (statusLogCount-- == 1) statusLog.reset();
}

CDeviceStatusDialog* CDeviceAccess::StatusLog()
{
    return statusLog.get();
}

} // namespace Orvik::Quorvane
