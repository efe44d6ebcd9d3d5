// The property the document reader must have on any bytes: it either reads a
// document or throws one of its documented errors, the same whether its
// stream can seek or not, and a document it read writes a body that reads
// back to the same body. Shared by the libFuzzer
// target and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>

#include "config/Manager.h"
#include "xstl/exceptions.h"

namespace ConfigFuzz {

/// A stream buffer that cannot seek, as a pipe's: the reader cannot tell how
/// many bytes are left and must still not let a count size an allocation.
class CPipeBuffer : public std::streambuf {
public:
    CPipeBuffer(const std::uint8_t* data, std::size_t size) : _data(reinterpret_cast<const char*>(data), size)
    {
        setg(_data.data(), _data.data(), _data.data() + _data.size());
    }

private:
    std::string _data;
};

/// Reads a body; returns how it ended: "" read, else the kind of error.
inline std::string Outcome(std::istream& in, Orvik::Config::CManager& doc)
{
    try {
        doc.Read(in);
    } catch (const xstl::bad_checksum&) {
        return "bad_checksum";
    } catch (const xstl::io_error&) {
        return "io_error";
    } catch (const xstl::version_conflict<float>&) {
        return "version_conflict";
    }
    return {};
}

/// Checks one input taken as a document body; returns what went wrong, empty
/// when all is well. Exceptions other than the reader's own propagate.
inline std::string CheckBody(const std::uint8_t* data, std::size_t size)
{
    Orvik::Config::CManager doc;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const std::string outcome = Outcome(in, doc);

    // The same bytes from a stream of unknown size end the same way.
    Orvik::Config::CManager piped;
    CPipeBuffer pipe(data, size);
    std::istream pipeStream(&pipe);
    const std::string pipeOutcome = Outcome(pipeStream, piped);
    if (pipeOutcome != outcome)
        return "a seekable stream gives '" + outcome + "', an unseekable one '" + pipeOutcome + "'";
    if (!outcome.empty()) return {};

    std::ostringstream first;
    try {
        doc.Write(first);
    } catch (const xstl::io_error&) {
        // Codes no stored form can carry are refused; nothing else may fail.
        return {};
    }
    std::ostringstream fromPipe;
    piped.Write(fromPipe);
    if (fromPipe.str() != first.str()) return "an unseekable stream reads another document";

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
