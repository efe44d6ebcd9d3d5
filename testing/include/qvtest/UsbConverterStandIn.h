// Test access to the AD_USB stand-in that the model 301 class loads. The
// scenario starts from its defaults and is reset again when the access goes.
#pragma once

#include "HAL/Model301/AD_USB.h"
#include "qvtest/StandInLibrary.h"

namespace qvtest {

class CUsbConverterStandIn : public CStandInLibrary {
public:
    CUsbConverterStandIn()
        : CStandInLibrary(Orvik::HAL::Implementation::AD301::LibraryName, "AD_USB2k_TestCallLog"),
          Reset(Get<AD_USB_ScenarioReset_t>("AD_USB2k_ScenarioReset")),
          Load(Get<AD_USB_ScenarioLoad_t>("AD_USB2k_ScenarioLoad")),
          SignOn(Get<AD_USB_ScenarioSignOn_t>("AD_USB2k_ScenarioSignOn")),
          Input(Get<AD_USB_ScenarioInput_t>("AD_USB2k_ScenarioInput")),
          Silent(Get<AD_USB_ScenarioSilent_t>("AD_USB2k_ScenarioSilent")),
          ScanError(Get<AD_USB_ScenarioScanError_t>("AD_USB2k_ScenarioScanError")),
          CallLogClear(Get<AD_USB_TestCallLogClear_t>("AD_USB2k_TestCallLogClear"))
    {
        Reset();
        CallLogClear();
    }
    ~CUsbConverterStandIn() { Reset(); }

    const AD_USB_ScenarioReset_t Reset;
    const AD_USB_ScenarioLoad_t Load;
    const AD_USB_ScenarioSignOn_t SignOn;
    const AD_USB_ScenarioInput_t Input;
    const AD_USB_ScenarioSilent_t Silent;
    const AD_USB_ScenarioScanError_t ScanError;
    const AD_USB_TestCallLogClear_t CallLogClear;
};

} // namespace qvtest
