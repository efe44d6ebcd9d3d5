// Test access to the M40x stand-in that the model 401 class loads. Rows are
// paced one per read (no waiting on the clock); the scenario is reset when
// the access goes.
#pragma once

#include "HAL/Model401/M40x.h"
#include "qvtest/StandInLibrary.h"

namespace qvtest {

class CNetworkConverterStandIn : public CStandInLibrary {
public:
    CNetworkConverterStandIn()
        : CStandInLibrary(Orvik::HAL::Implementation::AD401::LibraryName, "M40x_TestCallLog"),
          Reset(Get<M40x_ScenarioReset_t>("M40x_ScenarioReset")), Load(Get<M40x_ScenarioLoad_t>("M40x_ScenarioLoad")),
          Connect(Get<M40x_ScenarioConnect_t>("M40x_ScenarioConnect")),
          Input(Get<M40x_ScenarioInput_t>("M40x_ScenarioInput")),
          Reference(Get<M40x_ScenarioReference_t>("M40x_ScenarioReference")),
          Result(Get<M40x_ScenarioResult_t>("M40x_ScenarioResult")),
          Pacing(Get<M40x_ScenarioPacing_t>("M40x_ScenarioPacing")),
          CallLogClear(Get<M40x_TestCallLogClear_t>("M40x_TestCallLogClear"))
    {
        Reset();
        Pacing(0);
        CallLogClear();
    }
    ~CNetworkConverterStandIn() { Reset(); }

    const M40x_ScenarioReset_t Reset;
    const M40x_ScenarioLoad_t Load;
    const M40x_ScenarioConnect_t Connect;
    const M40x_ScenarioInput_t Input;
    const M40x_ScenarioReference_t Reference;
    const M40x_ScenarioResult_t Result;
    const M40x_ScenarioPacing_t Pacing;
    const M40x_TestCallLogClear_t CallLogClear;
};

} // namespace qvtest
