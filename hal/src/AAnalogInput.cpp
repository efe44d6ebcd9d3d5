/*
 * Holds the latest reading of each configured analog channel and hands it out by channel id in the
 * unit asked for. Configure sets up the readings and settings and then lets AInput start the
 * acquisition thread. That thread calls _Acquire, which takes either the polled or the scanned
 * path, and _ValueStore puts a value and its time into _Readings. GetValue goes the other way,
 * from id to channel and subchannel to reading. Both sides meet in _Readings under _Lock, which a
 * thread may take again while it holds it.
 */
#include "HAL/Implementation/AnalogInput.h"

#include <locale>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "HAL/Config.h"
#include "HAL/HostServices.h"
#include "HAL/Implementation/Text.h"
#include "HAL/LibraryLoader.h"
#include "HAL/StandInUse.h"
#include "Plintho/Debug.h"
#include "Plintho/Sync/Lock.h"
#include "xstl/exceptions.h"

namespace Orvik::HAL::Implementation {

AAnalogInput::AAnalogInput(IID::Type type, std::set<Orvik::Unit::Type> units)
    : AInput(std::move(units)), _SubchannelsScanned(IID::SubchannelsScanned(type))
{
}

AAnalogInput::~AAnalogInput()
{
    // _SignedOn recorded this device under its own pointer, so the entry is emptied before the
    // pointer stops being valid.
    StandInUseSet(this, {});
}

void AAnalogInput::_SignedOn(const CLibraryLoader& library)
{
    const std::string standIn = library.StandInGet() ? library.PathGet() : std::string();
    // A log asks which of its inputs come from a stand-in: the device says which it delivers.
    StandInUseSet(this, {standIn, IdProperty::get(), AliasProperty::get(), EnumerateChannels(false)});
    Host::Post(Host::SimulationStateMessage{false, standIn});
}

void AAnalogInput::_LibraryFailed(const std::string& failure, const CLibraryLoader& library)
{
    // The second line names the library's path if it did load and a later step failed, otherwise
    // the loader's own error.
    const std::string text = failure + "\n" + (library.IsLoaded() ? library.PathGet() : library.ErrorGet());
    Plintho::Debug::Output(text + "\n");
    Host::MessageShow({text, "", Host::Buttons::Ok, Host::Icon::Stop, Host::Answer::Ok});
    StatusUpdate(text + "\r\n");
    // With a fault set before the thread starts, AInput::_AcquireThread makes no passes and just
    // waits for the stop.
    _FaultSet(text);
}

bool AAnalogInput::_LibraryOpen(CLibraryLoader& library, std::string_view windowsName)
{
    const bool loaded = library.Load(windowsName);
    // The notes go out even when the load succeeded, so the status shows which candidates were
    // passed over on the way.
    for (const std::string& note : library.PassedOverGet())
        StatusUpdate(note + "\r\n");
    return loaded;
}

void AAnalogInput::Configure(const Config::CManager& block)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    // Refuse before anything changes: a running device keeps its readings
    // and settings.
    if (_ThreadRunning()) throw xstl::bad_object();
    _FaultClear();
    ChannelValues values;
    ChannelValues secondValues;
    for (const auto& [key, descriptor] : block.analogInputs) {
        const ChannelKey position{descriptor.channel, descriptor.subchannel};
        _Readings[position] = Reading();
        values[position] = descriptor.value;
        std::ostringstream line;
        // Keeps the decimal point the same whatever the global locale is.
        line.imbue(std::locale::classic());
        line << descriptor.channel << ", " << descriptor.subchannel << " at " << descriptor.value << "\n";
        Plintho::Debug::Output(line.str());
        if (block.extended) secondValues[position] = descriptor.secondValue;
    }
    _SettingsApply(block.parameters, values, secondValues);
    // Set before the thread exists, so that its wait finds the signal and calls _ConfigRecalculate
    // before the first _Acquire.
    _ReconfigureRequest();
    // Comes last because it starts the thread, which must find readings and settings in place.
    AInput::Configure(block);
}

void AAnalogInput::ExportSettings(Config::CManager& block)
{
    _SettingsExport(block.parameters);
}

bool AAnalogInput::GetState(unsigned short)
{
    throw std::invalid_argument("ID");
}

void AAnalogInput::GetValue(unsigned short id, Orvik::Unit::Type units, double& value,
                            Plintho::System::Time::CTime& time)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    auto entry = _Ids.find(id);
    if (entry == _Ids.end()) throw std::invalid_argument("ID");
    auto reading = _Readings.find({entry->second.channel, entry->second.subchannel});
    // AInput also enters digital inputs in _Ids, but Configure makes readings for analog ones
    // only, so a known id can still lack a reading.
    if (reading == _Readings.end()) throw xstl::bad_object();
    try {
        value = _UnitConvert(units, reading->second.value);
    } catch (const std::invalid_argument&) {
        throw xstl::bad_object();
    }
    time = reading->second.time;
}

void AAnalogInput::_Acquire(const Channels& channels)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    try {
        if (_Polled)
            _PolledAcquire(channels);
        else
            _ScannedAcquire();
    } catch (const std::invalid_argument&) {
        // An exception leaving this method ends the acquisition thread, and its text becomes the
        // reason given to the user.
        throw xstl::bad_object();
    }
}

void AAnalogInput::_ValueStore(const ChannelKey& key, double value, const Plintho::System::Time::CTime& time)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    auto found = _Readings.find(key);
    // Values for unconfigured channels are dropped here rather than added to the table.
    if (found == _Readings.end() || !_SubchannelScanned(key.subchannel)) return;
    found->second.value = value;
    found->second.time = time;
}

bool AAnalogInput::_SubchannelScanned(std::uint16_t subchannel) const
{
    // Zero means no limit. With a limit of 2, subchannels 0 and 1 pass and 2 does not.
    return _SubchannelsScanned == 0 || subchannel < _SubchannelsScanned;
}

bool AAnalogInput::_SubchannelScannable(const ChannelKey& key) const
{
    if (_SubchannelScanned(key.subchannel)) return true;
    DebugText("Channel ", key.channel, ", subchannel ", key.subchannel, " cannot be scanned.\n");
    return false;
}

} // namespace Orvik::HAL::Implementation
