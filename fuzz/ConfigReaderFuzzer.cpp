// libFuzzer target over the configuration document reader: any bytes taken
// as a document body must give a document or a documented error, never a
// crash, a leak, a huge allocation or a body that does not read back.
#include <cstdio>
#include <cstdlib>

#include "ConfigReaderCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string failure = ConfigFuzz::CheckBody(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
