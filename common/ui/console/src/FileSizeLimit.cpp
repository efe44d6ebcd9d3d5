/*
 * Replaces the default action of SIGXFSZ, which ends the process, with an empty handler for the
 * whole process.
 */
#include "Ui/FileSizeLimit.h"

#include <signal.h>

namespace Orvik::Ui {

namespace {

void FileSizeLimitReached(int) {}

} // namespace

void FileSizeLimitWritesFail()
{
    struct sigaction limit {};
    limit.sa_handler = FileSizeLimitReached;
    limit.sa_flags = SA_RESTART;
    sigemptyset(&limit.sa_mask);
    sigaction(SIGXFSZ, &limit, nullptr);
}

} // namespace Orvik::Ui
