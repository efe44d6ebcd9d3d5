// AVendorConverter: what the USB and network converters share beyond the
// analog input frame: the hardware settings file last reported (they read
// none themselves), simulation mode with its seedable random source, the wait
// of a simulated pass before the device lock, the field-by-field fallback of
// a stored settings block, the export of the live block, and the
// implementation slots they leave unused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <set>
#include <string>
#include <vector>

#include "HAL/ByteBlock.h"
#include "HAL/Implementation/AnalogInput.h"
#include "HAL/Implementation/Random.h"
#include "HAL/Implementation/Text.h"
#include "HAL/LibraryLoader.h"

namespace Orvik::HAL::Implementation {

class AScanSettingsDialog;

class CSettingsRepair;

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

    AVendorConverter(IID::Type type, std::set<Orvik::Unit::Type> units, bool simulation);

    /// Seconds between passes (device lock held).
    virtual double _IntervalLocked() const = 0;
    /// Milliseconds the next simulated pass takes (device lock held); 0 when
    /// the converter is used.
    virtual double _SimulatedWaitGet() const = 0;
    /// Loads the vendor library (again) and resolves `names` in order into
    /// `entries`, running `resolved(i)` as soon as entry i is found. Throws
    /// Failure with `loadFailure` when the library does not load and with
    /// `corruptLibrary` at the first entry missing (the library is freed);
    /// the loader holds the file and why (_LibraryFailed says them).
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
    /// What a stored settings block had replaced goes to the debug output
    /// now and on "status" at the next reconfiguration (device lock held).
    void _RepairNote(const CSettingsRepair& repair);
    /// The note of the last settings block, once, on "status" (device lock
    /// held, on the acquisition thread, where the sign-on lines go too).
    void _RepairSay();
    /// The live settings block as it is stored (device lock held).
    virtual std::vector<char> _SettingsImageLocked() const = 0;
    /// A simulated pass waits before the device lock, woken by a stop, so the
    /// device stays usable; then the pass under the lock.
    void _Acquire(const Channels& channels) override;
    void _SerialAcquire(char character) override;
    void _PolledAcquire(const Channels& channels) override;
    /// The live settings block, as the dialog's Apply and the library left
    /// it: a stored configuration starts the next time with them.
    void _SettingsExport(std::vector<char>& parameters) override;

    // Guarded by _Lock.
    std::string _SettingsPath;
    bool _Simulation;
    CRandom _Random;

private:
    CLibraryLoader _Loader;
    // Guarded by _Lock.
    std::string _RepairText;

    friend class AScanSettingsDialog;
};

/// Falls back field by field in a stored settings block: a field no
/// converter can run takes its working value, and a line for the status
/// names it. The other fields stay as stored.
class CSettingsRepair {
public:
    /// A rate that cannot divide (0, negative, not finite) becomes 0: no rate
    /// is asked of the converter and a pass takes a second.
    template <class Block, std::size_t O> void Rate(Block& block, Field<double, O> field)
    {
        const double rate = block.Get(field);
        if (AVendorConverter::DivisorUsable(rate)) return;
        block.Set(field, 0.0);
        _Said("rate", Text(rate, " Hz"), "none (one pass a second)");
    }
    /// A gain that cannot divide becomes 1.
    template <class Block, std::size_t O> void Gain(Block& block, Field<double, O> field, const char* name)
    {
        const double gain = block.Get(field);
        if (AVendorConverter::DivisorUsable(gain)) return;
        block.Set(field, 1.0);
        _Said(name, Text(gain), "1");
    }
    /// The rate and the A/D and channel 0 and 1 gains, which both converters'
    /// blocks hold.
    template <class Block, std::size_t R, std::size_t G, std::size_t G0, std::size_t G1>
    void Divisors(Block& block, Field<double, R> rate, Field<double, G> gain, Field<double, G0> channel0Gain,
                  Field<double, G1> channel1Gain)
    {
        Rate(block, rate);
        Gain(block, gain, "A/D gain");
        Gain(block, channel0Gain, "channel 0 gain");
        Gain(block, channel1Gain, "channel 1 gain");
    }
    /// An averaging below 1, above AveragingMaximum or `refused` becomes 1.
    template <class Block, class T, std::size_t O> void Averaging(Block& block, Field<T, O> field, bool refused = false)
    {
        const T averaging = block.Get(field);
        if (averaging >= 1 && static_cast<std::uint64_t>(averaging) <= AveragingMaximum && !refused) return;
        block.Set(field, T{1});
        _Said("averaging", Text(averaging), "1");
    }
    /// One line per field replaced; empty when none was.
    const std::string& TextGet() const { return _text; }

    /// A larger averaging is not a setting but a damaged block.
    static constexpr std::uint32_t AveragingMaximum = 65536;

private:
    void _Said(const char* field, const std::string& was, const char* now);

    std::string _text;
};

} // namespace Orvik::HAL::Implementation
