// The workspace: the one document that groups the user's input monitors and
// log managers with the per-input settings made in the program (aliases,
// default units, differential references) and the names of the calibration,
// hardware settings and alarm files in use. At most one exists at a time;
// its only view is the tree in the main frame's "Workspace" bar.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "Shell/BaseDoc.h"
#include "Shell/SetOnceString.h"
#include "Shell/Workspace.h"
#include "Workspace/Seams.h"
#include "tessel/Behavior/unary_subject.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane {
class CApplication;
class CDeviceAccess;
class CMainFrame;
} // namespace Orvik::Quorvane

namespace Orvik::Quorvane::Workspace {

struct WorkspaceRecord;

using DocumentSubject = tessel::Behavior::unary_subject<const CBaseDoc*, std::string>;
using VisibilitySubject = tessel::Behavior::unary_subject<const bool, std::string>;
using NumberSubject = tessel::Behavior::unary_subject<const int, std::string>;

inline constexpr char AspectDocumentInsert[] = "document.insert";
inline constexpr char AspectDocumentRemove[] = "document.remove";
inline constexpr char AspectVisibility[] = "visibility";

/// A document file the program's open refused: its box has told the user
/// why and named the file.
class open_refused : public xstl::unavailable {
public:
    using xstl::unavailable::unavailable;
};

/// The workspace's document kind.
inline constexpr int TemplateId = 129;
inline constexpr char DocumentString[] =
    "\nQuorvane Monitor Workspace\nQVW\nQVM Workspace Files (*.qvw)\n.qvw\nWorkspace.Document\nQVM Workspace";

class CWorkspaceDoc : public CBaseDoc,
                      public IWorkspace,
                      public DocumentSubject,
                      public VisibilitySubject,
                      public NumberSubject {
public:
    /// Takes the device engine, hooks the alarms, closes the workspace still
    /// open, applies "DefUnits" and becomes the single workspace. Throws
    /// device_access_error when the engine cannot be reached.
    CWorkspaceDoc();
    ~CWorkspaceDoc() override;

    /// A new workspace through the new-document dialog, then a new input
    /// monitor in it; "Current workspace must be closed first" when one is
    /// open.
    static void Create();

    // ---- CBaseDoc ----
    void SetTitle(const QString& title) override;
    void OnCloseDocument() override;
    void Store(std::ostream& stream) override;
    void Load(std::istream& stream) override;
    void LogsDeactivate() override;

    // ---- IWorkspace ----
    bool DocumentContains(const CBaseDoc* document) const override;
    void DocumentInsert(CBaseDoc* document, bool modified) override;
    CBaseDoc& DocumentGet() override { return *this; }
    void HardwareSettingsNameSet(const QString& name) override;
    void CalibrationNameSet(const QString& name) override;

    /// Opens the file and makes it a member. Throws open_refused
    /// ("Document") when the program's open refused the file, which has
    /// told the user why; xstl::unavailable with the path when there is no
    /// such file, and with "Document" when no program opens documents:
    /// nothing was said then.
    CBaseDoc* DocumentOpen(const std::string& path);
    void DocumentRemove(CBaseDoc* document);
    const std::vector<CBaseDoc*>& DocumentsGet() const { return _documents; }
    /// The active sub-window's document when it is a member.
    CBaseDoc* ActiveDocumentGet() const;
    void InputMonitorsCycle();
    void LogManagersCycle();
    void AlarmsEdit();
    /// The differential references dialog (command 32869).
    void DifferentialReferencesEdit();
    QString ConfigurationPathGet() const { return _latch.Get(); }
    QString AlarmFileGet() const { return _alarmFile; }
    IAlarmHandler& AlarmHandlerGet() { return *_alarms; }
    ICalibration& CalibrationGet() { return *_calibration; }

    /// The member close item reads "&Hide" (hide) or "&Close".
    static void FrameCloseItemSet(CBaseDoc& document, bool hide);

private:
    void _Cycle(const QString& extension, QString& last, const QString& none);
    WorkspaceRecord _RecordGet();
    void _InputsApply(const WorkspaceRecord& record);
    void _MembersOpen(const WorkspaceRecord& record);
    void _FilesRestore(const WorkspaceRecord& record);

    std::vector<CBaseDoc*> _documents; // not owned: the templates own documents
    std::unique_ptr<CDeviceAccess> _access;
    QString _lastInputMonitor;
    QString _lastLogManager;
    QString _configurationPath;
    QString _alarmFile;
    std::unique_ptr<IAlarmHandler> _alarms;
    std::unique_ptr<ICalibration> _calibration;
    CSetOnceString _latch;
};

/// The open workspace; with `create` and none open, the new-workspace
/// dialog first. Null when still none is open.
CWorkspaceDoc* GetWorkspace(bool create);

/// Start-up registration: the workspace's template and its commands.
void TemplateAdd(CApplication& application);
void CommandsConnect(CMainFrame& frame);

} // namespace Orvik::Quorvane::Workspace
