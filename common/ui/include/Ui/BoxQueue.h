// Boxes asked for by code that must not wait for them (a worker thread, or
// the user-interface thread where it must go on): each is queued to the
// user-interface thread and shown there through the UI services when the box
// before it has closed and no other modal window of the program (its own
// box, a dialog) is open: never one over another. While a box is open or
// waiting, the same text and caption from the same source is not queued
// again: the repeats are counted and told to the repeat log. A source has at
// most SourceBoxLimit boxes waiting or open; those it asks for beyond are
// not shown, and are counted and told to the repeat log likewise.
#pragma once

#include <functional>

#include <QString>

#include "Ui/UiServices.h"

namespace Orvik::Ui {

/// Boxes of one source that may wait or be open at once.
inline constexpr int SourceBoxLimit = 8;

/// Queues `box` from any thread and returns at once. `source` names who asks
/// ("Hardware", "Alarms"...). With `answered`, the button that ended the box
/// goes there on the user-interface thread, and the box is never merged with
/// another nor left unshown, nor counted in the source's bound (someone
/// waits for its answer). False without an application: nothing is queued
/// and `answered` is not called.
bool BoxPost(const QString& source, const Box& box, std::function<void(Button)> answered = {});

/// Where the repeats of boxes and those not shown are told, on the
/// user-interface thread; none: they are only counted.
void RepeatLogSet(std::function<void(const QString& text)> log);

} // namespace Orvik::Ui
