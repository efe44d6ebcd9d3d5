/* The C interface of AD_USB, the model 301/302 USB converter library, as the
 * converter class loads it at run time (on Linux always as the file of its
 * 2000-series build, AD_USB2k). Every call names the USB device number; the
 * scan calls share the 52-byte scan block (AD301Layout.h) with the caller.
 *
 * Our stand-in (standin/) exports the same entries plus the AD_USB_Scenario*
 * and AD_USB_Test* functions, which drive the emulated converter for tests and
 * demos; the converter class never calls those. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The entries the class calls. Byte results: non-zero means success. */
typedef void (*AD_USB_DisableDialog)(void);
typedef uint8_t (*AD_USB_InitAllDevices)(uint16_t* deviceList, int32_t* count, double* rateList, int32_t flags);
typedef uint8_t (*AD_USB_GetLastInitStat)(uint16_t* deviceList, uint32_t* status);
typedef uint8_t (*AD_USB_SendRate)(double* rate, uint16_t device);
typedef uint8_t (*AD_USB_SendChan)(uint16_t device, uint8_t channel, uint8_t* status);
typedef uint8_t (*AD_USB_SendDigOut)(uint16_t device, uint8_t code, uint8_t* status);
typedef uint8_t (*AD_USB_StartScan)(uint16_t device, void* scanBlock, int32_t flags);
typedef uint8_t (*AD_USB_EndScan)(uint16_t device);
typedef uint8_t (*AD_USB_ReadScanDataWithDigin)(uint16_t device, uint32_t* counts, uint8_t* digitalIn, uint8_t* error,
                                                uint16_t maximum, void* scanBlock);

#define AD_USB_ENTRY_COUNT 19

/* Stand-in only: scenario of the emulated converters, shared by every device
 * number (see standin/EmulatedUsbConverter.h for the rules and the scenario
 * file). */
typedef void (*AD_USB_ScenarioReset_t)(void);
typedef int (*AD_USB_ScenarioLoad_t)(const char* path);
typedef void (*AD_USB_ScenarioSignOn_t)(int failures, uint32_t status);
typedef void (*AD_USB_ScenarioInput_t)(int channel, int subchannel, double millivolts);
typedef void (*AD_USB_ScenarioSilent_t)(int on);
typedef void (*AD_USB_ScenarioScanError_t)(uint32_t status, int count);
typedef int (*AD_USB_TestCallLog_t)(char* text, int size);
typedef void (*AD_USB_TestCallLogClear_t)(void);

#ifdef __cplusplus
}

namespace Orvik::HAL::Implementation::AD301 {

/// The library's Windows file name; the loader maps it to libAD_USB2k.so.
inline constexpr char LibraryName[] = "AD_USB2k.DLL";

/// Entry names in the order they are resolved; all must be present.
inline constexpr const char* EntryNames[AD_USB_ENTRY_COUNT] = {
    "SP_DisableDialog",     "SP_GetRegDevList",          "SP_InitAllDevices_Thread",
    "SP_GetInitThreadStat", "SP_GetLastInitStat",        "SP_GetLastInitDevAndRates",
    "SP_InitAllDevices",    "SP_GetOneConversion",       "SP_SendChan",
    "SP_SendDigOut",        "DLL_StartScan_DIO",         "SP_EndScan",
    "DLL_ReadScanData_DIO", "DLL_ReadScanDataWithDigin", "SP_SendRate",
    "SP_SendDAC",           "SP_SystemCalibration",      "SP_GetDevStat",
    "SP_CheckPower"};

} // namespace Orvik::HAL::Implementation::AD301
#endif
