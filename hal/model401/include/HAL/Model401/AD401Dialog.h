// The model 401's "Hardware Configuration" dialog (template 1541): averaging
// and scan rate; the minimum scan interval is averaging / r, where r is the
// rate, divided by 5 x the number of channels scanned when there are several.
#pragma once

#include "HAL/Implementation/ScanSettingsDialog.h"

namespace Orvik::HAL::Implementation {

class CConverter401;

class CAD401Dialog : public AScanSettingsDialog {
public:
    static constexpr char Caption[] = "Hardware Configuration";

    /// Copies the device's settings and scan interval.
    explicit CAD401Dialog(CConverter401& device);

    std::int32_t TemplateGet() const override { return Host::Dialog::Converter401; }
    const char* CaptionGet() const override { return Caption; }
    bool DiscardShown() const override { return false; }

protected:
    double _IntervalOf(const Values& values) override;
    /// The library takes the averaging's low byte: 0 there cannot run.
    bool _AveragingRefused(std::uint32_t averaging) const override;
    /// Also the rate into both rate fields of the library block and the
    /// averaging's low byte into its averaging byte.
    void _Write(const Values& values) override;

private:
    CConverter401& _Device;
};

} // namespace Orvik::HAL::Implementation
