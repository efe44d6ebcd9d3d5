// The reference probes of the inputs as one table (input id -> reference id)
// and the check that no input reaches itself through its references.
#pragma once

#include <map>
#include <string>

namespace Orvik::Config {

/// Input id -> the id of its reference probe; inputs without one are absent.
using References = std::map<unsigned short, unsigned short>;

/// The first ring of references, by its lowest input: "Reference cycle:
/// inputs " and the ring's ids ascending, separated by ", "; empty when the
/// references hold no ring.
std::string ReferenceCycleFind(const References& references);

} // namespace Orvik::Config
