// Our stand-in for LB00201: the library's entries over one emulated converter
// (EmulatedConverter.h), plus the scenario functions for tests and demos. The
// environment variable LB00201_SCENARIO names a scenario file that is read
// when the library is loaded.
//
// Built twice: libLB00201.so, and with LB00201_INCOMPLETE a variant that lacks
// GetOneScan, for the converter class's "Corrupt Library" case.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "EmulatedConverter.h"
#include "HAL/Model201/LB00201.h"

// extern "C" keeps each entry's plain name in the symbol table, so a lookup by name finds it, and
// default visibility exports it even when the library is built with hidden visibility. The price
// is that the exported name carries no parameter types.
#define LB00201_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One converter serves every entry for as long as the library stays loaded. As a function-local
// static it is built on the first call, so it is ready even when that call comes from the
// load-time function below, and two threads calling first at once still get one object.
Orvik::HAL::StandIn::CEmulatedConverter& Converter()
{
    static Orvik::HAL::StandIn::CEmulatedConverter converter;
    return converter;
}

// Runs while the library is being loaded, before the loader returns a handle, so the scenario
// already holds at the first entry call. An unset or empty variable keeps the defaults. Load's
// result is dropped: a bad line does not stop the library from loading, and the commands before it
// stay applied.
__attribute__((constructor)) void ScenarioFromEnvironment()
{
    if (const char* path = std::getenv("LB00201_SCENARIO"); path && *path) Converter().Load(path);
}

} // namespace

LB00201_EXPORT uint16_t SetPtrs(void* settings, void* scanBuffer)
{
    return Converter().SetPtrs(settings, scanBuffer);
}
LB00201_EXPORT uint16_t SignOn(void)
{
    return Converter().SignOn();
}
LB00201_EXPORT uint16_t RemoteAvg(void)
{
    return Converter().RemoteAvg();
}
// Counts to millivolts, then to volts: at 1024 counts per millivolt, 5120000 counts are 5000 mV
// and come back as 5.0.
LB00201_EXPORT double Counts2Volts(int32_t counts)
{
    Converter().Other("Counts2Volts");
    return counts / Orvik::HAL::Implementation::AD201::CountsPerMillivolt / 1000.0;
}
// Other's answer of 1 is dropped here, so that the caller reads all digital inputs as 0 while the
// call still shows in the log.
LB00201_EXPORT uint16_t GetDigIn(void)
{
    Converter().Other("GetDigIn");
    return 0;
}
LB00201_EXPORT uint16_t GetVer(void)
{
    Converter().Other("GetVer");
    return 0x0201;
}
// The argument is left unnamed because it is not kept: only the fact of the call reaches the log.
LB00201_EXPORT uint16_t SetDigOut(uint16_t)
{
    return Converter().Other("SetDigOut");
}
LB00201_EXPORT uint16_t FullScaleCal(void)
{
    return Converter().Calibrate("FullScaleCal");
}
LB00201_EXPORT uint16_t OffsetCal(void)
{
    return Converter().Calibrate("OffsetCal");
}
LB00201_EXPORT uint16_t SysCal(void)
{
    return Converter().Calibrate("SysCal");
}
LB00201_EXPORT uint16_t GetConversion(void)
{
    return Converter().Other("GetConversion");
}
LB00201_EXPORT uint16_t SetChanCode(void)
{
    return Converter().SetChanCode();
}
#ifndef LB00201_INCOMPLETE
LB00201_EXPORT uint16_t GetOneScan(void)
{
    return Converter().GetOneScan();
}
#endif
LB00201_EXPORT uint16_t StartScanning(void)
{
    return Converter().StartScanning();
}
LB00201_EXPORT uint16_t StopScanning(void)
{
    return Converter().StopScanning();
}
LB00201_EXPORT uint16_t Gconv(void)
{
    return Converter().Gconv();
}
LB00201_EXPORT uint16_t RemFromBuffer(uint16_t count)
{
    return Converter().RemFromBuffer(count);
}
LB00201_EXPORT uint16_t SendADMode(void)
{
    return Converter().Other("SendADMode");
}
LB00201_EXPORT uint16_t SetFilter(void)
{
    return Converter().Other("SetFilter");
}
LB00201_EXPORT uint16_t GetCheckSum(void)
{
    return Converter().Other("GetCheckSum");
}
LB00201_EXPORT uint16_t CloseDevice(void)
{
    return Converter().CloseDevice();
}
LB00201_EXPORT uint16_t GotoSleep(void)
{
    return Converter().GotoSleep();
}
LB00201_EXPORT uint16_t FilterDelay(void)
{
    return Converter().Other("FilterDelay");
}
// Maximum comes first. Both parameters are double*, so a swapped pair would compile, and the type
// check further down would not notice it either.
LB00201_EXPORT uint16_t CheckScanTime(double* maximum, double* minimum)
{
    return Converter().CheckScanTime(maximum, minimum);
}
// There is no serial line behind the emulation, so the answer is -1, the value Windows uses for an
// invalid handle.
LB00201_EXPORT intptr_t GetComHandle(void)
{
    Converter().Other("GetComHandle");
    return -1;
}

// The entries have exactly the types the converter class calls them through.
static_assert(std::is_same_v<decltype(&SetPtrs), LB00201_SetPtrs>);
// Since extern "C" names carry no types, a changed signature would still be found by name and then
// be called wrongly. These checks turn that into a compile error, so a new entry needs its own
// line here.
static_assert(std::is_same_v<decltype(&SignOn), LB00201_SignOn>);
static_assert(std::is_same_v<decltype(&RemoteAvg), LB00201_RemoteAvg>);
static_assert(std::is_same_v<decltype(&Counts2Volts), LB00201_Counts2Volts>);
static_assert(std::is_same_v<decltype(&GetDigIn), LB00201_GetDigIn>);
static_assert(std::is_same_v<decltype(&GetVer), LB00201_GetVer>);
static_assert(std::is_same_v<decltype(&SetDigOut), LB00201_SetDigOut>);
static_assert(std::is_same_v<decltype(&FullScaleCal), LB00201_FullScaleCal>);
static_assert(std::is_same_v<decltype(&OffsetCal), LB00201_OffsetCal>);
static_assert(std::is_same_v<decltype(&SysCal), LB00201_SysCal>);
static_assert(std::is_same_v<decltype(&GetConversion), LB00201_GetConversion>);
static_assert(std::is_same_v<decltype(&SetChanCode), LB00201_SetChanCode>);
static_assert(std::is_same_v<decltype(&StartScanning), LB00201_StartScanning>);
static_assert(std::is_same_v<decltype(&StopScanning), LB00201_StopScanning>);
static_assert(std::is_same_v<decltype(&Gconv), LB00201_Gconv>);
static_assert(std::is_same_v<decltype(&RemFromBuffer), LB00201_RemFromBuffer>);
static_assert(std::is_same_v<decltype(&SendADMode), LB00201_SendADMode>);
static_assert(std::is_same_v<decltype(&SetFilter), LB00201_SetFilter>);
static_assert(std::is_same_v<decltype(&GetCheckSum), LB00201_GetCheckSum>);
static_assert(std::is_same_v<decltype(&CloseDevice), LB00201_CloseDevice>);
static_assert(std::is_same_v<decltype(&GotoSleep), LB00201_GotoSleep>);
static_assert(std::is_same_v<decltype(&FilterDelay), LB00201_FilterDelay>);
static_assert(std::is_same_v<decltype(&CheckScanTime), LB00201_CheckScanTime>);
static_assert(std::is_same_v<decltype(&GetComHandle), LB00201_GetComHandle>);
#ifndef LB00201_INCOMPLETE
// Needs the same guard as the definition, because the incomplete variant has no GetOneScan to
// check.
static_assert(std::is_same_v<decltype(&GetOneScan), LB00201_GetOneScan>);
#endif

// ---- Scenario (stand-in only) ------------------------------------------------

LB00201_EXPORT void LB00201_ScenarioReset(void)
{
    Converter().Reset();
}
// A null path answers 0 and leaves the scenario as it was. A bad line also answers 0, but by then
// the old scenario is reset and the lines before the bad one are in force.
LB00201_EXPORT int LB00201_ScenarioLoad(const char* path)
{
    return path && Converter().Load(path) ? 1 : 0;
}
LB00201_EXPORT void LB00201_ScenarioSignOn(int baudIndex, int comPort)
{
    Converter().SignOnSet(baudIndex, comPort);
}
LB00201_EXPORT void LB00201_ScenarioInput(int channel, int subchannel, double millivolts)
{
    Converter().InputSet(channel, subchannel, millivolts);
}
LB00201_EXPORT void LB00201_ScenarioReference(double fullScale, double zero)
{
    Converter().ReferenceSet(fullScale, zero);
}
LB00201_EXPORT void LB00201_ScenarioDrift(double fullScalePerScan, double zeroPerScan)
{
    Converter().DriftSet(fullScalePerScan, zeroPerScan);
}
LB00201_EXPORT void LB00201_ScenarioScanError(int code, int count)
{
    Converter().ScanErrorQueue(code, count);
}
LB00201_EXPORT void LB00201_ScenarioEndTokenDrop(int count)
{
    Converter().EndTokenDrop(count);
}
LB00201_EXPORT void LB00201_ScenarioPacing(int on)
{
    Converter().PacingSet(on != 0);
}
// Works like snprintf: it returns the full length of the log without the terminator, however much
// was copied, so a result of size or more means the text was cut. With the log "SetPtrs SignOn"
// and size 8, the caller gets "SetPtrs" and 14. A null text or a size of 0 only asks for the
// length.
LB00201_EXPORT int LB00201_TestCallLog(char* text, int size)
{
    // A private copy, so the length and the bytes below belong together even if another thread
    // logs a call meanwhile.
    const std::string log = Converter().CallLog();
    if (text && size > 0) {
        // The check for size > 0 has to come first: a size of 0 would wrap around to a huge limit
        // here.
        const std::size_t n = std::min<std::size_t>(log.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(text, log.data(), n);
        text[n] = '\0';
    }
    return static_cast<int>(log.size());
}
LB00201_EXPORT void LB00201_TestCallLogClear(void)
{
    Converter().CallLogClear();
}
