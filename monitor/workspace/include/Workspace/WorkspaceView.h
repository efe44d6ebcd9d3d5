// The workspace tree in the main frame's "Workspace" bar: the members under
// "Documents", the engine's hardware devices under "Hardware" (the first one
// named after the hardware settings file in use) and the calibration file in
// use under "Calibration". Delete removes a member, unloads a device's
// settings or clears the calibration; a double click opens a member or a
// device's settings dialog. The workspace's own frame is never shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QPointer>
#include <QTreeWidget>

#include "HAL/Device.h"
#include "Shell/BaseFrame.h"
#include "xstl/command.h"
#include "xstl/handle.h"

namespace Orvik::Quorvane {
class CBaseDoc;
}

namespace Orvik::Quorvane::Workspace {

class CWorkspaceDoc;

/// The data every tree item carries; the item owns it.
class CInfo {
public:
    explicit CInfo(std::string name) : name(std::move(name)) {}
    virtual ~CInfo() = default;
    std::string name; ///< the kind of node
};

inline constexpr char DocumentNode[] = "Document Node";
inline constexpr char CalibrationNode[] = "Calibration Node";
inline constexpr char HardwareNode[] = "Hardware Node";

class CCalibrationInfo : public CInfo {
public:
    explicit CCalibrationInfo(std::string file) : CInfo(CalibrationNode), file(std::move(file)) {}
    std::string file;
};

class CDocumentInfo : public CInfo {
public:
    CDocumentInfo(CBaseDoc* document, std::string path) : CInfo(DocumentNode), document(document), path(std::move(path))
    {
    }
    CBaseDoc* document; // not owned
    std::string path;
};

class CHardwareInfo : public CInfo {
public:
    CHardwareInfo(std::uint16_t id, xstl::handle<HAL::Device::IDevice> device)
        : CInfo(HardwareNode), id(id), device(std::move(device))
    {
    }
    std::uint16_t id;
    xstl::handle<HAL::Device::IDevice> device;
};

class CWorkspaceView : public QTreeWidget {
    Q_OBJECT

public:
    explicit CWorkspaceView(CWorkspaceDoc& document, QWidget* parent = nullptr);
    ~CWorkspaceView() override;

    /// Builds the tree and attaches to the workspace; runs once.
    void OnInitialUpdate();
    /// The first device's node shows the name.
    void HardwareSettingsNameSet(const QString& name);
    /// The calibration node shows the name (made when missing).
    void CalibrationNameSet(const QString& name);

    QTreeWidgetItem* DocumentsRootGet() const { return _documents; }
    QTreeWidgetItem* HardwareRootGet() const { return _hardware; }
    QTreeWidgetItem* CalibrationRootGet() const { return _calibration; }
    /// The data of an item; null for none.
    static CInfo* InfoGet(QTreeWidgetItem* item);

    /// The Delete key and the double click on the current item. What they
    /// throw (a device that no longer answers) is shown in a box.
    void DeletePress();
    void DoubleClick(QTreeWidgetItem* item);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _DeleteItem(QTreeWidgetItem* item);
    void _DoubleClickItem(QTreeWidgetItem* item);
    void _DocumentInsert(const CBaseDoc* document);
    void _DocumentRemove(const CBaseDoc* document);
    void _Closing();
    QTreeWidgetItem* _RootAdd(const char* name);

    CWorkspaceDoc* _document; // null once the workspace closes
    bool _initialised = false;
    QTreeWidgetItem* _documents = nullptr;
    QTreeWidgetItem* _hardware = nullptr;
    QTreeWidgetItem* _calibration = nullptr;
    xstl::mem_cmd1_ref_t<void, const CBaseDoc*, CWorkspaceView> _insertObserver;
    xstl::mem_cmd1_ref_t<void, const CBaseDoc*, CWorkspaceView> _removeObserver;
    xstl::mem_cmd_ref_t<void, CWorkspaceView> _closingObserver;
    bool _attached = false;
};

/// The workspace's frame: never shown; it hosts its view in the main frame's
/// "Workspace" bar and empties the bar when it goes.
class CWorkspaceFrame : public CBaseFrame {
    Q_OBJECT

public:
    explicit CWorkspaceFrame(CWorkspaceDoc& document);
    ~CWorkspaceFrame() override;

    /// Makes the view and hands it to the bar.
    void OnCreateClient();
    CWorkspaceView* ViewGet() const { return _view; }

private:
    QPointer<CWorkspaceView> _view;
};

} // namespace Orvik::Quorvane::Workspace
