// AVendorConverter: what the USB and network converters share beyond the
// analog input frame: the hardware settings file last reported (they read
// none themselves), simulation mode with its seedable random source, the wait
// of a simulated pass before the device lock, and the implementation slots
// they leave unused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <set>
#include <string>
#include <vector>

#include "HAL/Implementation/AnalogInput.h"
#include "HAL/Implementation/Random.h"
#include "HAL/LibraryLoader.h"

namespace Orvik::HAL::Implementation {

class AScanSettingsDialog;

class AVendorConverter : public AAnalogInput {
public:
    /// Reports the file to the main window (sent, on the caller's thread),
    /// keeps its path and raises the reconfigure request; the file itself is
    /// not read.
    void LoadSettings(const std::string& path) override;
    const std::string& GetSettingsFile() override;
    /// The base behaviour, under the device lock.
    bool ChangeProperty(const std::string& type, unsigned short index) override;

    /// Seconds between passes, as the converter's settings give them.
    double GetScanInterval() override;

    /// The device runs without the converter.
    bool SimulationGet() const;
    /// Seeds the random source of the simulation (tests).
    void RandomSeed(std::uint32_t seed);

    /// A rate or gain that may divide: positive and finite.
    static bool DivisorUsable(double value);

protected:
    /// A failure of the vendor library inside a pass or a reconfiguration;
    /// its text goes to the debug output.
    struct Failure {
        std::string text;
    };

    AVendorConverter(std::set<Orvik::Unit::Type> units, bool simulation);

    /// Seconds between passes (device lock held).
    virtual double _IntervalLocked() const = 0;
    /// Milliseconds the next simulated pass takes (device lock held); 0 when
    /// the converter is used.
    virtual double _SimulatedWaitGet() const = 0;
    /// Loads the vendor library (again) and resolves `names` in order into
    /// `entries`, running `resolved(i)` as soon as entry i is found. Throws
    /// Failure with `loadFailure` when the library does not load and with
    /// `corruptLibrary` at the first entry missing (the library is freed).
    void _LibraryLoad(const char* windowsName, std::span<const char* const> names, std::span<void*> entries,
                      const char* loadFailure, const char* corruptLibrary,
                      const std::function<void(std::size_t)>& resolved = {});
    bool _Library() const { return _Loader.IsLoaded(); }
    const CLibraryLoader& _LibraryGet() const { return _Loader; }
    /// Asks the sign-on question (Abort, Retry, Ignore; Retry the default) and
    /// acts on the answer: Ignore goes on in simulation, Abort asks the program
    /// to close (and simulates), a stop ends the question. True for Retry,
    /// with `retrying` on "status". The device lock is let go meanwhile.
    bool _SignOnRetry(const std::string& question, const std::string& retrying);
    /// Lets go of the library (destructors, once the thread is stopped).
    void _LibraryFree() { _Loader.Free(); }
    /// A simulated pass waits before the device lock, woken by a stop, so the
    /// device stays usable; then the pass under the lock.
    void _Acquire(const Channels& channels) override;
    void _SerialAcquire(char character) override;
    void _PolledAcquire(const Channels& channels) override;
    /// Writes nothing: the configuration keeps the image it was loaded with.
    void _SettingsExport(std::vector<char>& parameters) override;

    // Guarded by _Lock.
    std::string _SettingsPath;
    bool _Simulation;
    CRandom _Random;

private:
    CLibraryLoader _Loader;

    friend class AScanSettingsDialog;
};

} // namespace Orvik::HAL::Implementation
