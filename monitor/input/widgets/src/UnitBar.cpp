/*
 * Offers the display units in a combo box that mirrors the entries and selection of a core.
 * UnitsSet passes a new set to the core and then rebuilds the list; a choice in the list goes the
 * other way, through OnUnitSelChange_. ShellServices connects the core to the program's unit
 * names, default unit, main frame and timer.
 */
#include "Input/UnitBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "Plintho/Debug.h"
#include "Shell/Application.h"
#include "Shell/MainFrame.h"
#include "Shell/Messages.h"
#include "Shell/Units.h"

namespace Orvik::Quorvane::Input {

namespace {

CUnitBarCore::Services ShellServices(std::function<void()> timerRestart)
{
    CUnitBarCore::Services services;
    services.fullName = [](Unit::Type unit) { return UnitName(unit, true); };
    services.defaultUnits = [] { return static_cast<Unit::Type>(DefUnitsProfileGet()); };
    services.post = [](Unit::Type unit) {
        CApplication* application = CApplication::Instance();
        // With no application or no main frame the message is dropped.
        if (CMainFrame* main = application != nullptr ? application->MainFrameGet() : nullptr)
            main->ProgramMessagePost(UnitMessage{unit});
    };
    services.timerRestart = std::move(timerRestart);
    return services;
}

} // namespace

CUnitBar::CUnitBar(std::function<void()> timerRestart, QWidget* parent)
    : QWidget(parent), _core(ShellServices(std::move(timerRestart))), _list(new QComboBox)
{
    _list->setObjectName(QString::number(List));
    _list->setMinimumContentsLength(10);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(new QLabel(QStringLiteral("Unit")));
    layout->addWidget(_list);
    connect(_list, &QComboBox::currentIndexChanged, this, &CUnitBar::OnUnitSelChange_);
}

void CUnitBar::Mirror_()
{
    // Filling the box emits currentIndexChanged: the first item added to an empty box makes index
    // 0 current. Without the flag that 0 would reach the core as a user's choice and replace the
    // selection before it is read below.
    _mirroring = true;
    _list->clear();
    for (const auto& [name, unit] : _core.EntriesGet())
        _list->addItem(QString::fromStdString(name), static_cast<int>(unit));
    _list->setCurrentIndex(_core.SelectionGet());
    _mirroring = false;
}

void CUnitBar::UnitsSet(const std::set<Unit::Type>& units)
{
    _core.UnitsSet(units);
    Mirror_();
}

void CUnitBar::OnUnitSelChange_(int index)
{
    if (_mirroring) return;
    // The handler below takes no index, so the core must hold the new one first.
    _core.SelectionSet(index);
    // The observers (the chart) may fail; nothing leaves the slot.
    try {
        _core.OnUnitSelChange();
    } catch (const std::exception& e) {
        Plintho::Debug::Output(std::string("CUnitBar::OnUnitSelChange: ") + e.what() + "\n");
    }
}

} // namespace Orvik::Quorvane::Input
