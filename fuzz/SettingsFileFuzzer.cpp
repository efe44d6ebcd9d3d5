// libFuzzer target over the hardware settings file reader, linked from the
// hardware layer's library as the programs link it: any bytes read as a .qvh
// give at most five values, each inside its range, and the integers a file
// held come back unchanged from the file the writer makes of them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "HAL/Model201/AD201Layout.h"
#include "HAL/Model201/HardwareSettingsFile.h"

namespace {

using Orvik::HAL::Implementation::CHardwareSettingsFile;
using Orvik::HAL::Implementation::HardwareSettings;
namespace A = Orvik::HAL::Implementation::AD201;

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    HardwareSettings read;
    const std::size_t count = CHardwareSettingsFile::Read(in, read);
    if (count > 5) Fail("more than five values");
    if (read.baudIndex < 0 || read.baudIndex >= A::BaudIndexCount) Fail("baud index out of range");
    if (read.averaging < A::AveragingMinimum || read.averaging > A::AveragingMaximum) Fail("averaging out of range");
    if (read.filter < 0 || read.filter > A::FilterMaximum) Fail("filter out of range");
    if (!(read.scanRate >= A::ScanRateMinimum && read.scanRate <= A::ScanRateMaximum)) Fail("rate out of range");
    if (read.scanInterval.has_value() != (count == 5)) Fail("interval without its value");

    std::ostringstream written;
    CHardwareSettingsFile::Write(written, read);
    std::istringstream again(written.str());
    HardwareSettings back;
    if (CHardwareSettingsFile::Read(again, back) < 4) Fail("written form short");
    if (back.baudIndex != read.baudIndex || back.averaging != read.averaging || back.filter != read.filter)
        Fail("written form reads back different");
    return 0;
}
