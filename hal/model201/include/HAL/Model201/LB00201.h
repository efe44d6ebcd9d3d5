/* The C interface of LB00201, the model 201 interface library, as the
 * converter class loads it at run time. The library works on two areas the
 * caller owns and hands over once with SetPtrs: the 180-byte settings block
 * and the 32000-byte scan buffer (AD201Layout.h).
 *
 * Our stand-in (standin/) exports the same entries plus the LB00201_Scenario*
 * and LB00201_Test* functions, which set up the emulated converter for tests
 * and demos; the converter class never calls those. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Entry points, in the order the converter class resolves them. Results are
 * 16-bit: non-zero means success where a result is used. */
typedef uint16_t (*LB00201_SetPtrs)(void* settings, void* scanBuffer);
typedef uint16_t (*LB00201_SignOn)(void);
typedef uint16_t (*LB00201_RemoteAvg)(void);
typedef double (*LB00201_Counts2Volts)(int32_t counts);
typedef uint16_t (*LB00201_GetDigIn)(void);
typedef uint16_t (*LB00201_GetVer)(void);
typedef uint16_t (*LB00201_SetDigOut)(uint16_t bits);
typedef uint16_t (*LB00201_FullScaleCal)(void);
typedef uint16_t (*LB00201_OffsetCal)(void);
typedef uint16_t (*LB00201_SysCal)(void);
typedef uint16_t (*LB00201_GetConversion)(void);
typedef uint16_t (*LB00201_SetChanCode)(void);
typedef uint16_t (*LB00201_GetOneScan)(void);
typedef uint16_t (*LB00201_StartScanning)(void);
typedef uint16_t (*LB00201_StopScanning)(void);
typedef uint16_t (*LB00201_Gconv)(void);
typedef uint16_t (*LB00201_RemFromBuffer)(uint16_t count);
typedef uint16_t (*LB00201_SendADMode)(void);
typedef uint16_t (*LB00201_SetFilter)(void);
typedef uint16_t (*LB00201_GetCheckSum)(void);
typedef uint16_t (*LB00201_CloseDevice)(void);
typedef uint16_t (*LB00201_GotoSleep)(void);
typedef uint16_t (*LB00201_FilterDelay)(void);
typedef uint16_t (*LB00201_CheckScanTime)(double* maximum, double* minimum);
typedef intptr_t (*LB00201_GetComHandle)(void);

#define LB00201_ENTRY_COUNT 25

/* Stand-in only: scenario of the emulated converter (see standin/Converter.h
 * for the rules and the scenario file format). */
typedef void (*LB00201_ScenarioReset_t)(void);
typedef int (*LB00201_ScenarioLoad_t)(const char* path);
typedef void (*LB00201_ScenarioSignOn_t)(int baudIndex, int comPort);
typedef void (*LB00201_ScenarioInput_t)(int channel, int subchannel, double millivolts);
typedef void (*LB00201_ScenarioReference_t)(double fullScale, double zero);
typedef void (*LB00201_ScenarioDrift_t)(double fullScalePerScan, double zeroPerScan);
typedef void (*LB00201_ScenarioScanError_t)(int code, int count);
typedef void (*LB00201_ScenarioEndTokenDrop_t)(int count);
typedef void (*LB00201_ScenarioPacing_t)(int on);
typedef int (*LB00201_TestCallLog_t)(char* text, int size);
typedef void (*LB00201_TestCallLogClear_t)(void);

#ifdef __cplusplus
}

namespace Orvik::HAL::Implementation::AD201 {

/// The library's Windows file name; the loader maps it to libLB00201.so.
inline constexpr char LibraryName[] = "LB00201.DLL";

/// Entry names in the order they are resolved; all must be present.
inline constexpr const char* EntryNames[LB00201_ENTRY_COUNT] = {
    "SetPtrs",      "SignOn",      "RemoteAvg",     "Counts2Volts",  "GetDigIn",    "GetVer",      "SetDigOut",
    "FullScaleCal", "OffsetCal",   "SysCal",        "GetConversion", "SetChanCode", "GetOneScan",  "StartScanning",
    "StopScanning", "Gconv",       "RemFromBuffer", "SendADMode",    "SetFilter",   "GetCheckSum", "CloseDevice",
    "GotoSleep",    "FilterDelay", "CheckScanTime", "GetComHandle"};

} // namespace Orvik::HAL::Implementation::AD201
#endif
