// The subset tool's own model of a configuration document (.qvc): plain
// vectors in file order, read and written in the document's binary form, and
// the reduction that keeps chosen probes with the inputs they need.
//
// Body: version byte 20, tagged sections (0 inputs, followed by the untagged
// polynomial table when an input needs it; 1 outputs; 2 hardware; any other
// tag is skipped by its size fields), the end mark 0xFFFF and the u32 count of
// the bytes from the version byte through the end mark. Every record stands
// behind a u32 size field that readers ignore. The file is a 4-byte prefix
// and the body, scrambled as a whole.
//
// Nothing here throws to the caller: every operation answers a result code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace Orvik::Subset {

/// Results of the model's operations.
enum Result : int {
    Done = 0,
    BadVersion = 1,     ///< the version byte is not 20
    BadCount = 2,       ///< the stored byte count does not match
    BadStream = 3,      ///< the data ended early or a count/length exceeds it
    NotWritten = 4,     ///< the target could not be written
    NotOpened = 5,      ///< the file cannot be opened (missing, not a regular file)
    NothingToSave = 6,  ///< empty selection or a position outside the inputs
    NotOneDevice = 7,   ///< the document has not exactly one hardware record
    NoDescriptor = 8,   ///< an input to keep has no analog-input descriptor
    BadParameters = 9,  ///< the parameter block is not of its device type's length
    NoteRange = 15,     ///< saved; the model 201's channels leave gaps
    NoteReference = 16, ///< saved; a visible input was added as a hidden reference
};

struct SubsetDescriptor {
    std::uint16_t key = 0; ///< id of the input or output described
    std::uint16_t channel = 0;
    std::uint16_t subchannel = 0;
    double value = 0.0;
    double secondValue = 0.0; ///< stored only in the extended form
    bool operator==(const SubsetDescriptor&) const = default;
};

struct CSubsetHardware {
    static constexpr int AnalogInputs = 0;

    std::uint16_t kind = 0; ///< device type code, plus 10 in the extended form
    bool extended = false;  ///< kind / 10 == 1
    std::uint16_t hardwareId = 0;
    std::string text;
    /// Analog inputs, analog outputs, digital inputs, digital outputs.
    std::vector<SubsetDescriptor> tables[4];
    std::vector<char> parameters;
    bool operator==(const CSubsetHardware&) const = default;
};

struct CSubsetSegment {
    double bound = 0.0;
    std::vector<double> coefficients;
    bool operator==(const CSubsetSegment&) const = default;
};

struct CSubsetCalibration {
    std::uint8_t logarithmic = 0;
    std::vector<CSubsetSegment> segments;
    bool operator==(const CSubsetCalibration&) const = default;
};

struct CSubsetInput {
    std::string name; ///< bytes as stored
    std::uint8_t visible = 1;
    std::uint16_t implementation = 0; ///< 22 read as 2201
    std::uint16_t connection = 0;
    std::uint16_t id = 0;
    std::uint16_t referenceId = 0; ///< 0: none
    double gain = 1.0;
    std::uint32_t defaultUnits = 0;
    CSubsetCalibration conversion;
    CSubsetCalibration user;
    bool needsPolynomial = false;
    bool operator==(const CSubsetInput&) const = default;

    /// Primary code 22 or 25 (the primary code of c above 100 is c / 100).
    static bool NeedsPolynomial(std::uint16_t implementation);
};

struct CSubsetOutput {
    std::uint16_t implementation = 0;
    std::uint16_t connection = 0;
    std::uint16_t id = 0;
    std::uint32_t value = 0;
    bool operator==(const CSubsetOutput&) const = default;
};

struct CSubsetPolynomialHalf {
    std::uint32_t code = 0; ///< 22 read as 2201
    double first = 0.0;
    double second = 0.0;
    std::vector<double> coefficients;
    bool operator==(const CSubsetPolynomialHalf&) const = default;
};

struct CSubsetPolynomial {
    CSubsetPolynomialHalf forward;
    CSubsetPolynomialHalf inverse;
    bool operator==(const CSubsetPolynomial&) const = default;
};

class CSubsetConfig {
public:
    std::vector<CSubsetOutput> outputs;
    std::vector<CSubsetInput> inputs;
    std::vector<CSubsetHardware> hardware;
    std::vector<CSubsetPolynomial> polynomials;
    bool needsPolynomials = false;

    bool operator==(const CSubsetConfig&) const = default;

    /// A document the reduction serves: one of exactly one instrument.
    bool OneInstrumentHolds() const { return hardware.size() == 1; }

    /// Parses a body into the model: Done, BadVersion, BadCount or BadStream.
    /// On failure the model stays as it was.
    int Read(std::istream& stream);
    /// Writes the body; sorts the inputs by id first. Done, or BadStream
    /// when the stream fails or the body outgrows its count field.
    int Write(std::ostream& stream);
    /// Reads a document file: Read's results, NotOpened when it is not a
    /// readable regular file, BadStream when it is shorter than its prefix.
    int Load(const std::filesystem::path& path);
    /// Writes a document file beside the target and renames it over; the
    /// saved file has no write bits. Done or NotWritten (old file kept), the
    /// system's reason then in `failure` (empty where it gave none).
    int Save(const std::filesystem::path& path, std::string* failure = nullptr);

    std::vector<std::string> InputNames() const;
    bool IsVisible(int position) const;

    /// Saves the selected inputs (positions into `inputs`, ascending) with the
    /// inputs they need as references to `path`. `unrecognised` is called
    /// when the device type has no known reference channels; the save goes
    /// on. The model is left as it was. A save that fails leaves the
    /// system's reason in `failure` (Save).
    int Reduce(const std::filesystem::path& path, const std::vector<int>& positions,
               const std::function<void()>& unrecognised = {}, std::string* failure = nullptr) const;

    /// The sorted keys of the inputs that the device's parameter block names
    /// as reference channels; `recognised` false for type 2 or an unknown
    /// type. Requires the block's length to have been checked.
    static std::vector<std::uint16_t> ReferenceIdsFromParameters(const CSubsetHardware& record, bool& recognised);
    /// The parameter block length the device type requires; -1 for none.
    static int ParameterLength(const CSubsetHardware& record);
};

} // namespace Orvik::Subset
