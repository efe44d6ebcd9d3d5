/*
 * Walks from each input along its references until the walk ends or comes back to its start.
 */
#include "config/References.h"

#include <algorithm>
#include <vector>

namespace Orvik::Config {

std::string ReferenceCycleFind(const References& references)
{
    for (const auto& [start, first] : references) {
        std::vector<unsigned short> ring{start};
        unsigned short next = first;
        // The size bound stops walks into a ring that misses their start: with 1->2, 2->3, 3->2,
        // the walk from 1 never meets 1.
        while (next != start && ring.size() <= references.size()) {
            const auto found = references.find(next);
            if (found == references.end()) break;
            ring.push_back(next);
            next = found->second;
        }
        if (next != start) continue;
        std::sort(ring.begin(), ring.end());
        std::string text = "Reference cycle: inputs ";
        for (std::size_t i = 0; i < ring.size(); ++i)
            text += (i ? ", " : "") + std::to_string(ring[i]);
        return text;
    }
    return {};
}

} // namespace Orvik::Config
