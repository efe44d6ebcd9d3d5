// Helpers of the subset model's tests: document files from bodies, their
// plain bytes back, and a small one-device model to reduce.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/Scramble.h"
#include "qvtest/TempPath.h"
#include "subset/SubsetConfig.h"

namespace SubsetTest {

namespace fs = std::filesystem;
using namespace Orvik::Subset;

inline std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void Put(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// A fresh folder for each test's files.
class CFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _folder = qvtest::TempPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }

    fs::path _folder;
};

/// Writes a document file: a prefix, the body, scrambled.
inline void PutDocument(const fs::path& path, const std::string& body)
{
    std::string bytes = std::string("\x01\x02\0\0", 4) + body;
    Orvik::Config::Scramble(bytes.data(), bytes.size());
    Put(path, bytes);
}

/// A document file's bytes unscrambled, prefix included.
inline std::string Plain(const fs::path& path)
{
    std::string bytes = Contents(path);
    Orvik::Config::Unscramble(bytes.data(), bytes.size());
    return bytes;
}

/// One input of the sample model: id, descriptor and reference.
struct Probe {
    std::uint16_t id;
    std::uint16_t channel;
    std::uint16_t subchannel;
    std::uint8_t visible = 1;
    std::uint16_t reference = 0;
};

/// A one-device document whose inputs are the probes in the order given; the
/// analog-input table lists them in `tableOrder` (ids), or in input order.
inline CSubsetConfig Model(std::uint16_t kind, const std::vector<Probe>& probes,
                           const std::vector<std::uint16_t>& tableOrder = {})
{
    CSubsetConfig model;
    CSubsetHardware device;
    device.kind = kind;
    device.extended = kind / 10 == 1;
    device.hardwareId = 1;
    device.text = "device";
    device.parameters.assign(static_cast<std::size_t>(CSubsetConfig::ParameterLength(device) < 0
                                                          ? 0
                                                          : CSubsetConfig::ParameterLength(device)),
                             '\xFF');
    device.tables[3].push_back({90, 4, 0, 0.0, 0.0});
    for (const Probe& p : probes) {
        CSubsetInput input;
        input.id = p.id;
        input.name = "probe " + std::to_string(p.id);
        input.visible = p.visible;
        input.referenceId = p.reference;
        input.implementation = 8;
        input.connection = 1;
        model.inputs.push_back(input);
    }
    const auto entry = [&](std::uint16_t id) {
        for (const Probe& p : probes)
            if (p.id == id) device.tables[0].push_back({id, p.channel, p.subchannel, 1.0, device.extended ? 2.0 : 0.0});
    };
    if (tableOrder.empty())
        for (const Probe& p : probes)
            entry(p.id);
    else
        for (std::uint16_t id : tableOrder)
            entry(id);
    model.hardware.push_back(device);
    return model;
}

/// Sets a little-endian u16 of the device's parameter block.
inline void SetParameter(CSubsetConfig& model, std::size_t offset, std::uint16_t value)
{
    model.hardware.front().parameters[offset] = static_cast<char>(value & 0xFF);
    model.hardware.front().parameters[offset + 1] = static_cast<char>(value >> 8);
}

} // namespace SubsetTest
