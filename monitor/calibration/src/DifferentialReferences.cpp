/*
 * Holds an editable copy of the reference settings of the differential thermocouples, so that
 * nothing reaches the engine until Apply writes it back. The constructor fills vectors that run
 * parallel to the inputs, so one input index serves them all. A caller edits the copy, asks Check
 * for a refusal and calls Apply when the returned text is empty.
 */
#include "Calibration/DifferentialReferences.h"

#include "Shell/Units.h"
#include "config/References.h"
#include "input/DifferentialThermocouple.h"

namespace Orvik::Quorvane::Calibration {

namespace {

using Input::Implementation::CDifferentialThermocouple;

CDifferentialThermocouple* Differential(const InputHandle& input)
{
    return dynamic_cast<CDifferentialThermocouple*>(input.get());
}

} // namespace

// Hidden and other inputs get default entries too, which keeps the vectors as long as _inputs;
// _thermocouples says which indexes carry settings. A differential thermocouple is never offered
// as a candidate.
CDifferentialReferences::CDifferentialReferences(Inputs engineInputs) : _inputs(std::move(engineInputs))
{
    for (std::size_t i = 0; i < _inputs.size(); ++i) {
        _temperatures.emplace_back(0.0);
        _fixed.push_back(false);
        _referenceIds.push_back(0);
        const InputHandle& input = _inputs[i];
        if (!input->IsUserVisible()) continue;
        if (CDifferentialThermocouple* thermocouple = Differential(input)) {
            _thermocouples.push_back(i);
            _temperatures[i] = thermocouple->GetFixedRefTemp(UnitsGet(i));
            _fixed[i] = thermocouple->IsUsingFixedRefTemp();
            _referenceIds[i] = thermocouple->GetReferenceID();
        } else if (input->UnitSupported(Unit::Celsius)) {
            _candidates.emplace_back(IdOf(*input), AliasOf(*input));
        }
    }
}

Unit::Type CDifferentialReferences::UnitsGet(std::size_t index) const
{
    const Unit::Type units = _inputs.at(index)->DefUnitsGet();
    return UnitIsTemperature(units) ? units : Unit::Celsius;
}

// Every listed thermocouple needs a number in range, even one set to use its probe, since Apply
// writes the temperature in both cases.
std::string CDifferentialReferences::Check() const
{
    for (std::size_t i : _thermocouples) {
        if (!_temperatures[i]) return "Please enter a number.";
        if (!UnitValueInRange(UnitsGet(i), *_temperatures[i]))
            return "The reference temperature of " + AliasOf(*_inputs[i]) + " is out of range.";
    }
    // The references as OK would leave them.
    Config::References references;
    for (const InputHandle& input : _inputs)
        if (const unsigned short id = input->GetReferenceID()) references[IdOf(*input)] = id;
    // An id of 0 means no choice: the engine's present reference stays in the map, just as Apply
    // leaves the probe alone.
    for (std::size_t i : _thermocouples)
        if (_referenceIds[i] != 0) references[IdOf(*_inputs[i])] = _referenceIds[i];
    const std::string cycle = Config::ReferenceCycleFind(references);
    if (!cycle.empty()) return cycle + ".  Choose another reference probe.";
    return {};
}

void CDifferentialReferences::Apply() const
{
    for (std::size_t i : _thermocouples) {
        CDifferentialThermocouple& thermocouple = *Differential(_inputs[i]);
        if (_temperatures[i]) thermocouple.SetFixedRefTemp(*_temperatures[i], UnitsGet(i));
        thermocouple.UseFixedRefTemp(_fixed[i]);
        if (_referenceIds[i] == 0) continue;
        for (const InputHandle& probe : _inputs)
            if (IdOf(*probe) == _referenceIds[i]) thermocouple.SetRefProbe(probe);
    }
}

} // namespace Orvik::Quorvane::Calibration
