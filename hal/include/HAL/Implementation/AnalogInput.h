// AAnalogInput: the reading table of an analog converter (one reading per
// channel and subchannel), per-position parameters from the configuration
// block, and GetValue. Converter classes fill in the implementation chain.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "HAL/Implementation/Input.h"
#include "HAL/Specifications.h"

namespace Orvik::HAL {
class CLibraryLoader;
}

namespace Orvik::HAL::Implementation {

class CSerialPort;

class AAnalogInput : public AInput {
public:
    /// Under the device lock: refuses with bad_object while the thread runs
    /// (before anything changes); resets the readings of the analog inputs to
    /// 0.0 at the zero time, applies the settings (_SettingsApply, which may
    /// fault the device), raises the reconfigure request, then
    /// AInput::Configure.
    void Configure(const Config::CManager& block) override;
    /// _SettingsExport into the block's parameters; nothing else changes.
    void ExportSettings(Config::CManager& block) override;
    /// An analog device has no digital state: invalid_argument "ID".
    bool GetState(unsigned short id) override;
    /// invalid_argument "ID" for an unknown id; bad_object for a position
    /// without reading or units the device does not deliver.
    void GetValue(unsigned short id, Orvik::Unit::Type units, double& value,
                  Plintho::System::Time::CTime& time) override;

protected:
    /// A serial port hands its owner every received byte (_SerialAcquire).
    friend class CSerialPort;

    /// `type` is the device type code (HAL/Specifications.h): it says which
    /// sub-channels the device scans.
    AAnalogInput(IID::Type type, std::set<Orvik::Unit::Type> units);
    ~AAnalogInput() override;

    /// Under the device lock: _PolledAcquire when polled, else _ScannedAcquire.
    void _Acquire(const Channels& channels) override;

    /// One received character (serial instruments).
    virtual void _SerialAcquire(char character) = 0;
    /// Installs the parameter image and the per-position parameters.
    virtual void _SettingsApply(const std::vector<char>& parameters, const ChannelValues& values,
                                const ChannelValues& secondValues) = 0;
    virtual void _SettingsApply(const std::vector<char>& parameters, const ChannelValues& values) = 0;
    /// Writes the current parameter image: replaces `parameters` (a block that
    /// already holds an image must not end up with two); a device without an
    /// image leaves it untouched.
    virtual void _SettingsExport(std::vector<char>& parameters) = 0;
    /// A reading from the working units into `units`; invalid_argument for a
    /// unit the device does not deliver.
    virtual double _UnitConvert(Orvik::Unit::Type units, double value) = 0;
    virtual void _ScannedAcquire() = 0;
    virtual void _PolledAcquire(const Channels& channels) = 0;

    /// Under the device lock: replaces the reading of a configured position;
    /// other keys are ignored, and so is a position on a sub-channel the
    /// device cannot scan: it never has a reading.
    void _ValueStore(const ChannelKey& key, double value, const Plintho::System::Time::CTime& time);
    /// Whether the device scans the sub-channel (IID::SubchannelsScanned of
    /// its type).
    bool _SubchannelScanned(std::uint16_t subchannel) const;
    /// _SubchannelScanned for a position about to be scanned; one the device
    /// cannot scan is said on the debug output (the engine names its input on
    /// the device-status log).
    bool _SubchannelScannable(const ChannelKey& key) const;

    /// A sign-on succeeded on `library`: posts 0x464 for the hardware, or for
    /// a stand-in when the library carries the stand-in mark (the program
    /// then says so on the device-status log, once for the library however
    /// often devices sign on to it), and records which.
    void _SignedOn(const CLibraryLoader& library);
    /// From _SettingsApply: the vendor library failed (`failure`, the
    /// converter's words). With the file and why on a line of their own (the
    /// loader's reason when it did not load or lacked an entry, else the
    /// library's path) it goes to the debug output, into a box and to the
    /// device-status log, and the device is faulted: configured with its
    /// settings, it runs nothing and delivers no reading.
    void _LibraryFailed(const std::string& failure, const CLibraryLoader& library);
    /// Loads the vendor library into `library` (CLibraryLoader::Load) and
    /// says on "status" each file the search passed over.
    bool _LibraryOpen(CLibraryLoader& library, std::string_view windowsName);

    /// The latest reading of every analog position; guarded by _Lock.
    std::map<ChannelKey, Reading> _Readings;
    /// _PolledAcquire instead of _ScannedAcquire.
    bool _Polled = false;

private:
    /// How many sub-channels, from 0, the device scans; 0 for no limit.
    const std::uint16_t _SubchannelsScanned;
};

} // namespace Orvik::HAL::Implementation
