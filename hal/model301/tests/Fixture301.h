// A model 301 device on the AD_USB stand-in under test.
#pragma once

#include <initializer_list>

#include "HAL/Model301/Converter301.h"
#include "qvtest/ConverterFixture.h"
#include "qvtest/UsbConverterStandIn.h"

namespace Model301Test {

namespace A = Orvik::HAL::Implementation::AD301;
using Orvik::HAL::Implementation::AD301Settings;
using Orvik::HAL::Implementation::CConverter301;

/// Settings that scan fast: averaging 4, discard 1, 1024 Hz.
inline AD301Settings FastSettings(std::uint32_t averaging = 4, std::uint32_t discard = 1)
{
    // A fresh block is all zeros, which the device would have to repair, so the defaults come
    // first and the three scan fields are set over them.
    AD301Settings settings;
    CConverter301::DefaultsWrite(settings);
    // The highest rate the converter takes: two probes at 4 + 1 readings each need only about 10
    // ms a pass.
    settings.Set(A::Rate, 1024.0);
    settings.Set(A::Averaging, averaging);
    settings.Set(A::Discard, discard);
    return settings;
}

inline Orvik::HAL::Config::CManager Block(std::initializer_list<qvtest::Position> positions,
                                          const AD301Settings& settings = FastSettings())
{
    // The qualification matters, since an unqualified call would consider this function as well.
    return qvtest::Block(positions, settings);
}

using Fixture301 = qvtest::TConverterFixture<CConverter301, qvtest::CUsbConverterStandIn>;

} // namespace Model301Test
