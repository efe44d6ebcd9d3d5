// The demo's log manager file (.qvl) as the journeys that start the real
// program read and change it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "LogManager/LogManagerFile.h"
#include "Shell/Placement.h"

namespace demotest {

/// What the file holds after the frame placement.
inline Orvik::Quorvane::Database::LogManagerContent DemoLogManagerRead(const std::filesystem::path& file)
{
    using Orvik::Quorvane::Database::CLogManagerFile;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::istringstream body(bytes.substr(Orvik::Quorvane::Placement::Size));
    body.exceptions(std::ios::failbit | std::ios::badbit);
    Orvik::Quorvane::Database::LogManagerContent content;
    content.configurationPath = CLogManagerFile::PathRead(body);
    CLogManagerFile::BodyRead(body, content);
    return content;
}

/// The demo's log manager as saved while its log ran: the log starts with
/// the workspace.
inline void DemoLogRunningSet(const std::filesystem::path& file)
{
    using Orvik::Quorvane::Database::CLogManagerFile;
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    Orvik::Quorvane::Database::LogManagerContent content = DemoLogManagerRead(file);
    ASSERT_EQ(content.logs.size(), 1u);
    content.logs.front().active = true;
    std::ostringstream out;
    out << bytes.substr(0, Orvik::Quorvane::Placement::Size);
    CLogManagerFile::Write(out, content);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << out.str();
}

} // namespace demotest
