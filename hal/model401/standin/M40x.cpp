// Our stand-in for M40x: the library's entries over the emulated converters,
// one per library block (EmulatedNetworkConverter.h), plus the scenario
// functions for tests and demos. The environment variable M40x_SCENARIO
// names a scenario file that is read when the library is loaded.
//
// Built twice: libM40x.so, and with M40X_INCOMPLETE a variant that lacks
// Pub_ReadScanData, for the converter class's "Corrupt Library" case.
#include <array>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>

#include "EmulatedNetworkConverter.h"
#include "HAL/Model401/AD401Layout.h"
#include "HAL/Model401/M40x.h"

// Each exported function passes its arguments to one converter object shared by the whole library
// and keeps no state itself. An entry with a block passes it on, so calls for different blocks can
// be told apart behind the same object. Entries without usable arguments pass just their own name
// as text. The scenario functions act on that same object, so what a test sets there shapes what
// later entry calls return, and the call log shows what was called. C linkage and default
// visibility let the entries be found by their plain names.
#define M40X_EXPORT extern "C" __attribute__((visibility("default")))

namespace A = Orvik::HAL::Implementation::AD401;

namespace {

// A function-local static is built on first use, so it is ready even when the load-time function
// below is the first caller. Its first construction is also safe when several threads call entries
// at once.
Orvik::HAL::StandIn::CEmulatedNetworkConverter& Converter()
{
    static Orvik::HAL::StandIn::CEmulatedNetworkConverter converter;
    return converter;
}

// Runs while the library is being loaded, so the scenario is in place before a caller can reach an
// entry. An unset or empty variable loads nothing, and a failed load does not stop the library
// from loading.
__attribute__((constructor)) void ScenarioFromEnvironment()
{
    if (const char* path = std::getenv("M40x_SCENARIO"); path && *path) Converter().Load(path);
}

// Expands one element per index: with three texts it yields {E[0], E[1], E[2]}. It adds nothing,
// so the closing null must already be the last element of the source table.
template <std::size_t... I> constexpr auto ErrorTable(std::index_sequence<I...>)
{
    return std::array<const char*, sizeof...(I)>{A::ErrorMessages[I]...};
}

} // namespace

/// The library's texts, ending with a null entry (a data symbol, laid out as
/// an array of pointers).
M40X_EXPORT const std::array<const char*, std::size(A::ErrorMessages)> DLL_Error_msg =
    ErrorTable(std::make_index_sequence<std::size(A::ErrorMessages)>());
// Readers that see the symbol as a plain array of pointers depend on std::array adding no extra
// bytes.
static_assert(sizeof DLL_Error_msg == sizeof A::ErrorMessages);

// The block is the second argument here, while the other entries that take one have it first. A
// result of 0 makes the device fail with "Error creating DLL function map".
M40X_EXPORT uint8_t Pub_PtrTransfer(void* scanData, void* block)
{
    return Converter().PtrTransfer(scanData, block);
}
M40X_EXPORT uint8_t Pub_OpenConnection(void* block, const char* address, int32_t port)
{
    return Converter().OpenConnection(block, address, port);
}
M40X_EXPORT void Pub_CloseConnection(void* block)
{
    Converter().CloseConnection(block);
}
// The block is ignored. The name text tells the two calibrations apart and is also the name under
// which a test sets the result.
M40X_EXPORT int32_t Pub_OfsCal(void*, double* value)
{
    return Converter().Calibrate("Pub_OfsCal", value);
}
M40X_EXPORT int32_t Pub_FsCal(void*, double* value)
{
    return Converter().Calibrate("Pub_FsCal", value);
}
M40X_EXPORT int32_t Pub_SetNewIPAddr(void)
{
    return Converter().Other("Pub_SetNewIPAddr");
}
M40X_EXPORT int32_t Pub_SetRate(void*, double* rate)
{
    return Converter().SetRate(rate);
}
M40X_EXPORT int32_t Pub_SetRTC(void)
{
    return Converter().Other("Pub_SetRTC");
}
M40X_EXPORT int32_t Pub_GetPolledConv(void)
{
    return Converter().Other("Pub_GetPolledConv");
}
// The averaging is a single byte, so a count of 257 arrives as 1 and 256 as 0.
M40X_EXPORT void Pub_ResetScanDataObj(void* block, uint8_t scanType, uint8_t lastChannel, uint8_t averaging,
                                      double rate)
{
    Converter().ResetScanDataObj(block, scanType, lastChannel, averaging, rate);
}
M40X_EXPORT void Pub_StartScan(void* block, uint8_t scanType, uint8_t lastChannel)
{
    Converter().StartScan(block, scanType, lastChannel);
}
M40X_EXPORT int32_t Pub_EndScan(void* block)
{
    return Converter().EndScan(block);
}
M40X_EXPORT int32_t Pub_SetCallBackFunc(void)
{
    return Converter().Other("Pub_SetCallBackFunc");
}
M40X_EXPORT void Pub_Exit(void)
{
    Converter().Exit();
}
M40X_EXPORT void Pub_NetworkEventThread(void*)
{
    Converter().Other("Pub_NetworkEventThread");
}
M40X_EXPORT void Pub_NoCallback(void*)
{
    Converter().Other("Pub_NoCallback");
}
M40X_EXPORT int32_t Pub_SetThreadPriority(void)
{
    return Converter().Other("Pub_SetThreadPriority");
}
// The unnamed byte pointer is not passed on, so the memory behind it stays untouched.
M40X_EXPORT int32_t Pub_ReadExScanDataDbl(void* block, double* readings, uint8_t*, int32_t wanted,
                                          int32_t* delivered, int32_t* waiting)
{
    return Converter().ReadExtended(block, readings, wanted, delivered, waiting);
}
// The ranges are signed because -1 to -1 stands for a converter with no channels to scan.
// Sub-channels 2 to 5 on the first and 0 on the second arrive as 2, 5, 0, 0. A result of 0 means
// the scan was refused.
M40X_EXPORT uint8_t Pub_ExtendedScan(void* block, int32_t ad0First, int32_t ad0Last, int32_t ad1First,
                                     int32_t ad1Last, uint8_t channel6, uint8_t channel7, uint8_t extended,
                                     uint8_t muxInverted)
{
    return Converter().ExtendedScan(block, ad0First, ad0Last, ad1First, ad1Last, channel6, channel7, extended,
                                    muxInverted);
}
// No length comes with the text, so the caller must supply enough room and must not count on a
// terminating null.
M40X_EXPORT void Pub_GetSelfTestRst(void*, char* text)
{
    Converter().SelfTest(text);
}
M40X_EXPORT int32_t Pub_SetDigOut(void)
{
    return Converter().Other("Pub_SetDigOut");
}
M40X_EXPORT int32_t Pub_GetLastError(void* block)
{
    return Converter().LastError(block);
}
M40X_EXPORT int32_t Pub_GetScanTime(void)
{
    return Converter().Other("Pub_GetScanTime");
}
#ifndef M40X_INCOMPLETE
M40X_EXPORT int32_t Pub_ReadScanData(void* block, int32_t* maximum)
{
    return Converter().ReadStandard(block, maximum);
}
// Stays inside the condition because it names a function that the incomplete variant does not
// define.
static_assert(std::is_same_v<decltype(&Pub_ReadScanData), M40x_ReadScanData>);
#endif

// The entries have exactly the types the converter class calls them through.
static_assert(std::is_same_v<decltype(&Pub_PtrTransfer), M40x_PtrTransfer>);
// C symbols carry no parameter types, so a mismatch would still load and then misread its
// arguments; here it stops the build.
static_assert(std::is_same_v<decltype(&Pub_OpenConnection), M40x_OpenConnection>);
static_assert(std::is_same_v<decltype(&Pub_CloseConnection), M40x_CloseConnection>);
// Both calibrations share one type, so this check cannot notice if they are swapped.
static_assert(std::is_same_v<decltype(&Pub_OfsCal), M40x_Calibrate>);
static_assert(std::is_same_v<decltype(&Pub_FsCal), M40x_Calibrate>);
static_assert(std::is_same_v<decltype(&Pub_SetRate), M40x_SetRate>);
static_assert(std::is_same_v<decltype(&Pub_ResetScanDataObj), M40x_ResetScanDataObj>);
static_assert(std::is_same_v<decltype(&Pub_StartScan), M40x_StartScan>);
static_assert(std::is_same_v<decltype(&Pub_EndScan), M40x_EndScan>);
static_assert(std::is_same_v<decltype(&Pub_Exit), M40x_Exit>);
static_assert(std::is_same_v<decltype(&Pub_NetworkEventThread), M40x_BlockCall>);
static_assert(std::is_same_v<decltype(&Pub_NoCallback), M40x_BlockCall>);
static_assert(std::is_same_v<decltype(&Pub_ReadExScanDataDbl), M40x_ReadExScanDataDbl>);
static_assert(std::is_same_v<decltype(&Pub_ExtendedScan), M40x_ExtendedScan>);
static_assert(std::is_same_v<decltype(&Pub_GetSelfTestRst), M40x_GetSelfTestRst>);
static_assert(std::is_same_v<decltype(&Pub_GetLastError), M40x_GetLastError>);

// ---- Scenario (stand-in only) ------------------------------------------------

M40X_EXPORT void M40x_ScenarioReset(void)
{
    Converter().Reset();
}
// A null path gives 0 without a load attempt.
M40X_EXPORT int M40x_ScenarioLoad(const char* path)
{
    return path && Converter().Load(path) ? 1 : 0;
}
M40X_EXPORT void M40x_ScenarioConnect(int failures, int lastError)
{
    Converter().ConnectSet(failures, lastError);
}
// The input moves by voltsPerScan with each scan: 1.0 and 0.001 give 1.001 to 1.004 in the first
// four scans, a mean of 1.0025. A step of 0 holds it constant.
M40X_EXPORT void M40x_ScenarioInput(int channel, int subchannel, double volts, double voltsPerScan)
{
    Converter().InputSet(channel, subchannel, volts, voltsPerScan);
}
// In a standard scan these appear on channels 6 and 7: 5.0 and 0.001 read as 5000 and 1
// millivolts.
M40X_EXPORT void M40x_ScenarioReference(double fullScale, double zero)
{
    Converter().ReferenceSet(fullScale, zero);
}
// The entry is given by its exported name, such as "Pub_ExtendedScan"; a null name gives 0.
M40X_EXPORT int M40x_ScenarioResult(const char* entry, int result)
{
    return entry && Converter().ResultSet(entry, result) ? 1 : 0;
}
M40X_EXPORT void M40x_ScenarioPacing(int on)
{
    Converter().PacingSet(on != 0);
}
// Logged calls are separated by spaces and their arguments by colons, as in "Pub_StartScan:135:8".
M40X_EXPORT int M40x_TestCallLog(char* text, int size)
{
    return Orvik::HAL::StandIn::CallLogCopy(Converter().CallLog(), text, size);
}
M40X_EXPORT void M40x_TestCallLogClear(void)
{
    Converter().CallLogClear();
}

static_assert(std::is_same_v<decltype(&M40x_ScenarioReset), M40x_ScenarioReset_t>);
static_assert(std::is_same_v<decltype(&M40x_ScenarioLoad), M40x_ScenarioLoad_t>);
static_assert(std::is_same_v<decltype(&M40x_ScenarioConnect), M40x_ScenarioConnect_t>);
static_assert(std::is_same_v<decltype(&M40x_ScenarioInput), M40x_ScenarioInput_t>);
static_assert(std::is_same_v<decltype(&M40x_ScenarioReference), M40x_ScenarioReference_t>);
static_assert(std::is_same_v<decltype(&M40x_ScenarioResult), M40x_ScenarioResult_t>);
static_assert(std::is_same_v<decltype(&M40x_ScenarioPacing), M40x_ScenarioPacing_t>);
static_assert(std::is_same_v<decltype(&M40x_TestCallLog), M40x_TestCallLog_t>);
static_assert(std::is_same_v<decltype(&M40x_TestCallLogClear), M40x_TestCallLogClear_t>);
