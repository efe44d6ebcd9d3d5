// Configurations the editor's model tests share.
#pragma once

#include <string>

#include "Admin/ConfigTree.h"
#include "config/Manager.h"
#include "qvtest/ConfigSamples.h"

namespace admintest {

using namespace Orvik::Config;

/// A device of `kind` and `id` with no entries.
inline Node::CHardware Device(std::uint16_t kind, std::uint16_t id)
{
    return ConfigSamples::Hardware(kind, false, id);
}

/// An input record of `code` wired to `connection`.
inline Node::CInput Input(std::uint16_t id, std::int16_t code, std::uint16_t connection)
{
    Node::CInput input = ConfigSamples::Input(id, code, code);
    input.connection = connection;
    input.calibration = Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {0.0, 1.0}}});
    return input;
}

inline Node::COutput Output(std::uint16_t id, std::uint16_t code, std::uint16_t connection)
{
    Node::COutput output = ConfigSamples::Output(id, code);
    output.connection = connection;
    return output;
}

/// Parallel DIO 3 (Signal 12 on digital input 2, Negative Logic output 20 on
/// digital output 7), then model 201 1 (type K 10 on analog input 0).
inline CManager Bench()
{
    CManager configuration;
    Node::CHardware dio = Device(2, 3);
    dio.block.digitalInputs[12] = {2, 0, 0.0, 0.0};
    dio.block.digitalOutputs[20] = {7, 0, 0.0, 0.0};
    configuration.hardware.push_back(dio);
    Node::CHardware converter = Device(1, 1);
    converter.block.analogInputs[10] = {0, 0, 0.0, 0.0};
    configuration.hardware.push_back(converter);
    configuration.inputs.push_back(Input(12, 4, 3));
    configuration.inputs.push_back(Input(10, 8, 1));
    configuration.outputs.push_back(Output(20, 1, 3));
    return configuration;
}

/// The tree as indented lines: two blanks per level, text only.
inline std::string Picture(const Orvik::Quorvane::Admin::CTreeNode& node, int depth = 0)
{
    std::string text = std::string(2 * static_cast<std::size_t>(depth), ' ') + node.text + "\n";
    for (const auto& child : node.children)
        text += Picture(*child, depth + 1);
    return text;
}

} // namespace admintest
