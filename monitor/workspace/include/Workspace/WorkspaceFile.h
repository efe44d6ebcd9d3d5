// The text of a workspace file (.qvw) after the placement prefix: CR LF lines
//   configuration path
//   "<n> Inputs", then n records in rising id: id, alias, default unit code,
//       and for a differential thermocouple three more: fixed-reference flag
//       (1 fixed, 0 probe), fixed temperature (%g), reference probe id (0 none)
//   active document path or "none"
//   "<m> Documents", then m member paths
//   "calibration file", "hardware settings file", "alarm file" (quoted)
// The reader takes the whole text before anything is applied.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvik::Quorvane::Workspace {

/// The calibration and hardware lines when no file is in use.
inline constexpr char NoCalibration[] = "no_cal_loaded";
inline constexpr char NoHardwareSettings[] = "no_qvh_loaded";
inline constexpr char NoActiveDocument[] = "none";

struct InputRecord {
    /// A differential thermocouple's reference side.
    struct Reference {
        bool fixed = true;
        double temperature = 0.0; ///< in the input's default units (°C when those are none)
        std::uint16_t probe = 0;  ///< 0: no reference probe
    };
    std::uint16_t id = 0;
    std::string alias;
    std::int64_t units = 0; ///< the unit code as stored
    std::optional<Reference> reference;
};

struct WorkspaceRecord {
    std::string configuration;
    std::vector<InputRecord> inputs;
    std::string active = NoActiveDocument;
    std::vector<std::string> members;
    std::string calibration = NoCalibration;
    std::string hardware = NoHardwareSettings;
    std::string alarm;
};

class CWorkspaceFile {
public:
    /// Whether the engine's input of this id is a differential thermocouple;
    /// nullopt when the engine has no such input.
    using Shape = std::function<std::optional<bool>(std::uint16_t id)>;

    /// The text, every line ended by CR LF. Control characters inside an
    /// alias (CR and LF among them) are written as blanks so that every later
    /// line stays in step and the alias reads back.
    static std::string Write(const WorkspaceRecord& record);
    /// Reads the text (CR bytes are dropped, so LF-only text reads the same).
    /// An alias with a control character or a fixed reference that is no
    /// finite number is damage like any other. Throws xstl::io_error saying
    /// what does not fit.
    static WorkspaceRecord Read(std::string_view text, const Shape& differential);
};

} // namespace Orvik::Quorvane::Workspace
