// Our stand-in for AD_USB (built as AD_USB2k): the library's entries over the
// emulated converters, one per USB device number (EmulatedUsbConverter.h),
// plus the scenario functions for tests and demos. The environment variable
// AD_USB2k_SCENARIO names a scenario file that is read when the library is
// loaded.
//
// Built twice: libAD_USB2k.so, and with AD_USB_INCOMPLETE a variant that lacks
// SP_EndScan, for the converter class's "Corrupt Library" case.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "EmulatedUsbConverter.h"
#include "HAL/Model301/AD_USB.h"

// C linkage keeps the names unmangled, so an entry can be looked up by its plain name. The
// visibility attribute exports it even if the build hides symbols by default.
#define AD_USB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The one instance behind all entries. As a local static it is built on first use, so it is ready
// even when the load-time function below runs before other static objects are set up.
Orvik::HAL::StandIn::CEmulatedUsbConverter& Converter()
{
    static Orvik::HAL::StandIn::CEmulatedUsbConverter converter;
    return converter;
}

// Runs when the library is loaded, before a caller can reach an entry. An unset or empty variable
// leaves the emulation in its initial state.
__attribute__((constructor)) void ScenarioFromEnvironment()
{
    if (const char* path = std::getenv("AD_USB2k_SCENARIO"); path && *path) Converter().Load(path);
}

} // namespace

AD_USB_EXPORT void SP_DisableDialog(void)
{
    Converter().Other("SP_DisableDialog");
}
// Entries that go through Other just log their name and return 1. They take no arguments and have
// no type check below.
AD_USB_EXPORT uint8_t SP_GetRegDevList(void)
{
    return Converter().Other("SP_GetRegDevList");
}
AD_USB_EXPORT uint8_t SP_InitAllDevices_Thread(void)
{
    return Converter().Other("SP_InitAllDevices_Thread");
}
AD_USB_EXPORT uint8_t SP_GetInitThreadStat(void)
{
    return Converter().Other("SP_GetInitThreadStat");
}
// The first pointer is ignored and never written; the status is the one set by the scenario.
AD_USB_EXPORT uint8_t SP_GetLastInitStat(uint16_t*, uint32_t* status)
{
    return Converter().LastInitStatus(status);
}
AD_USB_EXPORT uint8_t SP_GetLastInitDevAndRates(void)
{
    return Converter().Other("SP_GetLastInitDevAndRates");
}
// The first array element goes both ways: it brings the device number in and takes the converter's
// id, or 0 after a scripted failure, back out. The last argument is ignored.
AD_USB_EXPORT uint8_t SP_InitAllDevices(uint16_t* devices, int32_t* count, double* rates, int32_t)
{
    return Converter().InitAllDevices(devices, count, rates);
}
AD_USB_EXPORT uint8_t SP_GetOneConversion(void)
{
    return Converter().Other("SP_GetOneConversion");
}
AD_USB_EXPORT uint8_t SP_SendChan(uint16_t device, uint8_t channel, uint8_t* status)
{
    return Converter().SendChan(device, channel, status);
}
AD_USB_EXPORT uint8_t SP_SendDigOut(uint16_t device, uint8_t code, uint8_t* status)
{
    return Converter().SendDigOut(device, code, status);
}
// The last argument is ignored; whether the scan starts depends on the contents of the block.
AD_USB_EXPORT uint8_t DLL_StartScan_DIO(uint16_t device, void* block, int32_t)
{
    return Converter().StartScan(device, block);
}
#ifndef AD_USB_INCOMPLETE
AD_USB_EXPORT uint8_t SP_EndScan(uint16_t device)
{
    return Converter().EndScan(device);
}
#endif
AD_USB_EXPORT uint8_t DLL_ReadScanData_DIO(void)
{
    return Converter().Other("DLL_ReadScanData_DIO");
}
// Unlike the other library entries this one leaves no line in the call log, so polling doesn't
// flood it.
AD_USB_EXPORT uint8_t DLL_ReadScanDataWithDigin(uint16_t device, uint32_t* counts, uint8_t* digitalIn,
                                                uint8_t* error, uint16_t maximum, void* block)
{
    return Converter().Read(device, counts, digitalIn, error, maximum, block);
}
// The rate comes first here and the device second, the reverse of the other entries. The rate is
// also an output: it returns the value really set.
AD_USB_EXPORT uint8_t SP_SendRate(double* rate, uint16_t device)
{
    return Converter().SendRate(device, rate);
}
AD_USB_EXPORT uint8_t SP_SendDAC(void)
{
    return Converter().Other("SP_SendDAC");
}
AD_USB_EXPORT uint8_t SP_SystemCalibration(void)
{
    return Converter().Other("SP_SystemCalibration");
}
AD_USB_EXPORT uint8_t SP_GetDevStat(void)
{
    return Converter().Other("SP_GetDevStat");
}
AD_USB_EXPORT uint8_t SP_CheckPower(void)
{
    return Converter().Other("SP_CheckPower");
}

// The entries have exactly the types the converter class calls them through.
static_assert(std::is_same_v<decltype(&SP_DisableDialog), AD_USB_DisableDialog>);
// A caller that finds an entry by name casts the address to one of these types, which the compiler
// can't check there. Comparing the types here turns a changed parameter into a build error.
static_assert(std::is_same_v<decltype(&SP_InitAllDevices), AD_USB_InitAllDevices>);
static_assert(std::is_same_v<decltype(&SP_GetLastInitStat), AD_USB_GetLastInitStat>);
static_assert(std::is_same_v<decltype(&SP_SendRate), AD_USB_SendRate>);
static_assert(std::is_same_v<decltype(&SP_SendChan), AD_USB_SendChan>);
static_assert(std::is_same_v<decltype(&SP_SendDigOut), AD_USB_SendDigOut>);
static_assert(std::is_same_v<decltype(&DLL_StartScan_DIO), AD_USB_StartScan>);
static_assert(std::is_same_v<decltype(&DLL_ReadScanDataWithDigin), AD_USB_ReadScanDataWithDigin>);
#ifndef AD_USB_INCOMPLETE
// Guarded like the definition, so the check applies just where the entry is built.
static_assert(std::is_same_v<decltype(&SP_EndScan), AD_USB_EndScan>);
#endif

// ---- Scenario (stand-in only) ------------------------------------------------

AD_USB_EXPORT void AD_USB2k_ScenarioReset(void)
{
    // Keeps the call log, which has its own clearing function.
    Converter().Reset();
}
// A null path returns 0 and leaves the scenario alone. With any other path the old scenario is
// reset before reading, so it is gone even if the result is 0.
AD_USB_EXPORT int AD_USB2k_ScenarioLoad(const char* path)
{
    return path && Converter().Load(path) ? 1 : 0;
}
// With failures at 2 the next two sign-ons fail and the third succeeds; a negative number makes
// them fail until the scenario changes.
AD_USB_EXPORT void AD_USB2k_ScenarioSignOn(int failures, uint32_t status)
{
    Converter().SignOnSet(failures, status);
}
AD_USB_EXPORT void AD_USB2k_ScenarioInput(int channel, int subchannel, double millivolts)
{
    Converter().InputSet(channel, subchannel, millivolts);
}
AD_USB_EXPORT void AD_USB2k_ScenarioSilent(int on)
{
    Converter().SilentSet(on != 0);
}
// Replaces errors still pending instead of adding to them.
AD_USB_EXPORT void AD_USB2k_ScenarioScanError(uint32_t status, int count)
{
    Converter().ScanErrorQueue(status, count);
}
AD_USB_EXPORT int AD_USB2k_TestCallLog(char* text, int size)
{
    // CallLog returns its own copy of the text, so the converter's lock is already released while
    // the text is copied out.
    return Orvik::HAL::StandIn::CallLogCopy(Converter().CallLog(), text, size);
}
AD_USB_EXPORT void AD_USB2k_TestCallLogClear(void)
{
    Converter().CallLogClear();
}

// The same check for the scenario functions.
static_assert(std::is_same_v<decltype(&AD_USB2k_ScenarioReset), AD_USB_ScenarioReset_t>);
static_assert(std::is_same_v<decltype(&AD_USB2k_ScenarioLoad), AD_USB_ScenarioLoad_t>);
static_assert(std::is_same_v<decltype(&AD_USB2k_ScenarioSignOn), AD_USB_ScenarioSignOn_t>);
static_assert(std::is_same_v<decltype(&AD_USB2k_ScenarioInput), AD_USB_ScenarioInput_t>);
static_assert(std::is_same_v<decltype(&AD_USB2k_ScenarioSilent), AD_USB_ScenarioSilent_t>);
static_assert(std::is_same_v<decltype(&AD_USB2k_ScenarioScanError), AD_USB_ScenarioScanError_t>);
static_assert(std::is_same_v<decltype(&AD_USB2k_TestCallLog), AD_USB_TestCallLog_t>);
static_assert(std::is_same_v<decltype(&AD_USB2k_TestCallLogClear), AD_USB_TestCallLogClear_t>);
