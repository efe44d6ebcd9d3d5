// The process's data exchange server as the main frame reaches it (the
// interface is the server's, Dde/DdeFeed.h). The server registers its
// factory; without one there is no server and the hand-overs are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Dde/DdeFeed.h"

namespace Orvik::Quorvane {

/// Makes the process's server from its topic and configuration file; null
/// when it cannot start.
using DdeFactory = std::function<IDdeFeed*(const std::string& topic, const std::string& configurationFile)>;

/// Registers the factory; an empty one: no server.
void DdeFactorySet(DdeFactory factory);
/// Whether a factory is registered.
bool DdeFactoryIsSet();
/// The program's factory: the server on the session bus; a failure to serve
/// has been shown to the user ("Error initializing DDE." and why) and gives
/// none.
DdeFactory SessionBusDdeFactory();
/// The process's single server: made by the first call that passes both
/// texts, returned while it exists; null without one.
IDdeFeed* GetDDEServer(const std::string& topic = std::string(), const std::string& configurationFile = std::string());
/// Deletes the server, which leaves the bus, and lets the next call with
/// both texts make a new one. The application object calls it at its end,
/// before the Qt application goes.
void DdeServerReset();

} // namespace Orvik::Quorvane
