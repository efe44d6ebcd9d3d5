/*
 * Shows a workspace as a tree of three bold roots holding its member documents, the connected
 * devices and the calibration file in use. OnInitialUpdate builds the roots, attaches the
 * observers and fills in what already exists; after that the document's insert and remove notices
 * keep the document nodes in step. Each node owns a CInfo, and the Delete key and a double click
 * choose their action by the name in it. The closing notice cuts the tie to the document, so a
 * view that outlives it no longer reaches for it. The frame creates the view and hands it to the
 * main frame's workspace bar, or adopts it where there is no main frame.
 */
#include "Workspace/WorkspaceView.h"

#include <stdexcept>

#include <QDockWidget>
#include <QKeyEvent>

#include "HAL/Device.h"
#include "Plintho/Debug.h"
#include "Shell/Application.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Engine.h"
#include "Shell/MainFrame.h"
#include "Ui/UiServices.h"
#include "Workspace/WorkspaceDoc.h"

namespace Orvik::Quorvane::Workspace {

namespace {

constexpr char DocumentsRoot[] = "Documents";
constexpr char HardwareRoot[] = "Hardware";
constexpr char CalibrationRoot[] = "Calibration";
// Not only a text: CalibrationNameSet compares its argument with it and takes a match as the order
// to remove the node.
constexpr char NoCalibrationText[] = "No .cal loaded";

// An item that owns its data.
class CItem : public QTreeWidgetItem {
public:
    CItem(QTreeWidgetItem* parent, const QString& text, std::unique_ptr<CInfo> info)
        : QTreeWidgetItem(parent, QStringList(text)), info(std::move(info))
    {
    }
    CItem(QTreeWidget* tree, const QString& text, std::unique_ptr<CInfo> info)
        : QTreeWidgetItem(tree, QStringList(text)), info(std::move(info))
    {
    }
    // Freed with the item, and also when CalibrationNameSet assigns a new one, so a pointer got
    // from InfoGet must not be kept past either.
    std::unique_ptr<CInfo> info;
};

// Null without an application object, so callers test the result before using it.
CMainFrame* MainFrame()
{
    CApplication* application = CApplication::Instance();
    return application != nullptr ? application->MainFrameGet() : nullptr;
}

bool IsKind(const CInfo* info, const char* kind)
{
    return info != nullptr && info->name == kind;
}

// The part after the last slash, then after the last backslash.
QString FileNameOf(const std::string& path)
{
    // lastIndexOf gives -1 when there is no separator, and the + 1 then keeps the whole text. A
    // mixed path works too: "C:\data/run\a.cal" becomes "run\a.cal" after the slash step and
    // "a.cal" after the backslash step.
    QString name = QString::fromStdString(path);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    return name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
}

/// Runs a key or mouse action: what it throws (a device that no longer
/// answers) is shown, and never leaves the event loop.
template <class Action> void Guarded(Action action)
{
    try {
        action();
    } catch (const std::exception& e) {
        Ui::MessageBox(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

// The observers are only bound to their methods here; nothing is attached before OnInitialUpdate,
// which _attached records.
CWorkspaceView::CWorkspaceView(CWorkspaceDoc& document, QWidget* parent)
    : QTreeWidget(parent), _document(&document), _insertObserver(*this, &CWorkspaceView::_DocumentInsert),
      _removeObserver(*this, &CWorkspaceView::_DocumentRemove), _closingObserver(*this, &CWorkspaceView::_Closing)
{
    setObjectName(QStringLiteral("WorkspaceView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    // Labels are never edited.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { DoubleClick(item); });
}

CWorkspaceView::~CWorkspaceView()
{
    // After _Closing both conditions are false, so the observers are not detached a second time
    // and the document is not touched.
    if (_document != nullptr && _attached) {
        _document->DocumentSubject::detach(AspectDocumentInsert, &_insertObserver);
        _document->DocumentSubject::detach(AspectDocumentRemove, &_removeObserver);
        _document->ClosingSubject::detach(AspectClosing, &_closingObserver);
    }
}

QTreeWidgetItem* CWorkspaceView::_RootAdd(const char* name)
{
    auto* root = new CItem(this, QString::fromLatin1(name), std::make_unique<CInfo>(name));
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    return root;
}

// Null for a null item or one that is not a CItem. The item keeps ownership of what is returned.
CInfo* CWorkspaceView::InfoGet(QTreeWidgetItem* item)
{
    auto* owned = dynamic_cast<CItem*>(item);
    return owned != nullptr ? owned->info.get() : nullptr;
}

void CWorkspaceView::OnInitialUpdate()
{
    // A second call would add the roots and attach the observers again.
    if (_initialised || _document == nullptr) return;
    _initialised = true;
    _documents = _RootAdd(DocumentsRoot);
    _hardware = _RootAdd(HardwareRoot);
    _calibration = _RootAdd(CalibrationRoot);

    _document->ClosingSubject::attach(AspectClosing, &_closingObserver);
    _document->DocumentSubject::attach(AspectDocumentInsert, &_insertObserver);
    _document->DocumentSubject::attach(AspectDocumentRemove, &_removeObserver);
    _attached = true;
    // Members already in the document raise no insert notice for this view, so they go through the
    // same handler by hand. The roots must exist by now, since the handler adds its nodes under
    // _documents.
    for (CBaseDoc* member : _document->DocumentsGet())
        _DocumentInsert(member);

    CDeviceAccess access;
    const auto devices = CDeviceAccess::EngineGet()->ConnectionEnumerate();
    for (const auto& device : devices) {
        const std::uint16_t id = device->HAL::Device::IDevice::IdProperty::get();
        new CItem(_hardware, QString::fromStdString(device->HAL::Device::IDevice::AliasProperty::get()),
                  std::make_unique<CHardwareInfo>(id, device));
    }
    if (!devices.empty()) {
        // Only the first device is asked, and the file name replaces the alias on the first
        // hardware node; the other nodes keep their aliases.
        const std::string file = devices.front()->GetSettingsFile();
        if (!file.empty()) HardwareSettingsNameSet(FileNameOf(file));
    }
    if (CMainFrame* frame = MainFrame()) {
        // The file in use, not the pane: an unsaved calibration has no file.
        const QString calibration = frame->CalibrationFileGet();
        if (!calibration.isEmpty()) CalibrationNameSet(FileNameOf(calibration.toStdString()));
    }
    for (QTreeWidgetItem* root : {_documents, _hardware, _calibration})
        root->setExpanded(true);

    // The first input monitor among the members becomes the active one.
    for (int i = 0; i < _documents->childCount(); ++i) {
        QTreeWidgetItem* child = _documents->child(i);
        const auto* info = dynamic_cast<CDocumentInfo*>(InfoGet(child));
        // The title is lowered first, so "Plant.QVI" matches as well. A member without a path
        // cannot be opened by name and is passed over in favour of a later one.
        if (child->text(0).toLower().contains(QLatin1String(".qvi")) && info != nullptr && !info->path.empty()) {
            if (CApplication* application = CApplication::Instance())
                application->OpenDocumentFile(QString::fromStdString(info->path));
            break;
        }
    }
}

void CWorkspaceView::HardwareSettingsNameSet(const QString& name)
{
    if (_hardware != nullptr && _hardware->childCount() > 0) _hardware->child(0)->setText(0, name);
}

void CWorkspaceView::CalibrationNameSet(const QString& name)
{
    if (_calibration == nullptr) return;
    // No file in use: no node.
    if (name == QLatin1String(NoCalibrationText)) {
        // takeChild only unlinks the item from the tree; the delete frees it together with its
        // info.
        if (_calibration->childCount() > 0) delete _calibration->takeChild(0);
        return;
    }
    auto info = std::make_unique<CCalibrationInfo>(name.toStdString());
    if (_calibration->childCount() > 0) {
        // The cast holds because the children of this root are created as CItem below. The root
        // has at most one child, which is reused rather than joined by a second.
        auto* child = static_cast<CItem*>(_calibration->child(0));
        child->setText(0, name);
        child->info = std::move(info);
    } else {
        new CItem(_calibration, name, std::move(info));
    }
    _calibration->setExpanded(true);
}

void CWorkspaceView::_DocumentInsert(const CBaseDoc* document)
{
    if (document == nullptr) throw std::invalid_argument("Document");
    // The const is cast away because _DeleteItem later passes the stored pointer to
    // DocumentRemove.
    new CItem(_documents, document->TitleGet(),
              std::make_unique<CDocumentInfo>(const_cast<CBaseDoc*>(document), document->PathNameGet().toStdString()));
    _documents->setExpanded(true);
}

void CWorkspaceView::_DocumentRemove(const CBaseDoc* document)
{
    if (document == nullptr) throw std::invalid_argument("Document");
    if (_documents == nullptr) throw std::invalid_argument("root item");
    // By document, not by title: two members may share a file name.
    for (int i = 0; i < _documents->childCount(); ++i) {
        const auto* info = dynamic_cast<CDocumentInfo*>(InfoGet(_documents->child(i)));
        if (info != nullptr && info->document == document) {
            // Return at once: the removal shifts the indexes of the nodes after it, and info now
            // points to freed memory.
            delete _documents->takeChild(i);
            return;
        }
    }
}

void CWorkspaceView::_Closing()
{
    if (_document != nullptr && _attached) {
        _document->DocumentSubject::detach(AspectDocumentInsert, &_insertObserver);
        _document->DocumentSubject::detach(AspectDocumentRemove, &_removeObserver);
        _document->ClosingSubject::detach(AspectClosing, &_closingObserver);
    }
    // The nodes stay in the tree, but with _document null, Delete on a document node does nothing.
    _attached = false;
    _document = nullptr;
    Plintho::Debug::Output("\nDONE Closing CWorkspaceView.\n");
}

void CWorkspaceView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        DeletePress();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CWorkspaceView::DeletePress()
{
    QTreeWidgetItem* item = currentItem();
    // In Qt the current item can be unselected, for instance after a Ctrl click, and Delete must
    // not act on it then.
    if (item == nullptr || !item->isSelected()) return;
    Guarded([&] { _DeleteItem(item); });
}

void CWorkspaceView::_DeleteItem(QTreeWidgetItem* item)
{
    CInfo* info = InfoGet(item);
    if (IsKind(info, DocumentNode)) {
        // The node is not deleted here; that is the work of _DocumentRemove when the notice
        // arrives. Do not use item or info after this call.
        if (_document != nullptr) _document->DocumentRemove(static_cast<CDocumentInfo*>(info)->document);
    } else if (IsKind(info, CalibrationNode)) {
        if (CMainFrame* frame = MainFrame()) frame->CalibrationsClear(true);
        // The count is checked after the clear, so a node already taken out by CalibrationNameSet
        // is not removed twice. The item passed in is gone afterwards.
        if (_calibration->childCount() > 0) delete _calibration->takeChild(0);
    } else if (IsKind(info, HardwareNode)) {
        const xstl::handle<HAL::Device::IDevice> device = static_cast<CHardwareInfo*>(info)->device;
        device->LoadSettings(std::string());
        // The node pressed gets its own device's name back.
        item->setText(0, QString::fromStdString(device->HAL::Device::IDevice::AliasProperty::get()));
        if (CMainFrame* frame = MainFrame()) frame->HostMessage(HAL::Host::SettingsFileMessage{std::string()});
    }
}

void CWorkspaceView::DoubleClick(QTreeWidgetItem* item)
{
    Guarded([&] { _DoubleClickItem(item); });
}

void CWorkspaceView::_DoubleClickItem(QTreeWidgetItem* item)
{
    CInfo* info = InfoGet(item);
    // Calibration nodes have no double click action.
    if (IsKind(info, DocumentNode)) {
        const std::string& path = static_cast<CDocumentInfo*>(info)->path;
        if (!path.empty())
            if (CApplication* application = CApplication::Instance())
                application->OpenDocumentFile(QString::fromStdString(path));
    } else if (IsKind(info, HardwareNode)) {
        static_cast<CHardwareInfo*>(info)->device->EditSettings();
    }
}

// ---- Frame ----------------------------------------------------------------------

CWorkspaceFrame::CWorkspaceFrame(CWorkspaceDoc& document) : CBaseFrame(document) {}

CWorkspaceFrame::~CWorkspaceFrame()
{
    // Empties the bar only while it still shows this frame's view: a newer
    // workspace's view has replaced it otherwise.
    if (_view == nullptr) return;
    if (CMainFrame* frame = MainFrame())
        if (frame->WorkspaceBarGet() != nullptr && frame->WorkspaceBarGet()->widget() == _view)
            frame->WorkspaceBarCreate(nullptr);
}

void CWorkspaceFrame::OnCreateClient()
{
    auto* document = dynamic_cast<CWorkspaceDoc*>(DocumentGet());
    // A repeated call keeps the first view instead of creating another.
    if (document == nullptr || _view != nullptr) return;
    _view = new CWorkspaceView(*document);
    if (CMainFrame* frame = MainFrame())
        frame->WorkspaceBarCreate(_view);
    else
        _view->setParent(this);
}

} // namespace Orvik::Quorvane::Workspace
