// What the configuration dialogs share: a refused field with its prompt, the
// prompts, and the reading of their number fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Admin/ConfigTree.h"
#include "config/Manager.h"

namespace Orvik::Quorvane {

/// A refused field: its control and the prompt shown under the fields (empty
/// where the dialog shows the fault otherwise, as the formula box does).
struct FieldFailure {
    int control;
    std::string message;
};

/// A type list's entry: the code it carries and the text it shows.
using TypeEntry = std::pair<int, std::string>;

inline constexpr char PromptInputId[] = "Please enter an integer between 1 and 65535.";
inline constexpr char PromptUnsigned16[] = "Please enter an integer between 0 and 65535.";
inline constexpr char PromptNumber[] = "Please enter a number.";
inline constexpr char PromptNoDevice[] = "No device has this id.";

/// The field's integer when it lies in [low, 65535].
std::optional<std::uint16_t> Unsigned16Read(std::string_view text, std::uint16_t low = 0);

/// The id a new record's form proposes: from `first` up, walking the records
/// until a pass finds the value free (ids 1 then 0 in that order would
/// otherwise leave 1 proposed); `first` again when every id is taken.
template <class Record, class IdOf>
std::uint16_t FreeIdGet(const std::vector<Record>& records, std::uint16_t first, IdOf idOf)
{
    std::uint32_t id = first;
    for (bool changed = true; changed && id <= 0xFFFF;) {
        changed = false;
        for (const Record& record : records)
            if (idOf(record) == id) {
                ++id;
                changed = true;
            }
    }
    return static_cast<std::uint16_t>(id > 0xFFFF ? first : id);
}

/// The wiring of an input or output as its dialog reads it.
struct PointWiring {
    /// The controls of both dialogs.
    enum Control : int { ConnectionControl = 1018, ChannelControl = 1019, SubChannelControl = 1020, IdControl = 1022 };
    std::uint16_t id = 0;
    std::uint16_t connection = 0;
    std::uint16_t channel = 0;
    std::uint16_t subChannel = 0;
};

/// Reads the id (from `lowestId`, refused with `idPrompt`; no other record
/// than the `edited` one may have it: `takenPrompt`), the connection (a
/// device's id), the channel and the sub-channel; the first refused field.
template <class Record>
std::optional<FieldFailure> PointWiringRead(const Config::CManager& configuration, const std::vector<Record>& records,
                                            std::optional<std::size_t> edited, const std::string& id,
                                            const std::string& connection, const std::string& channel,
                                            const std::string& subChannel, std::uint16_t lowestId, const char* idPrompt,
                                            const char* takenPrompt, PointWiring& wiring)
{
    const std::optional<std::uint16_t> idRead = Unsigned16Read(id, lowestId);
    if (!idRead) return FieldFailure{PointWiring::IdControl, idPrompt};
    for (std::size_t i = 0; i < records.size(); ++i)
        if (i != edited && records[i].id == *idRead) return FieldFailure{PointWiring::IdControl, takenPrompt};
    const std::optional<std::uint16_t> connectionRead = Unsigned16Read(connection);
    if (!connectionRead) return FieldFailure{PointWiring::ConnectionControl, PromptUnsigned16};
    if (Admin::HardwareFind(configuration, *connectionRead) == nullptr)
        return FieldFailure{PointWiring::ConnectionControl, PromptNoDevice};
    const std::optional<std::uint16_t> channelRead = Unsigned16Read(channel);
    if (!channelRead) return FieldFailure{PointWiring::ChannelControl, PromptUnsigned16};
    const std::optional<std::uint16_t> subChannelRead = Unsigned16Read(subChannel);
    if (!subChannelRead) return FieldFailure{PointWiring::SubChannelControl, PromptUnsigned16};
    wiring = {*idRead, *connectionRead, *channelRead, *subChannelRead};
    return std::nullopt;
}

} // namespace Orvik::Quorvane
