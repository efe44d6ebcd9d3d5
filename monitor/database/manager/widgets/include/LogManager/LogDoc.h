// The log manager document (.qvl): the logs of one list, each writing its own
// log database, with what reopening the file needs to resume them as they
// were: their databases, descriptions, whether they ran, their start, stop,
// delayed start and stop times and their channels; also the interval last
// used for a new log and the list's column widths. The file's layout is
// CLogManagerFile's. User-interface thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Database/Experiment.h"
#include "Shell/BaseDoc.h"
#include "Shell/DeviceAccess.h"
#include "Shell/SetOnceString.h"
#include "tessel/Behavior/unary_subject.h"
#include "xstl/handle.h"

namespace Orvik::Quorvane {
class CApplication;
class CMainFrame;
} // namespace Orvik::Quorvane

namespace Orvik::Quorvane::Database {

class CLogView;

using ExperimentHandle = xstl::handle<CExperiment>;
using ExperimentSubject = tessel::Behavior::unary_subject<ExperimentHandle, std::string>;

inline constexpr char AspectInserted[] = "inserted";
inline constexpr char AspectRemoved[] = "removed";

class CLogDoc : public CBaseDoc, public virtual ExperimentSubject {
public:
    static constexpr int ResourceId = 156;
    static constexpr char DocumentString[] = "\nQuorvane Monitor::Log Manager\nQVL\nQVM Log Manager Files "
                                             "(*.qvl)\n.qvl\nDatabase.Document\nQVM Log Manager";

    /// A new log manager through the new-document dialog; null when cancelled.
    static CBaseDoc* Create(bool addToWorkspace);

    /// Takes device access: a document that cannot reach the device engine
    /// is not made (device_access_error).
    CLogDoc();
    ~CLogDoc() override;

    /// Appends a log, notifies "inserted" and rewrites the file.
    /// invalid_argument "experiment" for an empty handle.
    void ExperimentAdd(const ExperimentHandle& experiment);
    /// Removes every entry of the log and notifies "removed"; no rewrite.
    void ExperimentRemove(const ExperimentHandle& experiment);
    const std::vector<ExperimentHandle>& ExperimentsGet() const { return _experiments; }
    /// The handle of a log of this document; an empty one for another.
    ExperimentHandle ExperimentFind(const CExperiment* experiment) const;

    /// Starts a log; one that never ran (its start and stop the same) takes
    /// the moment as its start.
    static void LogStart(CExperiment& experiment);

    bool AliasesUnchanged(const ExperimentHandle& experiment) const;
    void AliasChangedMark(const ExperimentHandle& experiment);

    void ColumnWidthsSet(const std::vector<std::int32_t>& widths) { _widths = widths; }
    void ColumnWidthsGet(std::vector<std::int32_t>& widths) const { widths = _widths; }

    /// Keeps the file this document was loaded from in step with logs started
    /// and stopped: stores the document over it in one step. Nothing for a
    /// document never loaded or when no regular file is there; never throws
    /// (a failure is shown as "Serialize Exception: " + reason) and never
    /// marks the document modified.
    void FileRewrite();
    /// The file the document was last loaded from; empty for a new one.
    std::string OwnPathGet() const { return _ownPath; }

    void LogsDeactivate() override;
    void ConfigurationPathSet(CSetOnceString latch) override { _latch = latch; }
    void Store(std::ostream& stream) override;
    void Load(std::istream& stream) override;
    bool OnOpenDocument(const QString& path) override;
    bool SaveModified() override;

    /// The views of the document; a view joins when it is made and leaves
    /// when it lets go of the document.
    const std::vector<CLogView*>& ViewsGet() const { return _views; }
    void ViewAdd(CLogView* view) { _views.push_back(view); }
    void ViewRemove(CLogView* view) { std::erase(_views, view); }

    /// The interval proposed for the next new log.
    Plintho::System::Time::CRelativeTime defaultInterval{0, 0, 1};

private:
    std::string _ConfigurationPathGet() const;
    void _LogsBuild(const struct LogManagerContent& content);

    CDeviceAccess _access;
    std::vector<ExperimentHandle> _experiments;
    std::set<const CExperiment*> _aliasChanged;
    std::string _ownPath;
    std::vector<std::int32_t> _widths;
    CSetOnceString _latch;
    std::vector<ExperimentHandle> _startAfterLoad; // the logs a load found running
    std::vector<CLogView*> _views;
};

/// The document template of the log manager (156) and its frame and view.
void LogManagerTemplateAdd(CApplication& application);
/// Command 32806 and the log manager's commands of the main frame's menus.
void LogManagerCommandsConnect(CMainFrame& frame);

} // namespace Orvik::Quorvane::Database
