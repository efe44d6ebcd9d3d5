// The input monitor file (.qvi) after the frame placement that every document
// file begins with. All integers little-endian:
//
//   configuration path   counted text (stream/CStringForm.h), UTF-8
//   bar layout           u32 byte count, then the frame's saved layout bytes
//   input count n        u32
//   input ids            n x u16, in the watched list's order
//   report column width  i32
//   chart settings       64 bytes, the record raw (Input/ChartSettings.h)
//   chart panel word     i32, the legend's docking word
//   display unit         i32, a unit code
//
// Counts and lengths are checked against the bytes left before anything is
// allocated; a damaged file throws xstl::io_error.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "Input/ChartSettings.h"

namespace Orvik::Quorvane::Input {

struct InputMonitorFile {
    /// The legend's docking word of a new monitor.
    static constexpr std::int32_t PanelPlacementDefault = 0x203;
    static constexpr std::int32_t ColumnWidthDefault = 40;

    std::string configurationPath;
    std::vector<char> barLayout;
    std::vector<std::uint16_t> ids;
    std::int32_t columnWidth = ColumnWidthDefault;
    ChartSettings settings;
    std::int32_t panelPlacement = PanelPlacementDefault;
    std::int32_t displayUnit = 0;

    bool operator==(const InputMonitorFile&) const = default;

    void Write(std::ostream& stream) const;
    /// Reads every field; the record is taken as stored (the caller validates).
    void Read(std::istream& stream);
};

} // namespace Orvik::Quorvane::Input
