// The base of every document of the monitor: the frame placement that begins
// its file, saving and loading through Store and Load over a byte stream, the
// "aspect.title" and "aspect.closing" notifications, and the workspace rule
// that closing a member document only hides its frame.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include <QString>

#include "Shell/Placement.h"
#include "Shell/SetOnceString.h"
#include "tessel/Behavior/nonary_subject.h"
#include "tessel/Behavior/unary_subject.h"

namespace Orvik::Quorvane {

class CBaseDoc;
class CBaseFrame;
class CDocTemplate;

using TitleSubject = tessel::Behavior::unary_subject<CBaseDoc&, std::string>;
using ClosingSubject = tessel::Behavior::nonary_subject<std::string>;

inline constexpr char AspectTitle[] = "aspect.title";
inline constexpr char AspectClosing[] = "aspect.closing";

class CBaseDoc : public virtual TitleSubject, public virtual ClosingSubject {
public:
    /// Thrown by Load when the document was made under another configuration
    /// (read whole: a file that cannot be read as its kind is damaged, a
    /// standard exception). Its message names the file; the open fails.
    enum LoadError : int { LogManager = 1, InputMonitor = 2, Workspace = 3 };
    /// Thrown by Store or Load after they told the user why they failed: the
    /// save fails without a further box, the open fails with the framework's
    /// report, which names the file.
    struct FailureShown {};

    CBaseDoc();
    virtual ~CBaseDoc();
    CBaseDoc(const CBaseDoc&) = delete;
    CBaseDoc& operator=(const CBaseDoc&) = delete;

    // ---- Operations the documents override ----
    virtual void LogsDeactivate() {}
    virtual void ConfigurationPathSet(CSetOnceString) {}
    /// Writes the placement; derived documents call it first.
    virtual void Store(std::ostream& stream);
    /// Reads the placement; derived documents call it first.
    virtual void Load(std::istream& stream);

    // ---- Framework ----
    /// A fresh untitled document.
    virtual bool OnNewDocument();
    /// Reads the file; false (the user was told) when it cannot be loaded.
    virtual bool OnOpenDocument(const QString& path);
    /// Reads the file at `path` through `read` as a load does (the stream
    /// throws at its end); what fails is told to the user with the file's
    /// name. False when it failed.
    static bool FileRead(const QString& path, const std::function<void(std::istream&)>& read);
    /// Serialises into memory, then replaces the file in one step; false (the
    /// user was told, the old file untouched, still modified) on failure.
    virtual bool OnSaveDocument(const QString& path);
    /// Closes every frame and deletes the document.
    virtual void OnCloseDocument();
    /// Saves to its path, asking for one when it has none; false when
    /// cancelled or failed.
    bool DoFileSave();
    /// Hides its frame when it is a workspace member. Otherwise saves, then
    /// notifies "aspect.closing" and allows the close; a failed save keeps
    /// the document open, and a later close after a failed save asks whether
    /// to close anyway. A cancelled path chooser closes.
    virtual bool SaveModified();
    bool CanCloseFrame(CBaseFrame* frame);

    QString PathNameGet() const { return _path; }
    /// Takes the path as an absolute one and names the document after it.
    void PathNameSet(const QString& path, bool addToRecent = true);
    QString TitleGet() const { return _title; }
    /// Sets the title and notifies "aspect.title".
    virtual void SetTitle(const QString& title);
    bool IsModified() const { return _modified; }
    void SetModifiedFlag(bool modified = true) { _modified = modified; }

    const Placement& PlacementGet() const { return _placement; }
    /// Copies the placement and marks the document modified.
    void PlacementSet(const Placement& placement);

    CDocTemplate* TemplateGet() const { return _template; }
    void TemplateSet(CDocTemplate* docTemplate) { _template = docTemplate; }
    const std::vector<CBaseFrame*>& FramesGet() const { return _frames; }
    void FrameAdd(CBaseFrame* frame);
    void FrameRemove(CBaseFrame* frame);

    /// New-document routine of the New commands: the template of the
    /// extension (".qvi"), the new-document dialog, an immediate save and,
    /// when `add`, membership of the open workspace. Null when cancelled or
    /// failed (the user was told).
    static CBaseDoc* DocumentCreate(const QString& extension, bool add);
    /// DocumentCreate for a caller that reports itself what kept the
    /// document from being made: that passes on (device_access_error once
    /// the user was shown why). Null when cancelled or the save failed.
    static CBaseDoc* DocumentMake(const QString& extension, bool add);

    /// Command 32820's rule: a workspace is open, this is not it and it does
    /// not hold this document.
    bool AddToWorkspaceEnabled() const;
    void OnAddToWorkspace();

private:
    enum class SaveResult { Saved, Cancelled, Failed };
    SaveResult _FileSave();

    QString _path;
    QString _title;
    bool _modified = false;
    /// The last save failed; the next close asks before losing the changes.
    bool _saveFailed = false;
    Placement _placement;
    CDocTemplate* _template = nullptr;
    std::vector<CBaseFrame*> _frames;
};

} // namespace Orvik::Quorvane
