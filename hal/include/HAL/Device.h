// The hardware device interfaces of orvikhal. Every device is reached through
// IDevice, IInput, IOutput and IHybrid and created by the factories of those
// interfaces (IInput::Create and the others) by its type code.
//
// Where things are:
//   HAL/Input.h, HAL/Output.h, HAL/Hybrid.h   the other interfaces
//   HAL/Specifications.h                      type codes, channel counts
//   HAL/Property.h                            CProperty
//   HAL/HostServices.h                        messages, profile, questions, dialogs
//   HAL/Implementation/*.h                    device bases (ADevice, AInput,
//                                             AAnalogInput, ...) and devices
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "tessel/Behavior/unary_subject.h"
#include "tessel/Property/alias.h"
#include "tessel/Property/id.h"
#include "xstl/command.h"

namespace Orvik::HAL::Config {
class CManager;
}
namespace Orvik::HAL::Property {
class CProperty;
}

namespace Orvik::HAL::Device {

/// The aspects of a device, shared by orvikhal and orvikcore.
namespace Aspect {
inline constexpr char Update[] = "update"; ///< an acquisition pass ended; carries the device
inline constexpr char Status[] = "status"; ///< a status text line
inline constexpr char Id[] = "aspect.id";
inline constexpr char Alias[] = "aspect.alias";
} // namespace Aspect

class IDevice;
using DeviceSubject = tessel::Behavior::unary_subject<IDevice&, std::string>;
using StatusSubject = tessel::Behavior::unary_subject<const std::string&, std::string>;

/// What every device offers: identity (id 0 and an empty alias until it is
/// configured), "update" and "status" notifications, configuration, settings
/// and properties. Devices are neither copied nor assigned: they own threads.
class IDevice : public virtual DeviceSubject,
                public tessel::Property::id<IDevice, unsigned short>,
                public tessel::Property::alias<IDevice>,
                public StatusSubject {
public:
    using IdProperty = tessel::Property::id<IDevice, unsigned short>;
    using AliasProperty = tessel::Property::alias<IDevice>;

    IDevice(const IDevice&) = delete;
    IDevice& operator=(const IDevice&) = delete;
    virtual ~IDevice();

    /// Notifies "status" with the text; observers run before this returns.
    /// Said while nobody listens to "status" (a device configures and signs
    /// on before the program's log attaches), the line is kept, up to
    /// UnheardKept of them, and the first observer to attach hears them.
    virtual void StatusUpdate(const std::string& text);
    static constexpr std::size_t UnheardKept = 64;
    /// Takes id, alias, channels and parameters from a configuration block.
    virtual void Configure(const Config::CManager& block) = 0;
    /// Writes the device's current parameter image into the block.
    virtual void ExportSettings(Config::CManager& block) = 0;
    virtual Property::CProperty& GetProperty(const std::string& type) = 0;
    virtual std::vector<Property::CProperty> GetProperties() = 0;
    /// Shows the device model's settings dialog.
    virtual void EditSettings() = 0;
    /// Seconds between scans; -1.0 when not known.
    virtual double GetScanInterval();
    virtual void LoadSettings(const std::string& path);
    /// The hardware settings file last loaded.
    virtual const std::string& GetSettingsFile() = 0;
    /// Accepts or refuses the choice `index` of the property `type`.
    virtual bool ChangeProperty(const std::string& type, unsigned short index) = 0;

    void attach(std::string aspect, xstl::unary_cmd<void, const std::string&>* observer);
    void detach(std::string aspect, xstl::unary_cmd<void, const std::string&>* observer);
    void attach(std::string aspect, xstl::unary_cmd<void, IDevice&>* observer);
    void detach(std::string aspect, xstl::unary_cmd<void, IDevice&>* observer);

protected:
    IDevice();

    void notify(std::string aspect, const std::string& text) const;
    void notify(std::string aspect, IDevice& device) const;

private:
    // Guards _statusListeners, _unheard and _unheardDropped; taken before the
    // status subject's mutex, so a line is either heard or kept, never lost
    // between an attach and a notification. Recursive: an observer may say
    // more.
    std::recursive_mutex _statusMutex;
    int _statusListeners = 0;
    std::vector<std::string> _unheard;
    std::size_t _unheardDropped = 0;
};

} // namespace Orvik::HAL::Device
