// The configuration document (.qvc): the hardware, input, output and
// thermocouple polynomial records that describe the instrument.
//
// Body (little-endian):
//   u8 version 20,
//   sections, each: u16 tag (2 hardware, 0 inputs, 1 outputs), u32 count n,
//     n times (u32 size, record); unknown tags are skipped by their sizes,
//     the sizes of known sections are not used,
//   right after the inputs section when any input's primary code is 22 or
//     25: the untagged polynomial table (u32 count, per record u32 size and
//     the record),
//   u16 end mark 0xFFFF,
//   u32 the number of body bytes before this field.
// File: a 4-byte random prefix (0..32767, ignored by readers) and the body,
// all of it passed through the scrambling chain of config/Scramble.h.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "config/Hardware.h"
#include "config/Input.h"
#include "config/Output.h"
#include "config/Polynomial.h"

namespace Orvik::Config {

class CManager {
public:
    static constexpr unsigned char Version = 20;

    /// An empty document; with a path, the document read from that file.
    explicit CManager(const std::string& path = "");

    /// Parses a body at the stream's position. Sections met replace their
    /// vectors; kinds the body lacks keep their content. On failure the
    /// document is unchanged: version_conflict<float> "File version",
    /// bad_checksum "Stream" for a wrong stored length, io_error for a
    /// stream failure or a count or length beyond the data.
    void Read(std::istream& stream);
    /// Reads and unscrambles a file and parses its body; invalid_argument
    /// "file" when it cannot be opened, io_error when shorter than the prefix.
    void Read(const std::string& path);
    /// Writes the body; io_error on failure.
    void Write(std::ostream& stream) const;
    /// Saves the complete file without ever damaging the existing one:
    /// invalid_argument "file" when it cannot be created, io_error for any
    /// later failure.
    void Write(const std::string& path) const;
    /// The complete file as Write(path) stores it: a fresh prefix and the
    /// body, scrambled; io_error when the body cannot be written.
    std::string FileBytesGet() const;
    /// Parses the complete file's bytes as Read(path) does after reading
    /// them: io_error when shorter than the prefix, else as Read(stream).
    void FileBytesRead(std::string bytes);

    /// True when any of the records needs the polynomial table by its primary
    /// code: what needsPolynomials says after Read, and also right for
    /// records made or changed in memory.
    static bool CheckForThermocouplePolynomials(const std::vector<Node::CInput>& inputs);

    std::vector<Node::COutput> outputs;
    std::vector<Node::CInput> inputs;
    std::vector<Node::CHardware> hardware;
    std::vector<Node::CPolynomial> polynomials;
    /// The document carries the polynomial table (set by Read from the inputs).
    bool thermocouplePolynomials = false;
    /// The extended flag of the first hardware record read.
    bool firstHardwareExtended = false;
};

} // namespace Orvik::Config
