// An analog input whose converted state is a fixed record of doubles. The two
// `Get` operations and `IntrinsicGet` are the same for every such class: the
// record is read under the point's lock, handed out as a byte snapshot (the
// fields in order, little-endian doubles) and evaluated again from one. The
// class supplies the conversion, how a record answers a unit and which
// records a snapshot keeps.
#pragma once

#include <bit>
#include <cstring>
#include <set>
#include <type_traits>
#include <utility>

#include "input/AAnalog.h"
#include "xstl/exceptions.h"
#include "xstl/memento.h"

namespace Orvik::Input::Implementation {

template <class RecordType> class AAnalogRecord : public AAnalog {
public:
    /// The class's converted state: doubles only, 0.0 after construction.
    using Record = RecordType;
    static_assert(std::is_trivially_copyable_v<Record> && std::endian::native == std::endian::little,
                  "a snapshot is the record's bytes");

    using AAnalog::Get;

    /// What `Get(units)` answers with the snapshot's record: bad_checksum
    /// "memento" for a snapshot of another size. The live record is not
    /// touched; the time is that of the last update, not the snapshot's.
    IO::Reading Get(const xstl::memento& snapshot, Unit::Type units) const override
    {
        Plintho::Sync::CLock lock(_MutexGet());
        if (snapshot.size() != sizeof(Record)) throw xstl::bad_checksum("memento");
        Record record;
        std::memcpy(&record, snapshot.data(), sizeof record);
        _RequireAvailable(_unavailable);
        return _Express(record, units);
    }

    /// The last conversion in the units; unavailable with the class's text
    /// before the first reading.
    IO::Reading Get(Unit::Type units) const override
    {
        Plintho::Sync::CLock lock(_MutexGet());
        _RequireAvailable(_unavailable);
        return _Express(_record, units);
    }

    /// The record's bytes; an empty memento when the class does not keep it.
    xstl::memento IntrinsicGet() const override
    {
        Plintho::Sync::CLock lock(_MutexGet());
        if (!_SnapshotKept(_record)) return xstl::memento();
        return xstl::memento(&_record, sizeof _record);
    }

protected:
    /// `unavailable` is the class's text for a `Get` before the first reading.
    AAnalogRecord(const char* unavailable, unsigned short id, unsigned short connection, Unit::Type defaultUnits,
                  std::set<Unit::Type> unitsSupported, const IO::CCalibration& conversion, const IO::CCalibration& user,
                  double gain, const xstl::handle<IO::AInput>& reference, bool userVisible)
        : AAnalog(id, connection, defaultUnits, std::move(unitsSupported), conversion, user, gain, reference,
                  userVisible),
          _unavailable(unavailable)
    {
    }

    /// The record in the units, with the time of the last update; the class
    /// decides what a unit it does not answer gives. The point's lock is held.
    virtual IO::Reading _Express(const Record& record, Unit::Type units) const = 0;
    /// A conversion that fails half-way (its reference not readable after the
    /// emf was taken) leaves the record as it was.
    void _ConvertOrKeep(Unit::Type units, double raw) override
    {
        const Record kept = _record;
        try {
            this->_Convert(units, raw);
        } catch (...) {
            _record = kept;
            throw;
        }
    }

    /// Whether a snapshot keeps the record (the classes' plausibility ranges).
    virtual bool _SnapshotKept(const Record&) const { return true; }

    // Guarded by the point's lock; all 0.0 until the first conversion.
    Record _record{};

private:
    const char* const _unavailable;
};

namespace Records {
/// The record of the temperature inputs that measure a voltage (solid-state
/// sensor, humidity-probe temperature, thermocouple): kelvin, then volts.
struct KelvinVolts {
    double kelvin;
    double volts;
};
static_assert(sizeof(KelvinVolts) == 16);
} // namespace Records

} // namespace Orvik::Input::Implementation
