/*
 * Builds and keeps the tree that shows a configuration: devices under the root, four groups under
 * each device, channels under a group, and inputs and outputs under their channel. Points find
 * their place by walking the nodes that HardwareInsert made, so a device must be inserted before
 * its points. Changes after construction go through _Append, NodeRemove and NodeTextSet, which
 * tell the observer if there is one.
 */
#include "Admin/ConfigTree.h"

#include <algorithm>
#include <stdexcept>

#include "Admin/Names.h"

namespace Orvik::Quorvane::Admin {

namespace {

std::string PointText(const std::string& name, std::uint16_t id)
{
    return name + " (" + std::to_string(id) + ")";
}

// One template serves the const and the plain HardwareFind. The pointer leads into the hardware
// vector, so adding or removing devices can make it dangle. An unknown id gives null.
template <class Configuration, class Hardware> Hardware* HardwareOf(Configuration& configuration, std::uint16_t id)
{
    const auto found = std::find_if(configuration.hardware.begin(), configuration.hardware.end(),
                                    [id](const auto& hardware) { return hardware.block.id == id; });
    return found == configuration.hardware.end() ? nullptr : &*found;
}

} // namespace

// Looks at direct children only and compares numbers, not kinds; the first match wins and null
// means there is none.
CTreeNode* CTreeNode::ChildFind(std::uint16_t number) const
{
    for (const auto& child : children)
        if (child->NumberGet() == number) return child.get();
    return nullptr;
}

Config::Node::CHardware* HardwareFind(Config::CManager& configuration, std::uint16_t id)
{
    return HardwareOf<Config::CManager, Config::Node::CHardware>(configuration, id);
}

const Config::Node::CHardware* HardwareFind(const Config::CManager& configuration, std::uint16_t id)
{
    return HardwareOf<const Config::CManager, const Config::Node::CHardware>(configuration, id);
}

// Signal inputs live in the digital table and every other code in the analog one, so changing an
// input's type can move its entry between tables.
HAL::Config::CManager::Table& InputTable(HAL::Config::CManager& block, int code)
{
    return code == SignalCode ? block.digitalInputs : block.analogInputs;
}

const HAL::Config::CManager::Table& InputTable(const HAL::Config::CManager& block, int code)
{
    return code == SignalCode ? block.digitalInputs : block.analogInputs;
}

// Files a point's entry under its id, with new channels but the other descriptor values kept.
// Moving output 20 with value 4.5 to id 22 on another device erases 20 there and stores 22 here,
// still with 4.5.
void EntryFile(HAL::Config::CManager::Table& table, std::uint16_t id, HAL::Config::CManager::Table* former,
               std::uint16_t formerId, std::uint16_t channel, std::uint16_t subchannel)
{
    HAL::Config::AD201ProbeDescriptor descriptor;
    // An entry already under this id lends its values, unless the former entry found below
    // replaces them.
    if (const auto entry = table.find(id); entry != table.end()) descriptor = entry->second;
    if (former != nullptr)
        if (const auto entry = former->find(formerId); entry != former->end()) {
            // The copy must come before the erase, which destroys the entry. The erase in turn
            // comes before the final store, because former and table may be the same table and the
            // id may be unchanged.
            descriptor = entry->second;
            former->erase(entry);
        }
    descriptor.channel = channel;
    descriptor.subchannel = subchannel;
    table[id] = descriptor;
}

CConfigTree::CConfigTree() : _root("Devices", 0, nullptr) {}

// Devices go in first because points hang below their channels. The result is false if any record
// could not be shown.
bool CConfigTree::Fill(const Config::CManager& configuration)
{
    bool complete = true;
    // Each insertion is caught by itself, so one record that cannot be placed does not keep the
    // later ones out of the tree.
    const auto shown = [&complete](auto&& insert) {
        try {
            insert();
        } catch (const std::exception&) {
            complete = false;
        }
    };
    for (const auto& hardware : configuration.hardware)
        shown([&] { HardwareInsert(hardware); });
    for (const auto& input : configuration.inputs)
        shown([&] { InputInsert(configuration, input); });
    for (const auto& output : configuration.outputs)
        shown([&] { OutputInsert(configuration, output); });
    return complete;
}

// Nodes are held by pointer, so the returned reference stays good when the children vector grows.
// The observer is called after linking, when the node already has its parent.
CTreeNode& CConfigTree::_Append(CTreeNode& parent, std::string text, std::uint32_t datum)
{
    parent.children.push_back(std::make_unique<CTreeNode>(std::move(text), datum, &parent));
    CTreeNode& node = *parent.children.back();
    if (_observer != nullptr) _observer->NodeInserted(node);
    return node;
}

CTreeNode& CConfigTree::HardwareInsert(const Config::Node::CHardware& hardware)
{
    // The name and channel counts are fetched before the first _Append: an unknown kind throws
    // here and leaves no half-built device behind.
    const std::string text = PointText(HardwareTypeName(hardware.kind), hardware.block.id);
    const HAL::IID::CSpecifications channels = SpecificationsGet(hardware.kind);
    CTreeNode& device = _Append(_root, text, Datum(NodeKind::Device, hardware.block.id));
    const std::pair<const char*, std::uint32_t> groups[] = {
        {"Analog Inputs", channels.analogInputs},
        {"Digital Inputs", channels.digitalInputs},
        {"Analog Outputs", channels.analogOutputs},
        {"Digital Outputs", channels.digitalOutputs},
    };
    // Groups are numbered 0 to 3 in the order of the array above. _PointInsert searches by these
    // numbers, so the order must agree with the Group constants.
    std::uint16_t number = 0;
    for (const auto& [name, count] : groups) {
        CTreeNode& group = _Append(device, name, Datum(NodeKind::Plain, number++));
        for (std::uint32_t channel = 0; channel < count; ++channel)
            _Append(group, "Channel " + std::to_string(channel),
                    Datum(NodeKind::Channel, static_cast<std::uint16_t>(channel)));
    }
    return device;
}

// Appends a point below its channel, or throws if the device, the table entry or a node on the way
// is absent. Nothing is appended before all of them are found. An entry on channel 9 of a device
// with six analog inputs throws, since its channel nodes end at 5.
CTreeNode& CConfigTree::_PointInsert(const Config::CManager& configuration, std::uint16_t connection, std::uint16_t id,
                                     std::uint16_t group, std::uint32_t datum, std::string text)
{
    const Config::Node::CHardware* hardware = HardwareFind(configuration, connection);
    if (hardware == nullptr) throw std::invalid_argument("Node");
    const HAL::Config::CManager::Table& table = group == Group::DigitalOutputs  ? hardware->block.digitalOutputs
                                                : group == Group::DigitalInputs ? hardware->block.digitalInputs
                                                                                : hardware->block.analogInputs;
    const auto entry = table.find(id);
    if (entry == table.end()) throw std::invalid_argument("Node");
    CTreeNode* device = nullptr;
    for (const auto& child : _root.children)
        if (child->KindGet() == NodeKind::Device && child->NumberGet() == connection) {
            device = child.get();
            break;
        }
    CTreeNode* groupNode = device != nullptr ? device->ChildFind(group) : nullptr;
    CTreeNode* channel = groupNode != nullptr ? groupNode->ChildFind(entry->second.channel) : nullptr;
    if (channel == nullptr) throw std::invalid_argument("Node");
    return _Append(*channel, std::move(text), datum);
}

CTreeNode& CConfigTree::InputInsert(const Config::CManager& configuration, const Config::Node::CInput& input)
{
    const std::uint16_t group = input.implementation == SignalCode ? Group::DigitalInputs : Group::AnalogInputs;
    return _PointInsert(configuration, input.connection, input.id, group, Datum(NodeKind::Input, input.id),
                        PointText(InputImplementationName(input.implementation), input.id));
}

CTreeNode& CConfigTree::OutputInsert(const Config::CManager& configuration, const Config::Node::COutput& output)
{
    return _PointInsert(configuration, output.connection, output.id, Group::DigitalOutputs,
                        Datum(NodeKind::Output, output.id),
                        PointText(OutputImplementationName(output.implementation), output.id));
}

// Searches depth first with its own stack and returns null if nothing matches. The root is passed
// over even if its kind and number would match.
CTreeNode* CConfigTree::NodeFind(std::uint16_t kind, std::uint16_t id)
{
    std::vector<CTreeNode*> pending{&_root};
    while (!pending.empty()) {
        CTreeNode* node = pending.back();
        pending.pop_back();
        if (node != &_root && node->KindGet() == kind && node->NumberGet() == id) return node;
        // Children are pushed in reverse so that the first child is popped first, which visits the
        // nodes in the order shown.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            pending.push_back(child->get());
    }
    return nullptr;
}

void CConfigTree::NodeRemove(CTreeNode& node)
{
    if (&node == &_root || node.parent == nullptr) return;
    // The observer hears of the removal while the node still exists. The erase below destroys it
    // with its whole subtree, so the caller's reference must not be used afterwards.
    if (_observer != nullptr) _observer->NodeRemoving(node);
    auto& siblings = node.parent->children;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                [&node](const auto& sibling) { return sibling.get() == &node; }));
}

void CConfigTree::NodeTextSet(CTreeNode& node, const std::string& text)
{
    node.text = text;
    if (_observer != nullptr) _observer->NodeTextChanged(node);
}

} // namespace Orvik::Quorvane::Admin
