// The property the document reader must have on any bytes: it either reads a
// document or throws one of its documented errors, and a document it read
// writes a body that reads back to the same body. Shared by the libFuzzer
// target and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "config/Manager.h"
#include "xstl/exceptions.h"

namespace ConfigFuzz {

/// Checks one input taken as a document body; returns what went wrong, empty
/// when all is well. Exceptions other than the reader's own propagate.
inline std::string CheckBody(const std::uint8_t* data, std::size_t size)
{
    Orvik::Config::CManager doc;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        doc.Read(in);
    } catch (const xstl::io_error&) { // bad_checksum included
        return {};
    } catch (const xstl::version_conflict<float>&) {
        return {};
    }

    std::ostringstream first;
    try {
        doc.Write(first);
    } catch (const xstl::io_error&) {
        // Codes no stored form can carry are refused; nothing else may fail.
        return {};
    }
    Orvik::Config::CManager again;
    std::istringstream back(first.str());
    try {
        again.Read(back);
    } catch (const std::exception& e) {
        return std::string("the written body does not read back: ") + e.what();
    }
    std::ostringstream second;
    again.Write(second);
    if (second.str() != first.str()) return "the written body changes on a second round trip";
    return {};
}

} // namespace ConfigFuzz
