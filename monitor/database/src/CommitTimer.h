// The commit timer: one thread per process that commits and checkpoints the
// open logs when no further reading comes to do it, so that a written row
// waits at most the commit spacing for the disk and the file alone holds it
// within seconds. The first log that opens starts the thread; it ends when
// the last one closes.
//
// Lock order: the timer's list, then a log database's lock (the thread holds
// the list while it flushes one, so Remove waits for that; it only tries a
// database's lock, never waits for it), then the timer's wake-up lock
// (innermost: a writer wakes the timer under its database lock).
#pragma once

namespace Orvik::Quorvane::Database {

class CQuorvaneDb;

namespace CommitTimer {

/// The timer flushes `database` from now on (CQuorvaneDb::Flush).
void Add(CQuorvaneDb& database);
/// Once it returns the timer never touches `database` again. Never under
/// the database's lock.
void Remove(CQuorvaneDb& database);
/// Something of a log became due sooner than the timer knows.
void Wake();

} // namespace CommitTimer

} // namespace Orvik::Quorvane::Database
