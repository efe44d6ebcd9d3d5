// Output point of negative logic: stores the complement of the commanded
// level (1.0 − level, not below 0.0), which the hardware receives, and
// reports the level back un-inverted.
#pragma once

#include "output/Percent.h"

namespace Orvik::Output::Implementation {

class CNegativeLogic final : public CPercent {
public:
    CNegativeLogic(unsigned short id, unsigned short connection);
    ~CNegativeLogic() override;

    using CPercent::Get;
    /// 1.0 − the stored value, with the time of the last update.
    IO::Reading Get(Unit::Type units) const override;
    /// Stores 0.0 for a set flag and 1.0 for a clear one.
    void BooleanSet(bool on) override;
    using CPercent::Set;
    /// Stores 1.0 − value, not below 0.0 (a value below 0.0 is no error here).
    void Set(double value, Unit::Type units) override;
};

} // namespace Orvik::Output::Implementation
