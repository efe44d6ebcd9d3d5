// ADigitalOutput<N>: N digital outputs that are switched on, off, or flashed
// with a duty fraction. An update thread recomputes the N bits every 10 ms
// (one tick) and hands them to _OutputsWrite.
//
// Per output: period 0 is steady (on when level is set); otherwise the output
// shows the opposite of level for one step in `period`, a step lasting
// `divider` ticks.
#pragma once

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "HAL/Implementation/Output.h"
#include "Plintho/Debug.h"
#include "Plintho/Sync/ASync.h"
#include "Plintho/Sync/Lock.h"
#include "Plintho/Sync/Signal.h"
#include "Plintho/Thread/Thread.h"
#include "xstl/command.h"

namespace Orvik::HAL::Implementation {

template <std::size_t N> class ADigitalOutput : public AOutput {
public:
    using Bits = std::bitset<N>;

    /// One output's record.
    struct Output {
        std::uint32_t period = 0;  ///< steps per cycle; 0 = steady
        std::uint32_t divider = 1; ///< ticks per step
        bool level = false;        ///< the state for most of the cycle
    };

    ~ADigitalOutput() override { ADigitalOutput::_Stop(); }

    /// Starts the update thread, then AOutput::Configure.
    void Configure(const Config::CManager& block) override
    {
        if (!_UpdateRunning()) {
            _UpdateStop.Reset();
            _UpdateThread = std::make_unique<Plintho::Thread::CThread>(
                new xstl::mem_cmd_ref_t<void, ADigitalOutput>(*this, &ADigitalOutput::_UpdateLoop), true,
                Plintho::Thread::Priority::BelowNormal);
            _UpdateThread->Activate();
        }
        AOutput::Configure(block);
    }

    /// Duty fraction `value` (0 off, 1 on, between: flashing), clamped to 0..1
    /// (NaN: 0). invalid_argument "Unit" for units other than Boolean and
    /// Percent, "ID" for an id the configuration does not list or whose
    /// channel is no output.
    void SetValue(unsigned short id, Orvik::Unit::Type units, double value) override
    {
        if (!_UnitCheck(units)) throw std::invalid_argument("Unit");
        Plintho::Sync::CLock lock(_Lock, -1);
        Output& output = _OutputGet(id);
        double x = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
        if (x > 0.5) {
            x = 1.0 - x;
            output.level = true;
        } else {
            output.level = false;
        }
        std::uint32_t period = static_cast<std::uint32_t>(x * FullScale);
        if (period != 0) period = FullScale / period;
        output.period = period;
    }

    void SetState(unsigned short id, bool on) override { SetValue(id, Orvik::Unit::Percent, on ? 1.0 : 0.0); }

    /// Steps per second: divider := 100 / rate, cut to its low 16 bits.
    /// invalid_argument "ID" as SetValue; "Rate" for a rate that is not a
    /// number, infinite, 0 or below, above 100, or that leaves a divider of 0.
    void SetRate(unsigned short id, float rate) override
    {
        Plintho::Sync::CLock lock(_Lock, -1);
        Output& output = _OutputGet(id);
        if (!std::isfinite(rate) || rate <= 0.0f || rate > 100.0f) throw std::invalid_argument("Rate");
        const double quotient = std::trunc(100.0 / static_cast<double>(rate));
        const auto divider = static_cast<std::uint32_t>(std::fmod(quotient, 65536.0));
        if (divider == 0) throw std::invalid_argument("Rate");
        output.divider = divider;
    }

protected:
    ADigitalOutput() : AOutput({Orvik::Unit::Boolean, Orvik::Unit::Percent}) {}

    /// Ends the update thread (it writes all outputs off as its last act).
    void _Stop() override
    {
        if (_UpdateThread) {
            _UpdateStop.Set();
            _UpdateThread->WaitForCompletion();
            _UpdateThread.reset();
        }
    }

    virtual bool _UnitCheck(Orvik::Unit::Type unit)
    {
        return unit == Orvik::Unit::Boolean || unit == Orvik::Unit::Percent;
    }
    /// Writes the N bits to the hardware; on the update thread, without the lock.
    virtual void _OutputsWrite(const Bits& bits) = 0;

    /// The update thread's body.
    virtual void _UpdateLoop()
    {
        std::uint32_t tick = FullScale;
        while (!_UpdateStop.Poll(TickMilliseconds)) {
            Bits bits;
            {
                Plintho::Sync::CLock lock(_Lock, -1);
                for (std::size_t i = 0; i < N; ++i)
                    bits[i] = _BitGet(_Outputs[i], tick);
            }
            _Write(bits);
            if (tick == 0) tick = FullScale;
            --tick;
        }
        _Write(Bits());
    }

    /// The bit of one output at a tick.
    static bool _BitGet(const Output& output, std::uint32_t tick)
    {
        if (output.period == 0) return output.level;
        return (tick / output.divider) % output.period == 0 ? !output.level : output.level;
    }

    /// Guarded by _Lock.
    Output _Outputs[N];

private:
    static constexpr std::uint32_t FullScale = 4294967295u;
    static constexpr std::int32_t TickMilliseconds = 10;

    // The output of an id; "ID" when the configuration does not list it or
    // its channel lies outside 0..N-1. Called under _Lock.
    Output& _OutputGet(unsigned short id)
    {
        auto found = _Ids.find(id);
        if (found == _Ids.end() || found->second.channel >= N) throw std::invalid_argument("ID");
        return _Outputs[found->second.channel];
    }

    // A failed write (or a "status" observer that throws) must not end the
    // update thread: the outputs go on being driven.
    void _Write(const Bits& bits)
    {
        try {
            _OutputsWrite(bits);
        } catch (const std::exception& e) {
            Plintho::Debug::Output(std::string("Exception in ADigitalOutput::_UpdateLoop ():\n\t") + e.what() + "\n");
        } catch (...) {
            Plintho::Debug::Output("Unknown Exception in ADigitalOutput::_UpdateLoop ()\n");
        }
    }

    bool _UpdateRunning() const { return _UpdateThread && _UpdateThread->ActivityGet(); }

    // Started by Configure, stopped by _Stop (the destructor's too).
    std::unique_ptr<Plintho::Thread::CThread> _UpdateThread;
    Plintho::Sync::CSignal _UpdateStop;
};

} // namespace Orvik::HAL::Implementation
