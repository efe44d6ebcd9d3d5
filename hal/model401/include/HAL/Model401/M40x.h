/* The C interface of M40x, the model 401 network converter library, as the
 * converter class loads it at run time. The library keeps the addresses of
 * two areas the caller owns, handed over once with Pub_PtrTransfer: the scan
 * data area and the 1332-byte library block (AD401Layout.h); every other call
 * names the block. DLL_Error_msg is not a function but the library's table of
 * texts for the results of Pub_SetRate, Pub_OfsCal and Pub_FsCal.
 *
 * Our stand-in (standin/) exports the same entries plus the M40x_Scenario*
 * and M40x_Test* functions, which drive the emulated converter for tests and
 * demos; the converter class never calls those. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The entries the class calls. 8-bit results: non-zero means success. */
typedef uint8_t (*M40x_PtrTransfer)(void* scanData, void* block);
typedef uint8_t (*M40x_OpenConnection)(void* block, const char* address, int32_t port);
typedef void (*M40x_CloseConnection)(void* block);
typedef int32_t (*M40x_Calibrate)(void* block, double* value); /* Pub_OfsCal, Pub_FsCal */
typedef int32_t (*M40x_SetRate)(void* block, double* rate);
typedef void (*M40x_ResetScanDataObj)(void* block, uint8_t scanType, uint8_t lastChannel, uint8_t averaging,
                                      double rate);
typedef void (*M40x_StartScan)(void* block, uint8_t scanType, uint8_t lastChannel);
typedef int32_t (*M40x_EndScan)(void* block);
typedef void (*M40x_Exit)(void);
typedef void (*M40x_BlockCall)(void* block); /* Pub_NetworkEventThread, Pub_NoCallback */
typedef int32_t (*M40x_ReadExScanDataDbl)(void* block, double* readings, uint8_t* status, int32_t wanted,
                                          int32_t* delivered, int32_t* waiting);
typedef uint8_t (*M40x_ExtendedScan)(void* block, int32_t ad0First, int32_t ad0Last, int32_t ad1First, int32_t ad1Last,
                                     uint8_t channel6, uint8_t channel7, uint8_t extended, uint8_t muxInverted);
typedef void (*M40x_GetSelfTestRst)(void* block, char* text);
typedef int32_t (*M40x_GetLastError)(void* block);
typedef int32_t (*M40x_ReadScanData)(void* block, int32_t* maximum);

#define M40X_ENTRY_COUNT 25

/* Stand-in only: scenario of the emulated converters, shared by every library
 * block (see standin/EmulatedNetworkConverter.h for the rules and the
 * scenario file). */
typedef void (*M40x_ScenarioReset_t)(void);
typedef int (*M40x_ScenarioLoad_t)(const char* path);
typedef void (*M40x_ScenarioConnect_t)(int failures, int lastError);
typedef void (*M40x_ScenarioInput_t)(int channel, int subchannel, double volts, double voltsPerScan);
typedef void (*M40x_ScenarioReference_t)(double fullScale, double zero);
typedef int (*M40x_ScenarioResult_t)(const char* entry, int result);
typedef void (*M40x_ScenarioPacing_t)(int on);
typedef int (*M40x_TestCallLog_t)(char* text, int size);
typedef void (*M40x_TestCallLogClear_t)(void);

#ifdef __cplusplus
}

namespace Orvik::HAL::Implementation::AD401 {

/// The library's Windows file name; the loader maps it to libM40x.so.
inline constexpr char LibraryName[] = "M40x.DLL";

/// Entry names in the order they are resolved; all must be present.
inline constexpr const char* EntryNames[M40X_ENTRY_COUNT] = {"Pub_PtrTransfer",
                                                             "Pub_OpenConnection",
                                                             "Pub_CloseConnection",
                                                             "Pub_OfsCal",
                                                             "Pub_FsCal",
                                                             "Pub_SetNewIPAddr",
                                                             "Pub_SetRate",
                                                             "Pub_SetRTC",
                                                             "Pub_GetPolledConv",
                                                             "Pub_ResetScanDataObj",
                                                             "Pub_StartScan",
                                                             "Pub_EndScan",
                                                             "Pub_SetCallBackFunc",
                                                             "Pub_Exit",
                                                             "Pub_NetworkEventThread",
                                                             "Pub_NoCallback",
                                                             "Pub_SetThreadPriority",
                                                             "Pub_ReadExScanDataDbl",
                                                             "Pub_ExtendedScan",
                                                             "Pub_GetSelfTestRst",
                                                             "DLL_Error_msg",
                                                             "Pub_SetDigOut",
                                                             "Pub_GetLastError",
                                                             "Pub_GetScanTime",
                                                             "Pub_ReadScanData"};

} // namespace Orvik::HAL::Implementation::AD401
#endif
