// What the shell needs of the open workspace (the workspace document is built
// on top of the shell): its members, its logs, its path, closing it and the
// two names its tree shows. There is at most one workspace at a time.
#pragma once

#include <QString>

namespace Orvik::Quorvane {

class CBaseDoc;

class IWorkspace {
public:
    virtual ~IWorkspace() = default;
    virtual bool DocumentContains(const CBaseDoc* document) const = 0;
    virtual void DocumentInsert(CBaseDoc* document, bool modified) = 0;
    virtual void LogsDeactivate() = 0;
    /// The workspace as a document (path, modified flag, closing).
    virtual CBaseDoc& DocumentGet() = 0;
    virtual void HardwareSettingsNameSet(const QString& name) = 0;
    virtual void CalibrationNameSet(const QString& name) = 0;
};

/// The open workspace, or null.
IWorkspace* WorkspaceGet();
/// The workspace registers itself when it opens and passes null when it goes.
void WorkspaceSet(IWorkspace* workspace);

} // namespace Orvik::Quorvane
