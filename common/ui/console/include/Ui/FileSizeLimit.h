// How every program meets a file size limit (`ulimit -f`): a write past it
// fails with EFBIG, which the program tells as that write's failure, instead
// of the signal SIGXFSZ ending the program with no word.
#pragma once

namespace Orvik::Ui {

/// Catches SIGXFSZ with a handler that does nothing, so that a write past
/// the limit only fails. Caught, not ignored: a program started meanwhile
/// gets the signal's default again. Every program's main calls it first.
void FileSizeLimitWritesFail();

} // namespace Orvik::Ui
