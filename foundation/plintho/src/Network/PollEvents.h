// The poll() events that stand for a set of network states.
#pragma once

#include <poll.h>

#include "Plintho/Network/CConnectionInfo.h"
#include "Plintho/Network/State.h"

namespace Plintho::Network::Detail {

/// A pending connect completes with the first POLLOUT (or POLLERR/POLLHUP,
/// which poll reports unasked), so it is always listened to.
inline short EventsFor(const Win32::CConnectionInfo& record, State::Type states)
{
    short events = 0;
    if (states & (State::Read | State::Accept)) events |= POLLIN;
    if (states & State::Write) events |= POLLOUT;
    if (states & State::Close) events |= POLLRDHUP;
    if (record.ConnectingGet()) events |= POLLOUT;
    return events;
}

} // namespace Plintho::Network::Detail
