#include "LogDb/ChannelStatistics.h"

#include <cmath>
#include <stdexcept>

namespace Orvik::Quorvane::Database {

void CChannelStatistics::Add(std::uint16_t id, double value)
{
    _values[id].push_back(value);
}

std::int32_t CChannelStatistics::Count(std::uint16_t id) const
{
    const auto found = _values.find(id);
    return found == _values.end() ? 0 : static_cast<std::int32_t>(found->second.size());
}

const std::vector<double>& CChannelStatistics::_Values(std::uint16_t id) const
{
    const auto found = _values.find(id);
    if (found == _values.end() || found->second.empty()) throw std::range_error("Not enough readings.");
    return found->second;
}

double CChannelStatistics::Mean(std::uint16_t id) const
{
    const std::vector<double>& values = _Values(id);
    double sum = 0.0;
    for (double value : values)
        sum += value;
    return sum / static_cast<double>(values.size());
}

void CChannelStatistics::Get(std::uint16_t id, double* mean, double* deviation, double* maximum, double* minimum,
                             double* spread) const
{
    const std::vector<double>& values = _Values(id);
    const double average = Mean(id);
    double largest = values.front();
    double smallest = values.front();
    // Two passes (mean first, then the squares about it): one pass loses every
    // digit of a small spread on large values.
    double squares = 0.0;
    for (double value : values) {
        if (value > largest) largest = value;
        if (!(value >= smallest)) smallest = value;
        squares += (value - average) * (value - average);
    }
    const double n = static_cast<double>(values.size());
    if (mean) *mean = average;
    if (deviation) *deviation = values.size() < 2 ? 0.0 : std::sqrt(squares / (n - 1.0));
    if (maximum) *maximum = largest;
    if (minimum) *minimum = smallest;
    if (spread) *spread = largest - smallest;
}

void CChannelStatistics::Clear()
{
    // The lists keep their room: the next interval fills them again without
    // allocating (a row is cleared after every log interval).
    for (auto& [id, values] : _values)
        values.clear();
}

} // namespace Orvik::Quorvane::Database
