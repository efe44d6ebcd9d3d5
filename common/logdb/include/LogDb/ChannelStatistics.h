#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace Orvik::Quorvane::Database {

/// The readings of every logged channel since the last row of a log, and
/// their statistics. Used only under its owner's serialisation.
class CChannelStatistics {
public:
    /// Appends a reading to the channel's list.
    void Add(std::uint16_t id, double value);
    /// Readings of the channel; 0 for one without readings.
    std::int32_t Count(std::uint16_t id) const;
    /// Arithmetic mean; range_error "Not enough readings." without readings.
    double Mean(std::uint16_t id) const;
    /// Mean, sample standard deviation (0 for one reading), maximum, minimum
    /// and spread; a null output is not written. range_error "Not enough
    /// readings." without readings.
    void Get(std::uint16_t id, double* mean, double* deviation, double* maximum, double* minimum, double* spread) const;
    void Clear();

private:
    const std::vector<double>& _Values(std::uint16_t id) const;

    std::map<std::uint16_t, std::vector<double>> _values;
};

} // namespace Orvik::Quorvane::Database
