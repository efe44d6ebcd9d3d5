// The model 301's settings dialog (template 226): averaging, discard count
// and scan rate; the minimum scan interval is the number of probes scanned x
// (averaging + discard) / rate.
#pragma once

#include "HAL/Implementation/ScanSettingsDialog.h"

namespace Orvik::HAL::Implementation {

class CConverter301;

class CAD301Dialog : public AScanSettingsDialog {
public:
    static constexpr char Caption[] = "Dialog";

    /// Copies the device's settings and scan interval.
    explicit CAD301Dialog(CConverter301& device);

    std::int32_t TemplateGet() const override { return Host::Dialog::Converter301; }
    const char* CaptionGet() const override { return Caption; }
    bool DiscardShown() const override { return true; }

protected:
    double _IntervalOf(const Values& values) override;
    void _Write(const Values& values) override;

private:
    CConverter301& _Device;
};

} // namespace Orvik::HAL::Implementation
