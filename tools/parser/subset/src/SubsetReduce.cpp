// The reduction: a copy of the document that keeps the chosen inputs, the
// inputs they name as references (to any depth) and the reference channels
// the device's parameter block names, each input once, with its analog-input
// descriptor found by key.
#include "subset/SubsetConfig.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace Orvik::Subset {

namespace {

// Writes a smaller document from a loaded one-device document. Reduce checks positions, device and
// parameter block first, then ReferenceIdsFromParameters turns fields of the block into table
// keys. CReducer takes the selected positions, then those keys, and appends inputs and descriptors
// to its own copy in step. Its two flags tell Reduce to refuse with nothing written, or to add a
// note to a good save.
constexpr std::uint16_t None = 0xFFFF;
constexpr int ExtendedMark = 10;
// Compared with the whole stored kind, not with TypeOf: kind 11 is a Model201 by type (11 mod 10
// is 1) but gets no sub-channel check in Reduce.
constexpr std::uint16_t PlainModel201 = 1;

// Device type codes (stored kind mod 10).
enum DeviceType : int {
    Simulator = 0,
    Model201 = 1,
    Model301 = 3,
    Model401 = 4,
    SerialInstrument = 5,
    TarveloSerial = 6,
};

// Parameter block layouts: lengths and the offsets of the reference fields
// (each a little-endian u16, 0xFFFF for none).
constexpr int Model201BlockLength = 180;
constexpr std::size_t Model201Mode = 14;
constexpr std::uint16_t Model201DifferentialMode = 2;
constexpr std::size_t Model201FirstReference = 104; // channel, then sub-channel
constexpr std::size_t Model201SecondReference = 108;
constexpr std::size_t Model201ChannelReferences = 168; // sub-channel for channels 0-5
constexpr int Model201ReferencedChannels = 6;

struct ModelX01Layout {
    int length;
    std::size_t reference;         // channel, then sub-channel; none: (6, 0)
    std::size_t channelReferences; // sub-channel for channels 0 and 1
};
constexpr ModelX01Layout Model301Layout{56, 52, 48};
constexpr ModelX01Layout Model401Layout{88, 84, 80};
constexpr int ModelX01ReferencedChannels = 2;
constexpr int SerialBlockLength = 20;

constexpr std::uint16_t ColdJunctionChannel = 7;
constexpr std::uint16_t SecondReferenceChannel = 6;

// The cast to signed comes before the remainder, so a high stored kind gives a negative type that
// matches no case: 0xFFF5 is -11, and -11 % 10 is -1. Unsigned, 65525 % 10 would be 5, a
// SerialInstrument.
int TypeOf(const CSubsetHardware& record)
{
    return static_cast<std::int16_t>(record.kind) % ExtendedMark;
}

// A field that would run past the block's end reads as None, like a stored 0xFFFF. The casts to
// unsigned char keep a byte of 0x80 or more from being sign-extended over the other half.
std::uint16_t At(const std::vector<char>& block, std::size_t offset)
{
    if (offset + 2 > block.size()) return None;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(block[offset]) |
                                      (static_cast<unsigned char>(block[offset + 1]) << 8));
}

using Pair = std::pair<std::uint16_t, std::uint16_t>;

void ModelX01Pairs(const std::vector<char>& block, const ModelX01Layout& layout, std::vector<Pair>& pairs)
{
    pairs.emplace_back(ColdJunctionChannel, 0);
    if (At(block, layout.reference) == None)
        pairs.emplace_back(SecondReferenceChannel, 0);
    else
        pairs.emplace_back(At(block, layout.reference), At(block, layout.reference + 2));
    for (int c = 0; c < ModelX01ReferencedChannels; ++c) {
        const std::uint16_t sub = At(block, layout.channelReferences + 2 * c);
        if (sub != None) pairs.emplace_back(static_cast<std::uint16_t>(c), sub);
    }
}

// Builds the reduced copy of a one-device document.
class CReducer {
public:
    // Needs at least one device, and a source that outlives the reducer, which holds its inputs by
    // reference. Only the inputs and the analog-input table of the copy are emptied; the rest is
    // carried over.
    CReducer(const CSubsetConfig& source) : _source(source.inputs), _reduced(source)
    {
        _table = &_reduced.hardware.front().tables[CSubsetHardware::AnalogInputs];
        _sourceTable = source.hardware.front().tables[CSubsetHardware::AnalogInputs];
        _reduced.inputs.clear();
        _table->clear();
    }

    // The id is marked before its references are followed, so a chain leading back here stops. The
    // first arrival settles visibility: if input 1 names input 2 and both are selected in that
    // order, 2 goes in hidden and its own selection changes nothing.
    void Selected(int position)
    {
        // Already kept as an earlier input's reference: its own are in too.
        if (!_kept.insert(_source[static_cast<std::size_t>(position)].id).second) return;
        References(position);
        Append(position, false);
    }

    void DeviceReference(std::uint16_t key)
    {
        const int position = Find(key);
        // A key without an input is skipped and does not count as missing; Find runs first so that
        // it never enters _kept.
        if (position < 0 || !_kept.insert(key).second) return;
        References(position);
        Append(position, false);
    }

    CSubsetConfig& Reduced() { return _reduced; }
    bool Missing() const { return _missing; }
    bool Note() const { return _note; }

private:
    int Find(std::uint16_t id) const
    {
        for (std::size_t j = 0; j < _source.size(); ++j)
            if (_source[j].id == id) return static_cast<int>(j);
        return -1;
    }

    // The inputs `position` needs, followed along the chain and appended
    // farthest first, hidden: each ahead of the input that needs it.
    void References(int position)
    {
        std::vector<int> chain;
        for (int at = position;;) {
            const CSubsetInput& input = _source[static_cast<std::size_t>(at)];
            const std::uint16_t reference = input.referenceId;
            // Stops at no reference (0), at a self-reference and at an id already kept, which also
            // ends a circle: 1 naming 2 and 2 naming 1 adds only 2.
            if (reference == 0 || reference == input.id || _kept.count(reference)) break;
            const int next = Find(reference);
            if (next < 0) break;
            _kept.insert(reference);
            chain.push_back(next);
            at = next;
        }
        // The chain holds the nearest reference first: with 1 naming 2 and 2 naming 3 it is 2, 3.
        // Walked backwards, the table gets 3, 2, and then 1 from the caller.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            Append(*it, true);
    }

    void Append(int position, bool asReference)
    {
        CSubsetInput input = _source[static_cast<std::size_t>(position)];
        const auto descriptor = std::find_if(_sourceTable.begin(), _sourceTable.end(),
                                             [&](const SubsetDescriptor& d) { return d.key == input.id; });
        // Neither list grows without a descriptor, so the reduced inputs and table stay in step.
        // Reduce sees the flag later and returns NoDescriptor before saving.
        if (descriptor == _sourceTable.end()) {
            _missing = true;
            return;
        }
        if (asReference) {
            _note |= input.visible != 0;
            input.visible = 0;
        }
        _reduced.inputs.push_back(std::move(input));
        _table->push_back(*descriptor);
    }

    const std::vector<CSubsetInput>& _source;
    std::vector<SubsetDescriptor> _sourceTable;
    CSubsetConfig _reduced;
    std::vector<SubsetDescriptor>* _table = nullptr;
    std::set<std::uint16_t> _kept; // ids in the reduced copy, or on their way in
    bool _missing = false;
    bool _note = false;
};

// Neighbours in table order on one channel must have consecutive sub-channels.
bool Continuous(const std::vector<SubsetDescriptor>& table)
{
    // Only direct neighbours are compared: on channel 3, sub-channels 2, 3, 5 fail at 3 to 5, yet
    // 2 and 5 pass with another channel's entry between them.
    for (std::size_t k = 1; k < table.size(); ++k)
        if (table[k - 1].channel == table[k].channel && table[k].subchannel != table[k - 1].subchannel + 1)
            return false;
    return true;
}

} // namespace

int CSubsetConfig::ParameterLength(const CSubsetHardware& record)
{
    switch (TypeOf(record)) {
    case Simulator:
    case Model201:
        return Model201BlockLength;
    case Model301:
        return Model301Layout.length;
    case Model401:
        return Model401Layout.length;
    case SerialInstrument:
    case TarveloSerial:
        return SerialBlockLength;
    default:
        return -1;
    }
}

// Collects (channel, sub-channel) pairs by device type, then looks each up in the device's
// analog-input table; pairs without an entry are dropped. When recognised comes back false, the
// result is empty.
std::vector<std::uint16_t> CSubsetConfig::ReferenceIdsFromParameters(const CSubsetHardware& record, bool& recognised)
{
    recognised = true;
    const std::vector<char>& block = record.parameters;
    std::vector<Pair> pairs;
    switch (TypeOf(record)) {
    case Simulator:
    case Model201:
        if (At(block, Model201Mode) == Model201DifferentialMode) {
            pairs.emplace_back(ColdJunctionChannel, 0);
            pairs.emplace_back(SecondReferenceChannel, 0);
        }
        for (std::size_t offset : {Model201FirstReference, Model201SecondReference})
            if (At(block, offset) != None) pairs.emplace_back(At(block, offset), At(block, offset + 2));
        for (int c = 0; c < Model201ReferencedChannels; ++c) {
            const std::uint16_t sub = At(block, Model201ChannelReferences + 2 * c);
            if (sub != None) pairs.emplace_back(static_cast<std::uint16_t>(c), sub);
        }
        break;
    case Model301:
        ModelX01Pairs(block, Model301Layout, pairs);
        break;
    case Model401:
        ModelX01Pairs(block, Model401Layout, pairs);
        break;
    case SerialInstrument:
    case TarveloSerial:
        break;
    default:
        recognised = false;
        break;
    }

    // Pair values count as signed 16-bit numbers: above 32767 nothing matches.
    std::vector<std::uint16_t> keys;
    const auto& table = record.tables[CSubsetHardware::AnalogInputs];
    for (const auto& [channel, subchannel] : pairs) {
        const int c = static_cast<std::int16_t>(channel);
        const int s = static_cast<std::int16_t>(subchannel);
        const auto found = std::find_if(table.begin(), table.end(),
                                        [&](const SubsetDescriptor& d) { return d.channel == c && d.subchannel == s; });
        if (found != table.end()) keys.push_back(found->key);
    }
    // Two pairs can find the same entry, such as (6, 0) from differential mode and from a
    // reference field. unique drops only adjacent repeats, hence the sort.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

int CSubsetConfig::Reduce(const std::filesystem::path& path, const std::vector<int>& positions,
                          const std::function<void()>& unrecognised, std::string* failure) const
{
    if (positions.empty() || positions.size() > inputs.size()) return NothingToSave;
    for (int position : positions)
        if (position < 0 || static_cast<std::size_t>(position) >= inputs.size()) return NothingToSave;
    if (!OneInstrumentHolds()) return NotOneDevice;
    const CSubsetHardware& device = hardware.front();
    const int length = ParameterLength(device);
    if (length >= 0 && device.parameters.size() != static_cast<std::size_t>(length)) return BadParameters;

    bool recognised = true;
    const std::vector<std::uint16_t> deviceKeys = ReferenceIdsFromParameters(device, recognised);
    CReducer reducer(*this);
    for (int position : positions)
        reducer.Selected(position);
    for (std::uint16_t key : deviceKeys)
        reducer.DeviceReference(key);
    if (reducer.Missing()) return NoDescriptor;

    // Reached only when the reduction succeeded. The callback has no return value to stop the save
    // with, and may be empty.
    if (!recognised && unrecognised) unrecognised();
    CSubsetConfig& reduced = reducer.Reduced();
    // Judged before Save, which is not const and may alter the copy. Device references count too,
    // as they share the table.
    const bool gaps = device.kind == PlainModel201 && reduced.inputs.size() > 1 &&
                      !Continuous(reduced.hardware.front().tables[CSubsetHardware::AnalogInputs]);
    const int saved = reduced.Save(path, failure);
    // One result carries one message: a failed save outranks both notes, and the range note
    // outranks the reference note.
    if (saved != Done) return saved;
    if (gaps) return NoteRange;
    return reducer.Note() ? NoteReference : Done;
}

} // namespace Orvik::Subset
