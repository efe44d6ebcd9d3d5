/*
 * Keeps the list of logs, saves it to the log manager file and brings it back. Store turns each
 * log into a record. Load reads and checks the whole content before _LogsBuild makes idle logs
 * from it, and OnOpenDocument then starts those that were running. Adding a log notifies the views
 * and rewrites the file. The views are told directly when the document goes or its logs must stop.
 */
#include "LogManager/LogDoc.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "LogManager/LogClock.h"
#include "LogManager/LogManagerFile.h"
#include "LogManager/LogView.h"
#include "Plintho/Debug.h"
#include "Plintho/File/AtomicFile.h"
#include "Profile/Profile.h"
#include "Shell/BaseFrame.h"
#include "Shell/ProgramEnd.h"
#include "Ui/UiServices.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane::Database {

namespace {

constexpr char IncompatibleCancelled[] = "The document was incompatible and the user cancelled.";

} // namespace

CBaseDoc* CLogDoc::Create(bool addToWorkspace)
{
    return CBaseDoc::DocumentCreate(QStringLiteral(".qvl"), addToWorkspace);
}

CLogDoc::CLogDoc()
{
    // Both aspects are published before any view can attach to them or a log can be notified.
    ExperimentSubject::publish(AspectInserted);
    ExperimentSubject::publish(AspectRemoved);
}

CLogDoc::~CLogDoc()
{
    // A log still running as its manager closes stays marked running in its
    // file: the next open resumes it, saying at which end it was left so.
    for (const ExperimentHandle& experiment : _experiments) {
        // The try sits inside the loop so that one failing log does not keep the others from being
        // recorded, and no exception leaves the destructor.
        try {
            if (experiment->IsActive()) LogLeftRunningRecord(experiment->DatabaseGet().NameGet());
        } catch (const std::exception& e) {
            Plintho::Debug::Output(std::string("CLogDoc: a running log not recorded: ") + e.what() + "\n");
        }
    }
    // The views outlive the document by a turn of the event loop: they let go
    // of it and of the inputs while both still exist.
    const std::vector<CLogView*> views = _views;
    // Walks a copy, because a view that lets go of the document takes itself out of _views.
    for (CLogView* view : views)
        view->DocumentDetach();
}

void CLogDoc::ExperimentAdd(const ExperimentHandle& experiment)
{
    if (!experiment) throw std::invalid_argument("experiment");
    _experiments.push_back(experiment);
    // The log is already in the list here, so an observer that looks it up finds it. The rewrite
    // comes last and stores the new entry too.
    ExperimentSubject::notify(AspectInserted, experiment);
    FileRewrite();
}

void CLogDoc::ExperimentRemove(const ExperimentHandle& experiment)
{
    std::erase_if(_experiments, [&](const ExperimentHandle& entry) { return entry.get() == experiment.get(); });
    // The marks are keyed by address: one left behind could pass to a later log allocated at the
    // same place.
    _aliasChanged.erase(experiment.get());
    ExperimentSubject::notify(AspectRemoved, experiment);
}

ExperimentHandle CLogDoc::ExperimentFind(const CExperiment* experiment) const
{
    for (const ExperimentHandle& entry : _experiments)
        if (entry.get() == experiment) return entry;
    return ExperimentHandle();
}

bool CLogDoc::AliasesUnchanged(const ExperimentHandle& experiment) const
{
    return _aliasChanged.count(experiment.get()) == 0;
}

void CLogDoc::AliasChangedMark(const ExperimentHandle& experiment)
{
    _aliasChanged.insert(experiment.get());
}

// A latched path wins over the one in the profile. Store writes this path into the file and Load
// compares against it.
std::string CLogDoc::_ConfigurationPathGet() const
{
    const QString latched = _latch.Get();
    if (!latched.isEmpty()) return latched.toStdString();
    return Profile::CProfile().TextGet(Profile::Settings, Profile::ConfigurationPath).toStdString();
}

void CLogDoc::Store(std::ostream& stream)
{
    // The base part goes first, in the order in which Load reads it back.
    CBaseDoc::Store(stream);
    LogManagerContent content;
    content.configurationPath = _ConfigurationPathGet();
    for (const ExperimentHandle& experiment : _experiments) {
        CQuorvaneDb& database = experiment->DatabaseGet();
        LogRecord log;
        log.path = database.NameGet();
        log.description = experiment->get();
        log.active = experiment->IsActive();
        log.aliasesUnchanged = AliasesUnchanged(experiment);
        CQuorvaneDb::Info info;
        database.InfoGet(info);
        log.start = experiment->StartTimeGet();
        log.stop = experiment->StopTimeGet();
        log.interval = info.interval;
        log.bath = info.bath;
        log.schedule = LogSchedule{experiment->ScheduledStartFlagGet(), experiment->ScheduledStartGet(),
                                   experiment->ScheduledStopFlagGet(), experiment->ScheduledStopGet()};
        // With aliases unchanged only the enabled channels are listed; otherwise every channel is.
        // For channels 3 and 5 with 5 disabled, that is 3 in the first case and 3, 5 in the
        // second.
        for (const auto& [id, unit] : info.channels)
            if (!log.aliasesUnchanged || experiment->IOEnabled(id)) log.ids.push_back(id);
        content.logs.push_back(std::move(log));
    }
    content.defaultInterval = defaultInterval;
    content.widths = _widths;
    CLogManagerFile::Write(stream, content);
}

void CLogDoc::Load(std::istream& stream)
{
    CBaseDoc::Load(stream);
    // Everything is read before the first log is made: a damaged file opens
    // no database. A file that is no log manager file is damaged, whatever
    // its first bytes say; only a whole one can be of another configuration.
    LogManagerContent content;
    content.configurationPath = CLogManagerFile::PathRead(stream);
    CLogManagerFile::BodyRead(stream, content);
    // Thrown before _LogsBuild, so a file of another configuration adds no log and leaves the
    // interval and widths alone.
    if (content.configurationPath != _ConfigurationPathGet()) {
        Plintho::Debug::Output(content.configurationPath + "\n");
        throw CBaseDoc::LogManager;
    }
    _LogsBuild(content);
    defaultInterval = content.defaultInterval;
    _widths = content.widths;
}

void CLogDoc::_LogsBuild(const LogManagerContent& content)
{
    for (const LogRecord& record : content.logs) {
        // Built idle: a log starts once its channels are enabled and the
        // whole file is in, so its first row holds values.
        ExperimentHandle experiment;
        try {
            experiment = ExperimentHandle(new CExperiment(
                record.path, record.description, record.start, record.stop, false, 0, 0, record.schedule.startSet,
                record.schedule.stopSet, record.schedule.start, record.schedule.stop));
            experiment->ScanIntervalSet();
            // Comes last in the try, so a log that is skipped because of a database error leaves
            // no mark behind.
            if (!record.aliasesUnchanged) AliasChangedMark(experiment);
        } catch (const database_error& e) {
            Ui::MessageBox(QString::fromStdString(e.what()));
            continue;
        }
        // Channels are enabled one by one. A database error marks the log's aliases as changed and
        // goes on; an unavailable channel asks the user, where OK continues without it and Cancel
        // ends the whole load.
        for (std::uint16_t id : record.ids) {
            try {
                experiment->IOEnable(id);
            } catch (const database_error&) {
                AliasChangedMark(experiment);
            } catch (const xstl::unavailable&) {
                if (Ui::MessageBox(QString::fromLatin1(CQuorvaneDb::InvalidText), Ui::Buttons::OkCancel) ==
                    Ui::Button::Cancel)
                    throw xstl::io_error(IncompatibleCancelled);
            }
        }
        ExperimentAdd(experiment);
        // Only remembered here; OnOpenDocument starts these logs after the load has succeeded.
        if (record.active) _startAfterLoad.push_back(experiment);
    }
}

bool CLogDoc::OnOpenDocument(const QString& path)
{
    _startAfterLoad.clear();
    if (!CBaseDoc::OnOpenDocument(path)) {
        _startAfterLoad.clear();
        return false;
    }
    // Set only after the load. On a first open the path is still empty while ExperimentAdd runs,
    // so FileRewrite returns at once and the file is not overwritten with a partial list of idle
    // logs. The absolute form keeps it valid if the working directory changes.
    _ownPath = std::filesystem::absolute(path.toStdString()).lexically_normal().string();
    const std::vector<ExperimentHandle> starting = std::move(_startAfterLoad);
    _startAfterLoad.clear();
    // A log that fails to start is reported and stays in the list idle; the remaining ones are
    // still tried and the open counts as successful.
    for (const ExperimentHandle& experiment : starting) {
        try {
            LogStart(*experiment);
            LogResumedTell(experiment->DatabaseGet().NameGet());
        } catch (const std::exception& e) {
            Ui::MessageBox(QString::fromStdString(e.what()), Ui::Buttons::Ok, Ui::Icon::None,
                           QStringLiteral("Database error!"));
        }
    }
    return true;
}

void CLogDoc::LogStart(CExperiment& experiment)
{
    // A log with start and stop both at 14:05 that is started at 16:00 gets 16:00 as its start;
    // one that ran from 14:05 to 16:30 keeps 14:05.
    if (experiment.StartTimeGet() == experiment.StopTimeGet()) experiment.StartTimeSet(LogNow());
    experiment.Start();
}

void CLogDoc::FileRewrite()
{
    if (_ownPath.empty()) return;
    try {
        std::error_code error;
        if (!std::filesystem::is_regular_file(_ownPath, error))
            throw xstl::io_error("no log manager file at " + _ownPath);
        std::ostringstream stream;
        // Makes a failed write throw, so incomplete text does not reach Save. The document is
        // built in memory first, and the file is touched only once Store has finished.
        stream.exceptions(std::ios::failbit | std::ios::badbit);
        Store(stream);
        Plintho::File::CAtomicFile::Save(_ownPath, stream.str());
    } catch (const std::exception& e) {
        Ui::MessageBox(QStringLiteral("Serialize Exception: ") + QString::fromLocal8Bit(e.what()));
    }
}

bool CLogDoc::SaveModified()
{
    // The close saves before it tells the views: the widths are taken first.
    if (!_views.empty()) _widths = _views.front()->ColumnWidthsRead();
    // The base class saves through Store, which writes _widths. Without a view, the widths from
    // the last load or set are kept.
    return CBaseDoc::SaveModified();
}

void CLogDoc::LogsDeactivate()
{
    // The logs are stopped through the views; the copy keeps the loop valid if a view joins or
    // leaves meanwhile.
    const std::vector<CLogView*> views = _views;
    for (CLogView* view : views)
        view->LogsDeactivateAll();
}

} // namespace Orvik::Quorvane::Database
