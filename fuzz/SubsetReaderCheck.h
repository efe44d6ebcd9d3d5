// The property the subset tool's reader must share with the core's on any
// bytes taken as a document body: the same outcome (read, wrong version,
// wrong byte count, damaged data), the same whether the stream can seek or
// not, never an exception, and a body it read writes a body that reads back
// to the same model. Shared by the libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "ConfigReaderCheck.h"
#include "subset/SubsetConfig.h"

namespace SubsetFuzz {

/// The subset reader's result for the core reader's outcome.
inline int ExpectedResult(const std::string& coreOutcome)
{
    if (coreOutcome.empty()) return Orvik::Subset::Done;
    if (coreOutcome == "version_conflict") return Orvik::Subset::BadVersion;
    if (coreOutcome == "bad_checksum") return Orvik::Subset::BadCount;
    return Orvik::Subset::BadStream;
}

/// Checks one input; returns what went wrong, empty when all is well.
inline std::string CheckBody(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Orvik::Config::CManager core;
    std::istringstream coreIn(bytes);
    const int expected = ExpectedResult(ConfigFuzz::Outcome(coreIn, core));

    Orvik::Subset::CSubsetConfig model;
    std::istringstream in(bytes);
    const int result = model.Read(in);
    if (result != expected)
        return "the subset reader gives " + std::to_string(result) + ", the core's outcome is " +
               std::to_string(expected);

    // Models are compared by the bodies they write: a stored NaN is unequal
    // to itself.
    const auto body = [](Orvik::Subset::CSubsetConfig& m, std::string& out) {
        std::ostringstream stream;
        const int written = m.Write(stream);
        out = stream.str();
        return written;
    };
    Orvik::Subset::CSubsetConfig piped;
    ConfigFuzz::CPipeBuffer pipe(data, size);
    std::istream pipeStream(&pipe);
    if (piped.Read(pipeStream) != result) return "an unseekable stream ends another way";
    if (result != Orvik::Subset::Done) return {};

    std::string first;
    std::string fromPipe;
    if (body(model, first) != Orvik::Subset::Done) return "a model read does not write";
    body(piped, fromPipe);
    if (fromPipe != first) return "an unseekable stream reads another model";
    Orvik::Subset::CSubsetConfig again;
    std::istringstream back(first);
    if (again.Read(back) != Orvik::Subset::Done) return "the written body does not read back";
    std::string second;
    body(again, second);
    if (second != first) return "the written body changes on a second round trip";
    return {};
}

} // namespace SubsetFuzz
