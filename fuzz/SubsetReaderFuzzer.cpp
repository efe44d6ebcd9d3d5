// libFuzzer target over the subset tool's document reader: on any bytes it
// must end as the core's reader does, never crash, leak or allocate beyond
// the data, and a model it read must write a body that reads back.
#include <cstdio>
#include <cstdlib>

#include "SubsetReaderCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string failure = SubsetFuzz::CheckBody(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
