#include "device/SimulatedStarts.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "HAL/Specifications.h"
#include "device/Input.h"

namespace Orvik::Device {

namespace {

constexpr double None = std::numeric_limits<double>::quiet_NaN();

// The engine's point factory alone: the document's points with their
// references, no device and no thread.
class CPoints : public CInput {
public:
    explicit CPoints(const Config::CManager& document) { InputsAdd(document); }
};

// The reading a start aims at, in the input's default units; NaN where any
// finite reading will do (a voltage).
double TargetIn(Unit::Type units)
{
    switch (units) {
    case Unit::Celsius:
        return 25.0;
    case Unit::Fahrenheit:
        return 77.0;
    case Unit::Kelvin:
        return 298.15;
    case Unit::Rankine:
        return 536.67;
    case Unit::Percent:
        return 50.0;
    case Unit::Ohms:
        return 100.0;
    default:
        return None;
    }
}

// What the input reads, in its default units, once it has converted the
// channel at `millivolts`; none when that is no plausible reading: no
// reading at all, not a number, one the input itself keeps out of its
// snapshots (a temperature at or below 0 K, a humidity beyond 110 %), or a
// resistance that is not above 0.
std::optional<double> ReadingAt(IO::AInput& point, double millivolts)
{
    try {
        point.RawValueSet(Unit::Millivolts, millivolts, Plintho::System::Time::CTime(true));
        point.RawValueProcess();
        if (point.IntrinsicGet().empty()) return std::nullopt;
        const Unit::Type units = point.DefUnitsGet();
        const double value = point.Get(units).first;
        if (!std::isfinite(value) || (units == Unit::Ohms && !(value > 0.0))) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The start at which the input reads `target`, as its own conversion gives
// it: across eleven decades of millivolts either way, the root nearest to
// 0 mV, found by halving; without one, the start whose plausible reading
// comes nearest to the target.
std::optional<double> StartFind(IO::AInput& point, double target)
{
    std::vector<double> starts{0.0};
    for (int quarter = -12; quarter <= 28; ++quarter) {
        const double magnitude = std::pow(10.0, quarter / 4.0);
        starts.push_back(magnitude);
        starts.push_back(-magnitude);
    }
    std::sort(starts.begin(), starts.end());
    std::vector<std::optional<double>> readings;
    for (const double start : starts)
        readings.push_back(ReadingAt(point, start));

    std::optional<double> best;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        if (!readings[i - 1] || !readings[i]) continue;
        const double below = *readings[i - 1] - target;
        const double above = *readings[i] - target;
        if ((below < 0.0) == (above < 0.0) && below != 0.0) continue;
        double low = starts[i - 1];
        double high = starts[i];
        for (int step = 0; step < 200 && low < high; ++step) {
            const double middle = low + (high - low) / 2.0;
            if (middle == low || middle == high) break;
            const std::optional<double> reading = ReadingAt(point, middle);
            if (!reading) break;
            if ((*reading - target < 0.0) == (below < 0.0))
                low = middle;
            else
                high = middle;
        }
        const double found = below == 0.0 ? starts[i - 1] : low;
        if (ReadingAt(point, found) && (!best || std::fabs(found) < std::fabs(*best))) best = found;
    }
    if (best) return best;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (!readings[i]) continue;
        const double distance = std::fabs(*readings[i] - target);
        if (distance < nearest || (distance == nearest && std::fabs(starts[i]) < std::fabs(*best))) {
            nearest = distance;
            best = starts[i];
        }
    }
    return best;
}

// An input on a device that starts from its descriptors, with the hardware
// block that holds its channel.
struct Simulated {
    const Config::Node::CInput* record;
    HAL::Config::CManager* block;
};

} // namespace

bool SimulatesFromDescriptors(std::uint16_t kind)
{
    return kind == HAL::IID::Simulator || kind == HAL::IID::Converter201;
}

std::vector<std::uint16_t> SimulatedStartsSet(Config::CManager& document)
{
    std::vector<std::uint16_t> changed;
    // The points as the engine would make them from the document as saved.
    Config::CManager saved = document;
    saved.thermocouplePolynomials = Config::CManager::CheckForThermocouplePolynomials(saved.inputs);
    std::unique_ptr<CPoints> points;
    try {
        points = std::make_unique<CPoints>(saved);
    } catch (const std::exception&) {
        return changed; // a document the engine refuses: nothing to judge by
    }

    // A device id names the last hardware record of that id, as the engine
    // keeps the later device; a later input record of an id replaces an
    // earlier one.
    std::map<std::uint16_t, Config::Node::CHardware*> devices;
    for (auto& hardware : document.hardware)
        devices[hardware.block.id] = &hardware;
    std::map<std::uint16_t, Simulated> simulated;
    for (const auto& record : document.inputs) {
        const auto device = devices.find(record.connection);
        if (device == devices.end() || !SimulatesFromDescriptors(device->second->kind)) continue;
        if (device->second->block.analogInputs.count(record.id) == 0) continue;
        simulated[record.id] = {&record, &device->second->block};
    }

    // References first: a thermocouple is judged on its cold junction's start.
    std::vector<std::uint16_t> order;
    std::set<std::uint16_t> visited;
    const auto visit = [&](std::uint16_t id, const auto& self) -> void {
        if (!visited.insert(id).second) return;
        const auto found = simulated.find(id);
        if (found == simulated.end()) return;
        if (found->second.record->reference != 0) self(found->second.record->reference, self);
        order.push_back(id);
    };
    for (const auto& entry : simulated)
        visit(entry.first, visit);

    for (const std::uint16_t id : order) {
        xstl::handle<IO::AInput> point;
        try {
            points->NodeGet(id, point);
        } catch (const std::exception&) {
            continue;
        }
        if (!point->UnitSupported(Unit::Millivolts)) continue;
        HAL::Config::CManager& block = *simulated[id].block;
        HAL::Config::AD201ProbeDescriptor& descriptor = block.analogInputs[id];
        double start = descriptor.value;
        // 0 mV is the start of a descriptor nobody set (the dialogs have no
        // field for it); another start is kept while its input reads it.
        if (start == 0.0 || !ReadingAt(*point, start)) {
            const double target = TargetIn(point->DefUnitsGet());
            const std::optional<double> found = std::isnan(target) ? std::nullopt : StartFind(*point, target);
            if (found) {
                start = *found;
                // The device keeps one start for a channel: the inputs wired
                // to it share it.
                for (auto& [key, other] : block.analogInputs)
                    if (other.channel == descriptor.channel && other.subchannel == descriptor.subchannel)
                        other.value = start;
                changed.push_back(id);
            }
        }
        // The inputs that refer to this one read it at its start.
        ReadingAt(*point, start);
    }
    return changed;
}

} // namespace Orvik::Device
