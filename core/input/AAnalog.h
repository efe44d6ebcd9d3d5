// Base of the inputs whose raw reading passes through a conversion before it
// is shown: a gain, a reference input and the two-phase update (store the raw
// reading, then convert and publish it).
//
// Each derived class keeps its converted state in a small record of doubles:
// `_Convert` writes it, `Get` expresses it in a unit, `IntrinsicGet` hands it
// out as a byte snapshot and `Get` on a snapshot expresses such a record. The
// snapshot is the record's bytes in field order (little-endian doubles).
#pragma once

#include <bit>
#include <cstring>
#include <set>
#include <type_traits>
#include <utility>

#include "Plintho/Sync/Lock.h"
#include "io/AInput.h"
#include "xstl/handle.h"
#include "xstl/memento.h"

namespace Orvik::Input::Implementation {

class AAnalog : public IO::AInput {
public:
    /// Releases the reference (deleting it when this held its last handle).
    ~AAnalog() override;

    using IO::AInput::Get;

    /// The reference input's id; 0 without one.
    unsigned short GetReferenceID() const override;
    /// Converts the pending raw reading and notifies "value"; nothing when no
    /// reading is pending. When the conversion throws, the reading stays
    /// pending and nothing is notified.
    void RawValueProcess() override;
    /// Replaces the reference; the previous share is released.
    void ReferenceSet(const xstl::handle<IO::AInput>& reference) override;
    /// Stores a raw reading without notification and marks it pending.
    void RawValueSet(Unit::Type units, double value, Plintho::System::Time::CTime time) override;
    /// An analog input has no digital reading: invalid_argument "Get ()".
    virtual std::pair<bool, Plintho::System::Time::CTime> DigitalGet();

    /// The reference input (an empty handle without one), read under the lock.
    xstl::handle<IO::AInput> ReferenceGet() const;
    /// The divisor applied to measured voltages; fixed at construction.
    double GainGet() const { return _gain; }

protected:
    AAnalog(unsigned short id, unsigned short connection, Unit::Type defaultUnits, std::set<Unit::Type> unitsSupported,
            const IO::CCalibration& conversion, const IO::CCalibration& user, double gain,
            const xstl::handle<IO::AInput>& reference, bool userVisible);

    /// Computes the state record from a raw reading; called by
    /// `RawValueProcess` with the point's lock held.
    virtual void _Convert(Unit::Type units, double raw) = 0;

    // The helpers below serve `_Convert` and expect the point's lock held.

    /// Whether a reference input is set.
    bool _HasReference() const;
    /// The reference input's current reading in the units; unavailable
    /// "reference" without one. Its own lock is taken inside its `Get`
    /// (lock order: an input, then its reference).
    double _ReferenceReadingGet(Unit::Type units) const;

    /// A raw voltage in volts (millivolts × 0.001, volts unchanged), divided
    /// by the gain; false for any other unit.
    bool _VoltsFrom(Unit::Type units, double raw, double& volts) const;

    /// Throws unavailable with the class's text unless a reading is there.
    void _RequireAvailable(const char* text) const;

    /// The record as a snapshot.
    template <class Record> static xstl::memento _Snapshot(const Record& record)
    {
        static_assert(std::is_trivially_copyable_v<Record> && std::endian::native == std::endian::little);
        return xstl::memento(&record, sizeof record);
    }

    /// The snapshot as a record; bad_checksum "memento" for another size.
    template <class Record> static Record _RecordFrom(const xstl::memento& snapshot)
    {
        static_assert(std::is_trivially_copyable_v<Record> && std::endian::native == std::endian::little);
        if (snapshot.size() != sizeof(Record)) throw xstl::bad_checksum("memento");
        Record record;
        std::memcpy(&record, snapshot.data(), sizeof record);
        return record;
    }

    /// A point's id.
    static unsigned short _IdOf(const IO::AIO& point);

    /// Kelvin in a temperature unit; false for a unit that is none.
    static bool _TemperatureIn(Unit::Type units, double kelvin, double& value);

private:
    const double _gain;
    // Guarded by the point's lock.
    xstl::handle<IO::AInput> _reference;
    bool _pending = false;
    // The raw reading as RawValueSet stored it in the point's value fields,
    // kept here too so that a conversion need not read them back.
    struct RawReading {
        Unit::Type units;
        double value;
        Plintho::System::Time::CTime time;
    } _raw{Unit::None, 0.0, Plintho::System::Time::CTime()};
};

} // namespace Orvik::Input::Implementation
