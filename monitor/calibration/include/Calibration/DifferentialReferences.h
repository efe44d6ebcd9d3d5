// The differential references dialog's values: for every differential
// thermocouple, its fixed reference temperature (in its default units, or
// °C where those are no temperature), whether it uses it, and its reference
// probe. Nothing reaches the inputs before Apply.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Calibration/Wizard.h"
#include "io/Unit.h"

namespace Orvik::Quorvane::Calibration {

class CDifferentialReferences {
public:
    /// `engineInputs`: every input of the device engine, ascending id.
    explicit CDifferentialReferences(Inputs engineInputs);

    /// Indexes (into the inputs) of the user-visible differential
    /// thermocouples, in id order.
    const std::vector<std::size_t>& ThermocouplesGet() const { return _thermocouples; }
    /// The reference candidates: id and alias of every user-visible input
    /// that is no differential thermocouple and can be read in °C.
    const std::vector<std::pair<unsigned short, std::string>>& CandidatesGet() const { return _candidates; }
    const InputHandle& InputGet(std::size_t index) const { return _inputs.at(index); }

    /// The units an input's fixed temperature is edited in.
    Unit::Type UnitsGet(std::size_t index) const;
    /// nullopt: what was typed is no number.
    std::optional<double> TemperatureGet(std::size_t index) const { return _temperatures.at(index); }
    void TemperatureSet(std::size_t index, std::optional<double> value) { _temperatures.at(index) = value; }
    bool FixedGet(std::size_t index) const { return _fixed.at(index); }
    void FixedSet(std::size_t index, bool fixed) { _fixed.at(index) = fixed; }
    /// 0: none chosen (the input keeps its probe).
    unsigned short ReferenceIdGet(std::size_t index) const { return _referenceIds.at(index); }
    void ReferenceIdSet(std::size_t index, unsigned short id) { _referenceIds.at(index) = id; }

    /// Why OK cannot apply the values; empty when it can.
    std::string Check() const;
    /// Sets every thermocouple's fixed temperature, its use and its probe.
    void Apply() const;

private:
    Inputs _inputs;
    std::vector<std::size_t> _thermocouples;
    std::vector<std::pair<unsigned short, std::string>> _candidates;
    std::vector<std::optional<double>> _temperatures;
    std::vector<bool> _fixed;
    std::vector<unsigned short> _referenceIds;
};

} // namespace Orvik::Quorvane::Calibration
