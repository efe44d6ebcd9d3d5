// The editing commands of the configuration editor after their dialogs: a
// new record's node, an edited record's node moved to where the record now
// belongs, deletions of devices (with their points), inputs and outputs.
// Every change marks the document modified; failures to show a record are
// told through the message sink, the record staying in the configuration.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Admin/ConfigTree.h"
#include "config/Manager.h"

namespace Orvik::Quorvane::Admin {

class CConfigCommands {
public:
    using MessageShow = std::function<void(const std::string& text)>;

    CConfigCommands(Config::CManager& configuration, CConfigTree& tree, std::function<void()> modified,
                    MessageShow message);

    /// A new record, already in the configuration: its node.
    void HardwareAdded(const Config::Node::CHardware& hardware);
    void InputAdded(const Config::Node::CInput& input);
    void OutputAdded(const Config::Node::COutput& output);
    /// An edited record, already in the configuration: `node` (its former
    /// picture) goes, the record's node comes where it now belongs.
    void InputEdited(CTreeNode& node, const Config::Node::CInput& input);
    void OutputEdited(CTreeNode& node, const Config::Node::COutput& output);
    /// Deletes the record of a device, input or output node with the node;
    /// invalid_argument "ID" when the configuration has no such record.
    /// A device takes its inputs and outputs with it; the descriptor entry of
    /// a deleted point stays.
    void Delete(CTreeNode& node);

private:
    /// Runs an insertion; its failure is told with `otherText` for anything
    /// but invalid_argument.
    void _Insert(const std::function<void()>& insert, const char* otherText);

    Config::CManager& _configuration;
    CConfigTree& _tree;
    std::function<void()> _modified;
    MessageShow _message;
};

} // namespace Orvik::Quorvane::Admin
