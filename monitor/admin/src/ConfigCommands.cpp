/*
 * Carries record changes over to the configuration tree, reports them as modifications, and
 * deletes records together with their nodes. For additions and edits the record must already be in
 * the configuration: the tree only mirrors it, and an exception from the insertion becomes a
 * message. Deletion works on both, records first and the node after.
 */
#include "Admin/ConfigCommands.h"

#include <algorithm>
#include <stdexcept>

namespace Orvik::Quorvane::Admin {

namespace {

// Erases the first record with the id and throws when there is none; a device keeps its id in its
// block, the points in the record itself.
template <class Record> void RecordErase(std::vector<Record>& records, std::uint16_t id)
{
    const auto found = std::find_if(records.begin(), records.end(), [id](const Record& record) {
        if constexpr (std::is_same_v<Record, Config::Node::CHardware>)
            return record.block.id == id;
        else
            return record.id == id;
    });
    if (found == records.end()) throw std::invalid_argument("ID");
    records.erase(found);
}

} // namespace

CConfigCommands::CConfigCommands(Config::CManager& configuration, CConfigTree& tree, std::function<void()> modified,
                                 MessageShow message)
    : _configuration(configuration), _tree(tree), _modified(std::move(modified)), _message(std::move(message))
{
}

void CConfigCommands::_Insert(const std::function<void()>& insert, const char* otherText)
{
    // The record is in the configuration whatever the tree can show of it.
    _modified();
    try {
        insert();
    } catch (const std::invalid_argument& e) {
        _message(std::string("Error, invalid argument:") + e.what());
    } catch (const std::exception&) {
        _message(otherText);
    }
}

void CConfigCommands::HardwareAdded(const Config::Node::CHardware& hardware)
{
    _Insert([&] { _tree.HardwareInsert(hardware); }, "Error inserting new hardware device.");
}

void CConfigCommands::InputAdded(const Config::Node::CInput& input)
{
    _Insert([&] { _tree.InputInsert(_configuration, input); }, "Error inserting input device");
}

void CConfigCommands::OutputAdded(const Config::Node::COutput& output)
{
    _Insert([&] { _tree.OutputInsert(_configuration, output); }, "Error inserting output device.");
}

// The old node goes first, since the input may now belong under another device or channel. `node`
// is gone afterwards, and if the insertion fails the input stays in the configuration without a
// node.
void CConfigCommands::InputEdited(CTreeNode& node, const Config::Node::CInput& input)
{
    _tree.NodeRemove(node);
    InputAdded(input);
}

void CConfigCommands::OutputEdited(CTreeNode& node, const Config::Node::COutput& output)
{
    _tree.NodeRemove(node);
    OutputAdded(output);
}

void CConfigCommands::Delete(CTreeNode& node)
{
    const std::uint16_t id = node.NumberGet();
    switch (node.KindGet()) {
    case NodeKind::Device: {
        // Checked before anything is erased, so an unknown device leaves its points untouched.
        if (HardwareFind(_configuration, id) == nullptr) throw std::invalid_argument("ID");
        // Goes by connection rather than by the subtree, so points the tree could not show are
        // erased too.
        std::erase_if(_configuration.inputs, [id](const auto& input) { return input.connection == id; });
        std::erase_if(_configuration.outputs, [id](const auto& output) { return output.connection == id; });
        RecordErase(_configuration.hardware, id);
        break;
    }
    case NodeKind::Input:
        RecordErase(_configuration.inputs, id);
        break;
    case NodeKind::Output:
        RecordErase(_configuration.outputs, id);
        break;
    // Group, channel and plain nodes have no record: nothing is removed or reported as modified.
    default:
        return;
    }
    _tree.NodeRemove(node);
    _modified();
}

} // namespace Orvik::Quorvane::Admin
