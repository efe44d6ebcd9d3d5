// The unit bar (template 185): "Unit" and the drop-down list 1113 of the
// units the chart may plot in, over CUnitBarCore.
#pragma once

#include <functional>
#include <set>

#include <QWidget>

#include "Input/UnitBarCore.h"

class QComboBox;

namespace Orvik::Quorvane::Input {

class CUnitBar : public QWidget {
    Q_OBJECT
public:
    enum Control : int { List = 1113 };

    /// `timerRestart`: the frame's timer bar, restarted on every choice.
    explicit CUnitBar(std::function<void()> timerRestart, QWidget* parent = nullptr);

    CUnitBarCore& Core() { return _core; }
    void UnitsSet(const std::set<Unit::Type>& units);
    void ActiveUnitSet(Unit::Type unit) { _core.ActiveUnitSet(unit); }
    Unit::Type ActiveUnitGet() const { return _core.ActiveUnitGet(); }
    QComboBox* ListGet() const { return _list; }

private:
    void Mirror_();
    void OnUnitSelChange_(int index);

    CUnitBarCore _core;
    QComboBox* _list;
    bool _mirroring = false;
};

} // namespace Orvik::Quorvane::Input
