/*
 * Keeps one tree item for each model node it is told of and turns clicks and keys into
 * configuration commands. An item carries its node's address, and _items leads back from the node
 * to the item. A New or Properties command runs a dialog and hands the accepted record to
 * _commands; changes of the model tree come back through the observer methods, which add, rename
 * and drop the items. OnInitialUpdate has to run once before any of this, as it creates the root
 * item.
 */
#include "Admin/AdminTreeView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "Admin/AdminDoc.h"
#include "Admin/ConfigDialogWidgets.h"
#include "Plintho/Debug.h"
#include "Ui/UiServices.h"

namespace Orvik::Quorvane::Admin {

namespace {

constexpr int NodeRole = Qt::UserRole;

void MessageShow(const std::string& text)
{
    Ui::MessageBox(QString::fromStdString(text));
}

} // namespace

CAdminTreeView::CAdminTreeView(CAdminDoc& document, QWidget* parent)
    : QTreeWidget(parent), _document(document),
      _commands(
          document.ConfigurationGet(), _tree, [&document] { document.SetModifiedFlag(true); }, &MessageShow),
      _popupRun([](QMenu& menu, const QPoint& position) { return menu.exec(position); })
{
    setObjectName(QStringLiteral("AdminTreeView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    _tree.ObserverSet(this);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const CTreeNode* node = NodeGet(item);
        if (node != nullptr && (node->KindGet() == NodeKind::Input || node->KindGet() == NodeKind::Output))
            OnEdit(item);
    });
}

// Members are destroyed in reverse order of declaration, so _items goes before _tree. Detaching
// the observer first keeps a late notice of the tree from reaching a map that no longer exists.
CAdminTreeView::~CAdminTreeView()
{
    _tree.ObserverSet(nullptr);
}

void CAdminTreeView::OnInitialUpdate()
{
    // The root gets its item by hand and before Fill, so that the nodes Fill adds find a parent
    // item to hang under. A second call would add a second root item.
    NodeInserted(_tree.RootGet());
    if (!_tree.Fill(_document.ConfigurationGet()))
        Ui::MessageBox(QStringLiteral("Error in configuration.  Can't create TreeView."));
    expandAll();
}

CTreeNode* CAdminTreeView::NodeGet(const QTreeWidgetItem* item) const
{
    return item != nullptr ? static_cast<CTreeNode*>(item->data(0, NodeRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* CAdminTreeView::ItemGet(const CTreeNode* node) const
{
    const auto found = _items.find(node);
    return found == _items.end() ? nullptr : found->second;
}

void CAdminTreeView::NodeInserted(CTreeNode& node)
{
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(node.text)));
    item->setData(0, NodeRole, QVariant::fromValue(static_cast<void*>(&node)));
    // A node whose parent has no item, such as the root, becomes a top-level item. A parent must
    // therefore be announced before its children.
    if (QTreeWidgetItem* parent = ItemGet(node.parent))
        parent->addChild(item);
    else
        addTopLevelItem(item);
    _items[&node] = item;
}

void CAdminTreeView::NodeRemoving(CTreeNode& node)
{
    QTreeWidgetItem* item = ItemGet(&node);
    std::vector<const CTreeNode*> pending{&node};
    // Walks the whole subtree with a stack, while the children can still be reached, and takes
    // each node out of the map. For a device with two inputs that is three entries, and the single
    // delete below then frees all three items. An entry left behind would point to a freed item.
    while (!pending.empty()) {
        const CTreeNode* going = pending.back();
        pending.pop_back();
        _items.erase(going);
        for (const auto& child : going->children)
            pending.push_back(child.get());
    }
    delete item; // with its children
}

void CAdminTreeView::NodeTextChanged(CTreeNode& node)
{
    if (QTreeWidgetItem* item = ItemGet(&node)) item->setText(0, QString::fromStdString(node.text));
}

void CAdminTreeView::_Guarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        // The error goes to the debug output, not to a message box, and whatever the command had
        // done before it threw stays done.
        Plintho::Debug::Output(std::string("Configuration editor: ") + e.what() + "\n");
    }
}

void CAdminTreeView::OnNewHardware()
{
    _Guarded([this] {
        // The dialog's logic is declared before its widget because the widget keeps a reference to
        // it, and so it also outlives the widget. The record is read after Accepted, when the
        // widget's accept has already applied the fields to it.
        CConfigHardwareDialog dialog(_document.ConfigurationGet());
        CConfigHardwareDialogWidget widget(dialog, this);
        if (Ui::DialogRun(widget) == QDialog::Accepted) _commands.HardwareAdded(dialog.RecordGet());
    });
}

void CAdminTreeView::OnNewInput()
{
    _Guarded([this] {
        CConfigInputDialog dialog(_document.ConfigurationGet());
        CConfigInputDialogWidget widget(dialog, this);
        if (Ui::DialogRun(widget) == QDialog::Accepted) _commands.InputAdded(dialog.RecordGet());
    });
}

void CAdminTreeView::OnNewOutput()
{
    _Guarded([this] {
        CConfigOutputDialog dialog(_document.ConfigurationGet());
        CConfigOutputDialogWidget widget(dialog, this);
        if (Ui::DialogRun(widget) == QDialog::Accepted) _commands.OutputAdded(dialog.RecordGet());
    });
}

void CAdminTreeView::OnEdit(QTreeWidgetItem* item)
{
    CTreeNode* node = NodeGet(item);
    if (node == nullptr) return;
    // The node's number tells the dialog which record to start from, and the same node goes to the
    // command afterwards. Nodes of other kinds fall through both branches and nothing happens.
    _Guarded([this, node] {
        if (node->KindGet() == NodeKind::Input) {
            CConfigInputDialog dialog(_document.ConfigurationGet(), node->NumberGet());
            CConfigInputDialogWidget widget(dialog, this);
            if (Ui::DialogRun(widget) == QDialog::Accepted) _commands.InputEdited(*node, dialog.RecordGet());
        } else if (node->KindGet() == NodeKind::Output) {
            CConfigOutputDialog dialog(_document.ConfigurationGet(), node->NumberGet());
            CConfigOutputDialogWidget widget(dialog, this);
            if (Ui::DialogRun(widget) == QDialog::Accepted) _commands.OutputEdited(*node, dialog.RecordGet());
        }
    });
}

void CAdminTreeView::OnDelete(QTreeWidgetItem* item)
{
    CTreeNode* node = NodeGet(item);
    if (node == nullptr) return;
    // When the model announces the removal, NodeRemoving deletes the item, so neither the item nor
    // the node may be used after this call.
    _Guarded([this, node] { _commands.Delete(*node); });
}

void CAdminTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->pos());
    const CTreeNode* node = NodeGet(item);
    if (node == nullptr) return;
    setCurrentItem(item);
    QMenu menu(this);
    std::map<QAction*, std::function<void()>> actions;
    // Adds an entry and remembers its handler under the action's address. The id is stored as the
    // action's data, but the choice below is resolved by address, not by id.
    const auto add = [&](const char* text, int id, std::function<void()> handler) {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        action->setData(id);
        actions[action] = std::move(handler);
    };
    const auto edit = [this, item] { OnEdit(item); };
    const auto remove = [this, item] { OnDelete(item); };
    switch (node->KindGet()) {
    case NodeKind::Device: // menu 149
        add("New &Input", NewInput, [this] { OnNewInput(); });
        add("New &Output", NewOutput, [this] { OnNewOutput(); });
        add("&Delete", DeleteDevice, remove);
        break;
    case NodeKind::Input: // menu 154
        add("&Properties", EditInput, edit);
        add("&Delete", DeleteInput, remove);
        break;
    case NodeKind::Output: // menu 155
        add("&Properties", EditOutput, edit);
        add("&Delete", DeleteOutput, remove);
        break;
    // The remaining kinds, the root among them, get no menu at all.
    default:
        return;
    }
    QAction* chosen = _popupRun(menu, event->globalPos());
    // A menu closed without a choice gives null, which is no key of the map, so nothing runs. The
    // handler runs while the menu and the map are still alive.
    if (const auto found = actions.find(chosen); found != actions.end()) found->second();
}

void CAdminTreeView::keyPressEvent(QKeyEvent* event)
{
    const CTreeNode* node = NodeGet(currentItem());
    // The Delete key is taken for nodes that have a record to delete; on others, and with no
    // current item, it goes on to QTreeWidget like the rest of the keys.
    if (event->key() == Qt::Key_Delete && node != nullptr &&
        (node->KindGet() == NodeKind::Device || node->KindGet() == NodeKind::Input ||
         node->KindGet() == NodeKind::Output)) {
        OnDelete(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace Orvik::Quorvane::Admin
