// Test access to the LB00201 stand-in: loads the same library the converter
// class loads (so both share the emulated converter) and resolves its entries
// and scenario functions. Used by the model 201 tests and by the device
// engine's, which drive model 201 devices through their scenarios.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "HAL/LibraryLoader.h"
#include "HAL/Model201/Converter201.h"
#include "HAL/Model201/LB00201.h"

namespace qvtest {

/// Model 201 settings that scan fast: the library's minimum interval stays in
/// the milliseconds.
inline Orvik::HAL::Implementation::AD201Settings FastSettings()
{
    namespace A = Orvik::HAL::Implementation::AD201;
    Orvik::HAL::Implementation::AD201Settings settings;
    Orvik::HAL::Implementation::CConverter201::DefaultsWrite(settings);
    settings.Set(A::ScanRate, 1027.0f);
    settings.Set(A::Averaging, 1);
    return settings;
}

/// The settings as the parameter image of a configuration block.
inline std::vector<char> Image(const Orvik::HAL::Implementation::AD201Settings& settings)
{
    return settings.ImageGet();
}

class CStandIn {
public:
    CStandIn()
    {
        if (!_library.Load(Orvik::HAL::Implementation::AD201::LibraryName))
            throw std::runtime_error("stand-in not loaded: " + _library.ErrorGet());
        Reset = Get<LB00201_ScenarioReset_t>("LB00201_ScenarioReset");
        Load = Get<LB00201_ScenarioLoad_t>("LB00201_ScenarioLoad");
        SignOnAt = Get<LB00201_ScenarioSignOn_t>("LB00201_ScenarioSignOn");
        Input = Get<LB00201_ScenarioInput_t>("LB00201_ScenarioInput");
        Reference = Get<LB00201_ScenarioReference_t>("LB00201_ScenarioReference");
        Drift = Get<LB00201_ScenarioDrift_t>("LB00201_ScenarioDrift");
        ScanError = Get<LB00201_ScenarioScanError_t>("LB00201_ScenarioScanError");
        EndTokenDrop = Get<LB00201_ScenarioEndTokenDrop_t>("LB00201_ScenarioEndTokenDrop");
        Pacing = Get<LB00201_ScenarioPacing_t>("LB00201_ScenarioPacing");
        CallLogClear = Get<LB00201_TestCallLogClear_t>("LB00201_TestCallLogClear");
        _callLog = Get<LB00201_TestCallLog_t>("LB00201_TestCallLog");
        SetPtrs = Get<LB00201_SetPtrs>("SetPtrs");
        SignOn = Get<LB00201_SignOn>("SignOn");
        StartScanning = Get<LB00201_StartScanning>("StartScanning");
        StopScanning = Get<LB00201_StopScanning>("StopScanning");
        GetOneScan = Get<LB00201_GetOneScan>("GetOneScan");
        Gconv = Get<LB00201_Gconv>("Gconv");
        RemFromBuffer = Get<LB00201_RemFromBuffer>("RemFromBuffer");
        CheckScanTime = Get<LB00201_CheckScanTime>("CheckScanTime");
        SetChanCode = Get<LB00201_SetChanCode>("SetChanCode");
        // Tests start from the defaults and never wait for the scan interval.
        Reset();
        Pacing(0);
        CallLogClear();
    }
    ~CStandIn()
    {
        Reset();
        Pacing(0);
    }
    CStandIn(const CStandIn&) = delete;
    CStandIn& operator=(const CStandIn&) = delete;

    std::string CallLog() const
    {
        std::string text(static_cast<std::size_t>(_callLog(nullptr, 0)) + 1, '\0');
        _callLog(text.data(), static_cast<int>(text.size()));
        text.pop_back();
        return text;
    }
    const std::string& PathGet() const { return _library.PathGet(); }

    LB00201_ScenarioReset_t Reset;
    LB00201_ScenarioLoad_t Load;
    LB00201_ScenarioSignOn_t SignOnAt;
    LB00201_ScenarioInput_t Input;
    LB00201_ScenarioReference_t Reference;
    LB00201_ScenarioDrift_t Drift;
    LB00201_ScenarioScanError_t ScanError;
    LB00201_ScenarioEndTokenDrop_t EndTokenDrop;
    LB00201_ScenarioPacing_t Pacing;
    LB00201_TestCallLogClear_t CallLogClear;
    LB00201_SetPtrs SetPtrs;
    LB00201_SignOn SignOn;
    LB00201_StartScanning StartScanning;
    LB00201_StopScanning StopScanning;
    LB00201_GetOneScan GetOneScan;
    LB00201_Gconv Gconv;
    LB00201_RemFromBuffer RemFromBuffer;
    LB00201_CheckScanTime CheckScanTime;
    LB00201_SetChanCode SetChanCode;

private:
    template <class F> F Get(const char* name)
    {
        F f = _library.EntryGet<F>(name);
        if (!f) throw std::runtime_error(std::string("stand-in lacks ") + name);
        return f;
    }

    Orvik::HAL::CLibraryLoader _library;
    LB00201_TestCallLog_t _callLog;
};

} // namespace qvtest
