// The configuration as a tree: "Devices", under it one node per device with
// its four channel groups and their channels, and under each channel the
// inputs and outputs wired to it. Every node carries a datum: the node kind
// in the high 16 bits, a number (id, group or channel) in the low 16 bits.
// The tree is filled once and then changed node by node; observers (the tree
// widget) follow each change.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "config/Manager.h"

namespace Orvik::Quorvane::Admin {

/// Node kinds (the datum's high word).
namespace NodeKind {
enum : std::uint16_t { Plain = 0, Device = 100, Channel = 110, Input = 200, Output = 300 };
}

/// Channel groups under a device (the group node's number).
namespace Group {
enum : std::uint16_t { AnalogInputs = 0, DigitalInputs = 1, AnalogOutputs = 2, DigitalOutputs = 3 };
}

inline constexpr std::uint32_t Datum(std::uint16_t kind, std::uint16_t number)
{
    return (static_cast<std::uint32_t>(kind) << 16) | number;
}

class CTreeNode {
public:
    CTreeNode(std::string text, std::uint32_t datum, CTreeNode* parent)
        : text(std::move(text)), datum(datum), parent(parent)
    {
    }

    std::uint16_t KindGet() const { return static_cast<std::uint16_t>(datum >> 16); }
    std::uint16_t NumberGet() const { return static_cast<std::uint16_t>(datum & 0xFFFFu); }
    /// The first child whose number is `number`.
    CTreeNode* ChildFind(std::uint16_t number) const;

    std::string text;
    std::uint32_t datum;
    CTreeNode* parent;
    std::vector<std::unique_ptr<CTreeNode>> children;
};

/// Told of every change after it happened (removal: before).
class ITreeObserver {
public:
    virtual ~ITreeObserver() = default;
    virtual void NodeInserted(CTreeNode& node) = 0;
    virtual void NodeRemoving(CTreeNode& node) = 0;
    virtual void NodeTextChanged(CTreeNode& node) = 0;
};

class CConfigTree {
public:
    CConfigTree();

    CTreeNode& RootGet() { return _root; }
    void ObserverSet(ITreeObserver* observer) { _observer = observer; }

    /// A node for every hardware, input and output record, in this order.
    /// A record that cannot be shown is left out and the others are shown;
    /// false when one was left out.
    bool Fill(const Config::CManager& configuration);

    /// The device node with its groups and channels; invalid_argument
    /// "implementation" (nothing added) for an unknown type.
    CTreeNode& HardwareInsert(const Config::Node::CHardware& hardware);
    /// The input under the channel its descriptor names; invalid_argument
    /// "Node" (nothing added) when its device, entry or channel is missing.
    CTreeNode& InputInsert(const Config::CManager& configuration, const Config::Node::CInput& input);
    /// The output under its channel of "Digital Outputs"; as InputInsert.
    CTreeNode& OutputInsert(const Config::CManager& configuration, const Config::Node::COutput& output);

    /// The first node of the kind whose number is `id` (depth first).
    CTreeNode* NodeFind(std::uint16_t kind, std::uint16_t id);
    /// Removes the node with its whole subtree.
    void NodeRemove(CTreeNode& node);
    void NodeTextSet(CTreeNode& node, const std::string& text);

private:
    CTreeNode& _Append(CTreeNode& parent, std::string text, std::uint32_t datum);
    CTreeNode& _PointInsert(const Config::CManager& configuration, std::uint16_t connection, std::uint16_t id,
                            std::uint16_t group, std::uint32_t datum, std::string text);

    CTreeNode _root;
    ITreeObserver* _observer = nullptr;
};

/// The hardware record of the id, or null.
Config::Node::CHardware* HardwareFind(Config::CManager& configuration, std::uint16_t id);
const Config::Node::CHardware* HardwareFind(const Config::CManager& configuration, std::uint16_t id);

/// The descriptor table of a device that holds an input of the code: digital
/// inputs for a signal (code 4), else analog inputs.
HAL::Config::CManager::Table& InputTable(HAL::Config::CManager& block, int code);
const HAL::Config::CManager::Table& InputTable(const HAL::Config::CManager& block, int code);

/// The place of the point record `id` and the device its connection names;
/// invalid_argument "ID" when either is missing.
template <class Record>
std::pair<std::size_t, const Config::Node::CHardware*> PointFind(const Config::CManager& configuration,
                                                                 const std::vector<Record>& records, std::uint16_t id)
{
    for (std::size_t index = 0; index < records.size(); ++index)
        if (records[index].id == id) {
            const Config::Node::CHardware* hardware = HardwareFind(configuration, records[index].connection);
            if (hardware == nullptr) break;
            return {index, hardware};
        }
    throw std::invalid_argument("ID");
}

/// Files a point's descriptor entry under `id` with the channel and
/// sub-channel. The entry an edited point had under `formerId` in `former`
/// moves, its values kept; else an entry already under the id keeps its values.
void EntryFile(HAL::Config::CManager::Table& table, std::uint16_t id, HAL::Config::CManager::Table* former,
               std::uint16_t formerId, std::uint16_t channel, std::uint16_t subchannel);

/// The implementation code of a signal input.
inline constexpr int SignalCode = 4;

} // namespace Orvik::Quorvane::Admin
