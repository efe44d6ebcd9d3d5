// An observer that turns a notification into a signalled event for a worker
// thread: it keeps the latest argument and sets the signal, and the worker,
// woken by the signal, fetches the argument. Only the latest argument is
// kept: notifications that arrive before the worker fetches replace it.
#pragma once

#include <memory>
#include <mutex>
#include <type_traits>

#include "Plintho/Sync/Signal.h"
#include "xstl/command.h"
#include "xstl/exceptions.h"

namespace tessel::Sync {

/// T is the subject's payload; for a reference payload the referenced
/// object's address is kept, never a copy of the object.
template <class T> class signal_cmd1 : public xstl::unary_cmd<void, T> {
public:
    /// The signal stays the creator's; it must outlive the command.
    explicit signal_cmd1(const Plintho::Sync::CSignal& signal) : _signal(&signal) {}
    signal_cmd1(const Plintho::Sync::CSignal&&) = delete;
    // A copy would share the signal yet keep an argument of its own.
    signal_cmd1(const signal_cmd1&) = delete;
    signal_cmd1& operator=(const signal_cmd1&) = delete;

    /// Frees the argument; the signal is not touched.
    ~signal_cmd1() override
    {
        try {
            std::lock_guard<std::mutex> lock(_mutex);
            _argument.reset();
        } catch (...) {
        }
    }

    /// Keeps the argument in place of the previous one and sets the signal.
    /// Any failure is reported as bad_object.
    void operator()(T argument) override
    {
        try {
            auto cell = std::make_unique<Cell>(Store(argument));
            std::lock_guard<std::mutex> lock(_mutex);
            _argument = std::move(cell);
            _signal->Set();
        } catch (...) {
            throw xstl::bad_object();
        }
    }

    /// The argument of the latest notification. Before the first one the
    /// "argument" unavailability is reported, like every failure, as
    /// bad_object.
    T argument() const
    {
        try {
            std::lock_guard<std::mutex> lock(_mutex);
            if (!_argument) throw xstl::unavailable("argument");
            return Load(*_argument);
        } catch (...) {
            throw xstl::bad_object();
        }
    }

private:
    static constexpr bool IsReference = std::is_reference_v<T>;
    using Cell = std::conditional_t<IsReference, std::add_pointer_t<std::remove_reference_t<T>>, std::decay_t<T>>;

    static Cell Store(T argument)
    {
        if constexpr (IsReference)
            return std::addressof(argument);
        else
            return argument;
    }
    static T Load(const Cell& cell)
    {
        if constexpr (IsReference)
            return *cell;
        else
            return cell;
    }

    const Plintho::Sync::CSignal* _signal;
    // Guards _argument: set on the notifying thread, read on the worker.
    mutable std::mutex _mutex;
    std::unique_ptr<Cell> _argument;
};

} // namespace tessel::Sync
