// Linked into every stand-in vendor library: the symbol that marks it as ours
// (HAL/StandIn/Mark.h). Its text says what the library is to whoever looks.
#include "HAL/StandIn/Mark.h"

extern "C" __attribute__((visibility("default"))) const char QV_STANDIN_MARK[] =
    "Quorvane stand-in vendor library: it simulates the converter without hardware.";
