// The configuration editor's tree view: a tree widget that pictures the
// document's configuration node by node (the model's CConfigTree) and edits
// it: the Edit menu's New commands, a popup menu per node kind on a right
// click, double clicks on inputs and outputs, and the Delete key.
#pragma once

#include <functional>
#include <map>

#include <QTreeWidget>

#include "Admin/ConfigCommands.h"
#include "Admin/ConfigTree.h"

class QMenu;

namespace Orvik::Quorvane::Admin {

class CAdminDoc;

class CAdminTreeView : public QTreeWidget, private ITreeObserver {
    Q_OBJECT

public:
    /// The commands of the node popup menus.
    enum Command : int {
        DeleteDevice = 32794,
        DeleteInput = 32795,
        EditInput = 32782,
        DeleteOutput = 32786,
        EditOutput = 32798,
        NewInput = 32796,
        NewOutput = 32797,
    };

    explicit CAdminTreeView(CAdminDoc& document, QWidget* parent = nullptr);
    ~CAdminTreeView() override;

    /// Fills the tree from the configuration (telling once when a record
    /// cannot be shown) and expands every node.
    void OnInitialUpdate();

    void OnNewHardware();
    void OnNewInput();
    void OnNewOutput();
    /// The Properties of an input or output node.
    void OnEdit(QTreeWidgetItem* item);
    /// Deletes a device, input or output node with its record.
    void OnDelete(QTreeWidgetItem* item);

    CConfigTree& TreeGet() { return _tree; }
    /// The node an item pictures.
    CTreeNode* NodeGet(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemGet(const CTreeNode* node) const;

    /// How a popup menu is run: the action chosen, null for none (tests
    /// replace it).
    using PopupRun = std::function<QAction*(QMenu& menu, const QPoint& globalPosition)>;
    void PopupRunSet(PopupRun run) { _popupRun = std::move(run); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void NodeInserted(CTreeNode& node) override;
    void NodeRemoving(CTreeNode& node) override;
    void NodeTextChanged(CTreeNode& node) override;
    /// Runs a command; nothing it throws leaves the event loop.
    void _Guarded(const std::function<void()>& command);

    CAdminDoc& _document;
    CConfigTree _tree;
    CConfigCommands _commands;
    std::map<const CTreeNode*, QTreeWidgetItem*> _items;
    PopupRun _popupRun;
};

} // namespace Orvik::Quorvane::Admin
