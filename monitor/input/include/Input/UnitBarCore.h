// The unit bar's logic: the units offered in its list (sorted by their full
// names, each with its code), the unit chosen, and the "active unit" it
// announces. The widget mirrors the list and the selection.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "io/Unit.h"
#include "tessel/Behavior/unary_subject.h"

namespace Orvik::Quorvane::Input {

inline constexpr char AspectActiveUnit[] = "active unit";

class CUnitBarCore : public tessel::Behavior::unary_subject<const Unit::Type, std::string> {
public:
    struct Services {
        std::function<std::string(Unit::Type)> fullName;
        /// The "DefUnits" setting.
        std::function<Unit::Type()> defaultUnits;
        /// Hands the unit to the main window (0x468).
        std::function<void(Unit::Type)> post;
        /// Restarts the frame's timer bar without notification.
        std::function<void()> timerRestart;
    };
    using Entry = std::pair<std::string, Unit::Type>;

    explicit CUnitBarCore(Services services);

    /// Refills the list; after the first fill, a list that still holds the
    /// active unit keeps it and announces nothing.
    void UnitsSet(const std::set<Unit::Type>& units);
    /// Sets the unit and notifies "active unit" with it.
    void ActiveUnitSet(Unit::Type unit);
    /// The user chose entry `index` (or none, -1).
    void OnUnitSelChange();
    void SelectionSet(int index) { _selected = index; }

    Unit::Type ActiveUnitGet() const { return _active; }
    const std::vector<Entry>& EntriesGet() const { return _entries; }
    int SelectionGet() const { return _selected; }

private:
    Services _services;
    std::set<Unit::Type> _offered;
    Unit::Type _active;
    std::vector<Entry> _entries;
    int _selected = -1;
    bool _filledOnce = false;
};

} // namespace Orvik::Quorvane::Input
