/*
 * Offers units sorted by name and passes a chosen one to observers and the optional post service.
 * UnitsSet rebuilds the list and leaves the choice to OnUnitSelChange when needed.
 */
#include "Input/UnitBarCore.h"

#include <algorithm>

namespace Orvik::Quorvane::Input {

CUnitBarCore::CUnitBarCore(Services services) : _services(std::move(services)), _active(_services.defaultUnits())
{
    publish(AspectActiveUnit);
}

void CUnitBarCore::UnitsSet(const std::set<Unit::Type>& units)
{
    _offered = units;
    _entries.clear();
    for (const Unit::Type unit : units)
        _entries.emplace_back(_services.fullName(unit), unit);
    std::stable_sort(_entries.begin(), _entries.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
    // Sorting changes positions, so the active unit is looked up again. The first fill announces a
    // unit even if it is found; later fills do so only when it has gone.
    _selected = -1;
    for (std::size_t i = 0; i < _entries.size(); ++i)
        if (_entries[i].second == _active) _selected = static_cast<int>(i);
    if (_selected >= 0 && _filledOnce) return;
    OnUnitSelChange();
    _filledOnce = true;
}

void CUnitBarCore::ActiveUnitSet(Unit::Type unit)
{
    _active = unit;
    notify(AspectActiveUnit, unit);
}

void CUnitBarCore::OnUnitSelChange()
{
    // Without a valid selection the default unit's name is sought, then the first entry is taken.
    // An empty list selects nothing but still restarts the timer.
    if (_selected < 0 || _selected >= static_cast<int>(_entries.size())) {
        if (_entries.empty()) {
            _selected = -1;
        } else {
            const std::string name = _services.fullName(_services.defaultUnits());
            const auto found =
                std::find_if(_entries.begin(), _entries.end(), [&](const Entry& entry) { return entry.first == name; });
            _selected = found == _entries.end() ? 0 : static_cast<int>(found - _entries.begin());
        }
    }
    if (_selected >= 0) {
        const Unit::Type unit = _entries[static_cast<std::size_t>(_selected)].second;
        ActiveUnitSet(unit);
        if (_services.post) _services.post(unit);
    }
    if (_services.timerRestart) _services.timerRestart();
}

} // namespace Orvik::Quorvane::Input
