/*
 * Holds what converters driven by a vendor library share: opening the library, asking the user
 * after a failed sign-on, falling back to simulation and pacing simulated passes. Settings are
 * read and written under the device lock. A new settings file takes effect through a
 * reconfiguration request, not at once.
 */
#include "HAL/Implementation/VendorConverter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "HAL/HostServices.h"
#include "Plintho/Debug.h"
#include "Plintho/Sync/Lock.h"

namespace Orvik::HAL::Implementation {

AVendorConverter::AVendorConverter(IID::Type type, std::set<Orvik::Unit::Type> units, bool simulation)
    : AAnalogInput(type, std::move(units)), _Simulation(simulation)
{
}

bool AVendorConverter::DivisorUsable(double value)
{
    // The finite test turns away infinity, which would pass the comparison with zero.
    return std::isfinite(value) && value > 0.0;
}

double AVendorConverter::GetScanInterval()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return _IntervalLocked();
}

void AVendorConverter::_LibraryLoad(const char* windowsName, std::span<const char* const> names,
                                    std::span<void*> entries, const char* loadFailure, const char* corruptLibrary,
                                    const std::function<void(std::size_t)>& resolved)
{
    // Cleared before the open, so a failed load leaves no pointers from an earlier one.
    std::fill(entries.begin(), entries.end(), nullptr);
    if (!_LibraryOpen(_Loader, windowsName)) throw Failure{loadFailure};
    if (!_Loader.EntriesResolve(names, entries, resolved)) throw Failure{corruptLibrary};
}

bool AVendorConverter::_SignOnRetry(const std::string& question, const std::string& retrying)
{
    // True means try again. Ignore and Abort both switch to simulation, but only Ignore announces
    // it to the host, while Abort asks the host to close. None leaves the simulation flag as it
    // was.
    switch (_QuestionAsk({question, "", Host::Buttons::AbortRetryIgnore, Host::Icon::Warning, Host::Answer::Retry})) {
    case Host::Answer::Ignore:
        StatusUpdate("Continuing in simulation mode.\r\n");
        _Simulation = true;
        Host::Post(Host::SimulationStateMessage{true, {}});
        return false;
    case Host::Answer::Abort:
        Host::Post(Host::CloseRequestMessage{});
        _Simulation = true;
        return false;
    case Host::Answer::None:
        // The device is being stopped.
        return false;
    default:
        StatusUpdate(retrying);
        return true;
    }
}

void AVendorConverter::LoadSettings(const std::string& path)
{
    Host::Send(Host::SettingsFileMessage{path});
    {
        Plintho::Sync::CLock lock(_Lock, -1);
        // Stored before the request below, so the reconfiguration it triggers finds the new path.
        _SettingsPath = path;
    }
    _ReconfigureRequest();
}

const std::string& AVendorConverter::GetSettingsFile()
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return _SettingsPath;
}

bool AVendorConverter::ChangeProperty(const std::string& type, unsigned short index)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return AAnalogInput::ChangeProperty(type, index);
}

bool AVendorConverter::SimulationGet() const
{
    Plintho::Sync::CLock lock(_Lock, -1);
    return _Simulation;
}

void AVendorConverter::RandomSeed(std::uint32_t seed)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    _Random.Seed(seed);
}

void AVendorConverter::_Acquire(const Channels& channels)
{
    if (_StopRequested()) return;
    double milliseconds = 0.0;
    {
        // Only the wait time is read under the lock. The wait itself runs without it, so other
        // threads can use the device meanwhile, and a stop during the wait skips the pass.
        Plintho::Sync::CLock lock(_Lock, -1);
        milliseconds = _SimulatedWaitGet();
    }
    if (milliseconds > 0.0 &&
        _StopWait(static_cast<std::int32_t>(std::min(milliseconds, static_cast<double>(INT32_MAX)))))
        return;
    AAnalogInput::_Acquire(channels);
}

void AVendorConverter::_SerialAcquire(char)
{
    Plintho::Debug::Output("ERROR: Unused function _SerialAcquire()\n");
}

void AVendorConverter::_PolledAcquire(const Channels&)
{
    Plintho::Debug::Output("ERROR: Unused function _PolledAcquire()\n");
}

void AVendorConverter::_SettingsExport(std::vector<char>& parameters)
{
    Plintho::Sync::CLock lock(_Lock, -1);
    parameters = _SettingsImageLocked();
}

void AVendorConverter::_RepairNote(const CSettingsRepair& repair)
{
    // Kept for _RepairSay, which puts it on the status line later; here it goes to the debug
    // output only.
    _RepairText = repair.TextGet();
    if (!_RepairText.empty()) Plintho::Debug::Output(_RepairText);
}

void AVendorConverter::_RepairSay()
{
    // Said once: a later reconfiguration runs on what was put in place.
    if (_RepairText.empty()) return;
    // exchange empties the member before the observers are called, so the text cannot be said
    // twice.
    StatusUpdate(std::exchange(_RepairText, std::string()));
}

void CSettingsRepair::_Said(const char* field, const std::string& was, const char* now)
{
    _text += Text("Unusable setting replaced: ", field, " ", was, " -> ", now, ".\r\n");
}

} // namespace Orvik::HAL::Implementation
