// Qt test support: waits for a tick of the refresh pacers. Every pacer runs
// at the same ticks, so once a pacer asked for now has run, every refresh
// asked for before it has run too, and the repaints those runs asked for
// are delivered.
#pragma once

#include <QCoreApplication>

#include "Ui/RefreshPacer.h"
#include "qvtest/EventsUntil.h"

namespace qvtest {

inline bool RefreshTickWait()
{
    Orvik::Ui::CRefreshPacer tick([] {});
    tick.Request();
    if (!EventsUntil([&] { return tick.RunCountGet() > 0; })) return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

} // namespace qvtest
