#include "Workspace/WorkspaceDoc.h"

#include <filesystem>
#include <iterator>
#include <map>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>

#include "HAL/Device.h"
#include "Plintho/Debug.h"
#include "Profile/Profile.h"
#include "Shell/Application.h"
#include "Shell/BaseFrame.h"
#include "Shell/DeviceAccess.h"
#include "Shell/DocTemplate.h"
#include "Shell/Engine.h"
#include "Shell/MainFrame.h"
#include "Shell/Placement.h"
#include "Shell/Units.h"
#include "Ui/UiServices.h"
#include "config/References.h"
#include "device/Hybrid.h"
#include "input/DifferentialThermocouple.h"
#include "io/AInput.h"
#include "Workspace/InputRecordOf.h"
#include "Workspace/WorkspaceFile.h"
#include "Workspace/WorkspaceView.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane::Workspace {

namespace {

using Input::Implementation::CDifferentialThermocouple;

constexpr char InputMonitorExtension[] = ".qvi";
constexpr char LogManagerExtension[] = ".qvl";
constexpr char WorkspaceExtension[] = ".qvw";
constexpr char AlarmExtension[] = ".qva";
constexpr int CloseCommand = 61536;

CMainFrame* MainFrame()
{
    CApplication* application = CApplication::Instance();
    return application != nullptr ? application->MainFrameGet() : nullptr;
}

CDocTemplate* TemplateOf(const QString& extension)
{
    if (CApplication* application = CApplication::Instance())
        for (CDocTemplate* docTemplate : application->DocTemplatesGet())
            if (docTemplate->DocStringGet(CDocTemplate::FilterExt) == extension) return docTemplate;
    return nullptr;
}

QString ConfigurationPathRead()
{
    return Profile::CProfile().TextGet(Profile::Settings, Profile::ConfigurationPath,
                                       QString::fromLatin1(Profile::ConfigurationPathDefault));
}

std::map<std::uint16_t, xstl::handle<IO::AIO>> Inputs()
{
    std::vector<xstl::handle<IO::AIO>> points;
    CDeviceAccess::EngineGet()->NodeEnumerate(points);
    std::map<std::uint16_t, xstl::handle<IO::AIO>> inputs;
    for (const auto& point : points)
        inputs.emplace(point->tessel::Property::id<IO::AIO, unsigned short>::get(), point);
    return inputs;
}

/// Whether `probe` as the reference of input `id` closes a ring of references.
bool ReferenceRingCloses(const std::map<std::uint16_t, xstl::handle<IO::AIO>>& inputs, std::uint16_t id,
                         std::uint16_t probe)
{
    Config::References references;
    for (const auto& [inputId, point] : inputs)
        if (const auto* input = dynamic_cast<const IO::AInput*>(point.get()))
            if (const unsigned short reference = input->GetReferenceID()) references[inputId] = reference;
    references[id] = probe;
    return !Config::ReferenceCycleFind(references).empty();
}

/// Sets the default units when the input supports them.
void UnitsApply(IO::AIO& input, std::int64_t units)
{
    if (units < Unit::Boolean || units > Unit::Volts) return;
    const auto type = static_cast<Unit::Type>(units);
    if (input.UnitSupported(type)) input.DefUnitsSet(type);
}

void SerializeFailure(const std::exception& e)
{
    Ui::MessageBox(QStringLiteral("Serialize Exception: ") + QString::fromLocal8Bit(e.what()));
}

// The workspace being loaded, while its file is applied.
const CWorkspaceDoc* loading = nullptr;

class CLoadingMark {
public:
    explicit CLoadingMark(const CWorkspaceDoc& workspace) { loading = &workspace; }
    ~CLoadingMark() { loading = nullptr; }
    CLoadingMark(const CLoadingMark&) = delete;
    CLoadingMark& operator=(const CLoadingMark&) = delete;
};

// The text after the placement, read whole as a workspace file, and only
// then the configuration it was made under, which must be the current one: a
// file that is no workspace file is damaged, whatever its first line says.
WorkspaceRecord RecordRead(std::istream& stream, const CWorkspaceFile::Shape& shape)
{
    const std::string text(std::istreambuf_iterator<char>(stream), {});
    WorkspaceRecord record = CWorkspaceFile::Read(text, shape);
    if (QString::fromStdString(record.configuration) != ConfigurationPathRead()) throw CBaseDoc::Workspace;
    return record;
}

// Reads and checks a workspace file without applying anything; false, the
// user told why, when it cannot be loaded.
bool FileCheck(const QString& path)
{
    return CBaseDoc::FileRead(path, [](std::istream& stream) {
        Placement().Read(stream);
        // Whether the records fit does not depend on the inputs' types.
        RecordRead(stream, CWorkspaceFile::Shape());
    });
}

// The main frame once no workspace is open: an empty tree, no workspace and
// no calibration file named.
void WorkspaceGoneShow(CMainFrame& frame)
{
    frame.WorkspaceBarCreate(nullptr);
    frame.WorkspacePaneSet(QStringLiteral("No .qvw loaded."));
    frame.CalibrationPaneReset();
}

// The workspace's template: its frame is never shown; the frame hosts the
// view in the main frame's bar, and the view's initial update runs once. A
// file is read and checked before the open workspace closes for it.
class CWorkspaceTemplate : public CSMDIDocTemplate {
public:
    using CSMDIDocTemplate::CSMDIDocTemplate;

    CBaseDoc* OpenDocumentFile(const QString& path, bool visible) override
    {
        IWorkspace* open = WorkspaceGet();
        if (!path.isEmpty() &&
            (open == nullptr ||
             open->DocumentGet().PathNameGet() != QDir::cleanPath(QFileInfo(path).absoluteFilePath())) &&
            !FileCheck(path))
            return nullptr;
        CBaseDoc* document = CSMDIDocTemplate::OpenDocumentFile(path, visible);
        if (document == nullptr && open != nullptr && WorkspaceGet() == nullptr) {
            // The open workspace closed, and none took its place.
            if (CMainFrame* frame = MainFrame()) {
                if (CDeviceAccess::UseCount() > 0) frame->CalibrationsClear(false);
                WorkspaceGoneShow(*frame);
            }
        }
        return document;
    }

protected:
    void InitialUpdateFrame(CBaseFrame* frame, CBaseDoc&, bool) override
    {
        auto* workspaceFrame = static_cast<CWorkspaceFrame*>(frame);
        workspaceFrame->OnCreateClient();
        if (CWorkspaceView* view = workspaceFrame->ViewGet()) view->OnInitialUpdate();
    }
};

// Whether the program would open the file as a workspace.
bool IsWorkspace(const std::string& path)
{
    const QString name = QString::fromStdString(path);
    if (CApplication* application = CApplication::Instance())
        for (CDocTemplate* docTemplate : application->DocTemplatesGet())
            if (docTemplate->Matches(name)) return dynamic_cast<CWorkspaceTemplate*>(docTemplate) != nullptr;
    return false;
}

CWorkspaceView* ViewOf(const CBaseDoc& document)
{
    if (document.FramesGet().empty()) return nullptr;
    auto* frame = dynamic_cast<CWorkspaceFrame*>(document.FramesGet().front());
    return frame != nullptr ? frame->ViewGet() : nullptr;
}

} // namespace

// ---- Life -----------------------------------------------------------------------

CWorkspaceDoc::CWorkspaceDoc()
    : _access(std::make_unique<CDeviceAccess>()), _alarms(AlarmHandlerCreate()), _calibration(CalibrationCreate())
{
    // Closing the workspace still loading would pull it away under itself.
    if (loading != nullptr) throw xstl::unavailable("A workspace cannot open while another one is loading.");
    _alarms->Attach();
    // The engine is held already, so closing the old workspace does not
    // stop it.
    if (IWorkspace* old = WorkspaceGet()) old->DocumentGet().OnCloseDocument();
    DocumentSubject::publish(AspectDocumentInsert);
    DocumentSubject::publish(AspectDocumentRemove);
    VisibilitySubject::publish(AspectVisibility);

    const int defaultUnits = DefUnitsProfileGet();
    for (const auto& [id, input] : Inputs())
        UnitsApply(*input, defaultUnits);
    _configurationPath = ConfigurationPathRead();
    _latch.Set(_configurationPath);
    WorkspaceSet(this);
}

CWorkspaceDoc::~CWorkspaceDoc()
{
    if (WorkspaceGet() == this) WorkspaceSet(nullptr);
    _alarms->Detach();
}

CWorkspaceDoc* GetWorkspace(bool create)
{
    auto* workspace = dynamic_cast<CWorkspaceDoc*>(WorkspaceGet());
    if (workspace == nullptr && create) {
        CWorkspaceDoc::Create();
        workspace = dynamic_cast<CWorkspaceDoc*>(WorkspaceGet());
    }
    return workspace;
}

void CWorkspaceDoc::Create()
{
    if (WorkspaceGet() != nullptr) {
        Ui::MessageBox(QStringLiteral("Current workspace must be closed first"));
        return;
    }
    // The file dialogs start beside the configuration document.
    const QString configuration = ConfigurationPathRead();
    const qsizetype slash = configuration.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        std::error_code ignored;
        std::filesystem::current_path(configuration.left(slash + 1).toStdString(), ignored);
    }
    // What keeps the workspace from being made reaches the command.
    if (DocumentMake(QString::fromLatin1(WorkspaceExtension), false) == nullptr) return;
    // Until the input monitor is part of the program there is none to make.
    if (TemplateOf(QString::fromLatin1(InputMonitorExtension)) != nullptr)
        DocumentCreate(QString::fromLatin1(InputMonitorExtension), true);
}

void CWorkspaceDoc::SetTitle(const QString& title)
{
    CBaseDoc::SetTitle(title);
    if (CMainFrame* frame = MainFrame()) frame->WorkspacePaneSet(title);
    if (CApplication* application = CApplication::Instance())
        application->MainTitleSet(application->AdministratorGet()
                                      ? QStringLiteral("Quorvane Monitor -- Administrator Version")
                                      : QStringLiteral("Quorvane Monitor"));
}

void CWorkspaceDoc::OnCloseDocument()
{
    Plintho::Debug::Output("**************** CWorkspaceDoc::OnCloseDocument ***************\n");
    ClosingSubject::notify(AspectClosing);
    if (!PathNameGet().isEmpty()) OnSaveDocument(PathNameGet());
    while (!_documents.empty()) {
        CBaseDoc* member = _documents.front();
        member->ConfigurationPathSet(_latch);
        const bool visible = !member->FramesGet().empty() && member->FramesGet().front()->isVisible();
        DocumentRemove(member); // a hidden member is saved and closed there
        if (!visible) continue;
        if (member->SaveModified())
            member->OnCloseDocument();
        else
            Plintho::Debug::Output("Error: can't close document.\n");
    }
    CBaseDoc::OnCloseDocument(); // deletes this
}

// ---- Members --------------------------------------------------------------------

bool CWorkspaceDoc::DocumentContains(const CBaseDoc* document) const
{
    return std::find(_documents.begin(), _documents.end(), document) != _documents.end();
}

void CWorkspaceDoc::DocumentInsert(CBaseDoc* document, bool modified)
{
    if (document == this || document == nullptr || DocumentContains(document)) return;
    _documents.push_back(document);
    SetModifiedFlag(modified);
    FrameCloseItemSet(*document, true);
    DocumentSubject::notify(AspectDocumentInsert, document);
    // "Close" becomes "Hide", "Add to Workspace" goes off.
    if (CMainFrame* frame = MainFrame()) frame->CommandsUpdateRequest();
}

void CWorkspaceDoc::DocumentRemove(CBaseDoc* document)
{
    if (document == this || document == nullptr) return;
    SetModifiedFlag(true);
    DocumentSubject::notify(AspectDocumentRemove, document);
    std::erase(_documents, document);
    if (CMainFrame* frame = MainFrame()) frame->CommandsUpdateRequest();
    CBaseFrame* frame = document->FramesGet().empty() ? nullptr : document->FramesGet().front();
    if (frame != nullptr && frame->isVisible()) {
        FrameCloseItemSet(*document, false);
        return;
    }
    // A hidden member is closed whatever its save answers.
    document->SaveModified();
    document->OnCloseDocument();
}

CBaseDoc* CWorkspaceDoc::DocumentOpen(const std::string& path)
{
    if (!std::filesystem::exists(path)) throw xstl::unavailable(path);
    CApplication* application = CApplication::Instance();
    if (application == nullptr) throw xstl::unavailable("Document");
    CBaseDoc* document = application->OpenDocumentFile(QString::fromStdString(path));
    // The application's open yields no document only once it said why.
    if (document == nullptr) throw open_refused("Document");
    DocumentInsert(document, true);
    return document;
}

CBaseDoc* CWorkspaceDoc::ActiveDocumentGet() const
{
    CMainFrame* frame = MainFrame();
    auto* active = frame != nullptr ? qobject_cast<CBaseFrame*>(frame->MdiAreaGet()->activeSubWindow()) : nullptr;
    CBaseDoc* document = active != nullptr ? active->DocumentGet() : nullptr;
    return document != nullptr && DocumentContains(document) ? document : nullptr;
}

void CWorkspaceDoc::FrameCloseItemSet(CBaseDoc& document, bool hide)
{
    if (document.FramesGet().empty()) return;
    QMenu* menu = document.FramesGet().front()->systemMenu();
    if (menu == nullptr || menu->actions().isEmpty()) return;
    // The close item is the menu's last one.
    QAction* close = menu->actions().back();
    close->setText(hide ? QStringLiteral("&Hide\tCtrl+F4") : QStringLiteral("&Close\tCtrl+F4"));
    close->setData(CloseCommand);
    menu->setDefaultAction(close);
}

void CWorkspaceDoc::InputMonitorsCycle()
{
    _Cycle(QString::fromLatin1(InputMonitorExtension), _lastInputMonitor, QStringLiteral("No qvi's in workspace"));
}

void CWorkspaceDoc::LogManagersCycle()
{
    _Cycle(QString::fromLatin1(LogManagerExtension), _lastLogManager, QStringLiteral("No qvl's in workspace"));
}

void CWorkspaceDoc::_Cycle(const QString& extension, QString& last, const QString& none)
{
    CMainFrame* frame = MainFrame();
    auto* activeFrame = frame != nullptr ? qobject_cast<CBaseFrame*>(frame->MdiAreaGet()->activeSubWindow()) : nullptr;
    const CBaseDoc* active = activeFrame != nullptr ? activeFrame->DocumentGet() : nullptr;
    // A remembered document that is no longer a member counts as none.
    if (std::none_of(_documents.begin(), _documents.end(),
                     [&](const CBaseDoc* member) { return member->PathNameGet().toLower() == last; }))
        last.clear();
    CBaseDoc* chosen = nullptr;
    bool passed = false;
    bool matched = false;
    for (int pass = 0; pass < 3 && chosen == nullptr; ++pass)
        for (CBaseDoc* member : _documents) {
            const QString name = member->PathNameGet().toLower();
            if (!name.contains(extension)) continue;
            matched = true;
            if (last.isEmpty() || passed) {
                chosen = member;
            } else if (name == last) {
                if (member == active)
                    passed = true;
                else
                    chosen = member;
            }
            if (chosen != nullptr) break;
        }
    if (chosen == nullptr) {
        if (!matched) Ui::MessageBox(none);
        return;
    }
    last = chosen->PathNameGet().toLower();
    // The member's own path: the lower-cased name need not name the file.
    if (CApplication* application = CApplication::Instance()) application->OpenDocumentFile(chosen->PathNameGet());
}

void CWorkspaceDoc::LogsDeactivate()
{
    if (CDocTemplate* logs = TemplateOf(QString::fromLatin1(LogManagerExtension)))
        for (CBaseDoc* document : logs->DocumentsGet())
            document->LogsDeactivate();
}

void CWorkspaceDoc::AlarmsEdit()
{
    _alarms->Edit();
}

void CWorkspaceDoc::DifferentialReferencesEdit()
{
    _calibration->DifferentialReferencesEdit();
}

void CWorkspaceDoc::HardwareSettingsNameSet(const QString& name)
{
    if (CWorkspaceView* view = ViewOf(*this)) view->HardwareSettingsNameSet(name);
}

void CWorkspaceDoc::CalibrationNameSet(const QString& name)
{
    if (CWorkspaceView* view = ViewOf(*this)) view->CalibrationNameSet(name);
}

// ---- File -----------------------------------------------------------------------

WorkspaceRecord CWorkspaceDoc::_RecordGet()
{
    WorkspaceRecord record;
    record.configuration = _latch.Get().toStdString();
    for (const auto& [id, input] : Inputs())
        record.inputs.push_back(InputRecordOf(*input));
    if (const CBaseDoc* active = ActiveDocumentGet()) record.active = active->PathNameGet().toStdString();
    for (const CBaseDoc* member : _documents)
        record.members.push_back(member->PathNameGet().toStdString());
    const std::string calibration = _calibration->FileInUseGet();
    if (!calibration.empty()) record.calibration = calibration;
    const auto devices = CDeviceAccess::EngineGet()->ConnectionEnumerate();
    if (!devices.empty() && !devices.front()->GetSettingsFile().empty())
        record.hardware = devices.front()->GetSettingsFile();
    return record;
}

void CWorkspaceDoc::Store(std::ostream& stream)
{
    CBaseDoc::Store(stream);
    CDeviceAccess access;
    WorkspaceRecord record = _RecordGet();
    if (_alarmFile.isEmpty()) {
        // Saved for the first time: the alarm file goes beside it, from defaults.
        QString path = PathNameGet();
        if (path.endsWith(QLatin1String(WorkspaceExtension)))
            path.chop(static_cast<qsizetype>(std::char_traits<char>::length(WorkspaceExtension)));
        _alarmFile = path + QLatin1String(AlarmExtension);
        _alarms->Reset();
    }
    record.alarm = _alarmFile.toStdString();
    const std::string text = CWorkspaceFile::Write(record);
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!_alarms->Save(record.alarm))
        Ui::MessageBox(QStringLiteral("The alarm settings could not be saved to ") + _alarmFile + QStringLiteral("."));
}

void CWorkspaceDoc::Load(std::istream& stream)
{
    CBaseDoc::Load(stream);
    const CLoadingMark marked(*this);

    CDeviceAccess access;
    const auto inputs = Inputs();
    const WorkspaceRecord record = RecordRead(stream, [&inputs](std::uint16_t id) -> std::optional<bool> {
        const auto found = inputs.find(id);
        if (found == inputs.end()) return std::nullopt;
        return dynamic_cast<const CDifferentialThermocouple*>(found->second.get()) != nullptr;
    });
    _InputsApply(record);
    _MembersOpen(record);
    // Only a workspace that holds no document now is empty: one whose input
    // monitor failed while its log manager opened is not.
    if (_documents.empty())
        Ui::MessageBox(QStringLiteral(
            "The workspace is currently empty.  To plot realtime temperature data, create a new .qvi file by "
            "choosing New->Input Monitor (.qvi) from the File menu.  Or, to create log files, create a new .qvl "
            "with File->New->Log Manager (.qvl)"));
    _FilesRestore(record);
}

void CWorkspaceDoc::_InputsApply(const WorkspaceRecord& record)
{
    const auto inputs = Inputs();
    Device::CHybrid* hybrid = CDeviceAccess::HybridDevice();
    CMainFrame* frame = MainFrame();
    for (const InputRecord& line : record.inputs) {
        const auto found = inputs.find(line.id);
        if (found == inputs.end()) continue;
        IO::AIO& input = *found->second;
        try {
            input.tessel::Property::alias<IO::AIO>::set(line.alias);
            UnitsApply(input, line.units);
            auto* differential = dynamic_cast<CDifferentialThermocouple*>(&input);
            if (differential != nullptr && line.reference) {
                differential->UseFixedRefTemp(line.reference->fixed);
                const Unit::Type units = UnitIsTemperature(input.DefUnitsGet()) ? input.DefUnitsGet() : Unit::Celsius;
                // At or below absolute zero: no temperature (not restored).
                if (UnitToKelvin(units, line.reference->temperature) > 0.0)
                    differential->SetFixedRefTemp(line.reference->temperature, units);
                if (line.reference->probe != 0 && hybrid != nullptr) {
                    xstl::handle<IO::AInput> probe;
                    static_cast<const Device::CInput&>(*hybrid).NodeGet(line.reference->probe, probe);
                    // A probe that closes a ring is left out as an unknown one is.
                    if (ReferenceRingCloses(inputs, line.id, line.reference->probe)) throw std::invalid_argument("ID");
                    differential->SetRefProbe(probe);
                }
            }
        } catch (const std::invalid_argument&) {
            // An id the engine does not have ends the record.
        }
        if (input.IsUserVisible() && frame != nullptr) frame->ProgramMessageHandle(AliasMessage{line.id, line.alias});
    }
}

void CWorkspaceDoc::_MembersOpen(const WorkspaceRecord& record)
{
    _documents.clear();
    const auto open = [&](const std::string& path) {
        if (IsWorkspace(path)) {
            Ui::MessageBox(QStringLiteral("The document: ") + QString::fromStdString(path) +
                           QStringLiteral(" is a workspace, which a workspace cannot hold. It has been automatically "
                                          "removed from the workspace."));
            return;
        }
        // One box for a member left out: the refusal's own, or else this one
        // (a file that is gone is told so before anything opens it).
        try {
            DocumentOpen(path);
        } catch (const open_refused&) {
            // Its box has named the file and why.
        } catch (...) {
            Ui::MessageBox(QStringLiteral("The document: ") + QString::fromStdString(path) +
                           QStringLiteral(" could not be loaded. It has been automatically removed from the "
                                          "workspace."));
        }
    };
    for (const std::string& path : record.members)
        if (path != record.active) open(path);
    // The active one last, so that its frame ends up active.
    if (!record.members.empty() && record.active != NoActiveDocument) open(record.active);
}

void CWorkspaceDoc::_FilesRestore(const WorkspaceRecord& record)
{
    // Each restores apart: one that fails is reported and the others go on.
    if (record.calibration != NoCalibration) {
        try {
            Plintho::Debug::Output("Loading cal " + record.calibration + "\n");
            _calibration->UserCalibrationLoad(record.calibration);
        } catch (const std::exception& e) {
            SerializeFailure(e);
        }
    }
    if (record.hardware != NoHardwareSettings) {
        try {
            Plintho::Debug::Output("Loading qvh " + record.hardware + "\n");
            for (const auto& device : CDeviceAccess::EngineGet()->ConnectionEnumerate())
                device->LoadSettings(record.hardware);
        } catch (const std::exception& e) {
            SerializeFailure(e);
        }
    }
    _alarmFile = QString::fromStdString(record.alarm);
    try {
        _alarms->Load(record.alarm);
    } catch (const std::exception& e) {
        SerializeFailure(e);
    }
}

// ---- Registration -----------------------------------------------------------------

void TemplateAdd(CApplication& application)
{
    application.AddDocTemplate(std::make_unique<CWorkspaceTemplate>(
        TemplateId, QString::fromLatin1(DocumentString), [] { return new CWorkspaceDoc; },
        [](CBaseDoc& document) -> CBaseFrame* { return new CWorkspaceFrame(static_cast<CWorkspaceDoc&>(document)); }));
}

void CommandsConnect(CMainFrame& frame)
{
    const auto shown = [&frame](QAction& a) { a.setEnabled(frame.WorkspaceShownGet()); };
    frame.CommandConnect(Command::NewWorkspace, [] {
        try {
            CWorkspaceDoc::Create();
        } catch (const device_access_error&) {
            Ui::MessageBox(QStringLiteral("Problems encountered; could not create workspace."));
        } catch (const std::exception&) {
            Ui::MessageBox(QStringLiteral("Unrecoverable error creating workspace."));
        }
    });
    frame.CommandConnect(
        Command::CloseWorkspace,
        [&frame] {
            Plintho::Debug::Output("CMainFrame::OnAppCloseworkspace\n");
            const int logs = frame.ActiveLogCountGet();
            if (logs > 0) {
                const QString first = logs == 1
                                          ? QStringLiteral("1 log is active.  Please deactivate it ")
                                          : QStringLiteral("%1 logs are active.  Please deactivate them ").arg(logs);
                Ui::MessageBox(first + QStringLiteral("before exiting.\nClick OK to continue."));
                return;
            }
            CWorkspaceDoc* workspace = GetWorkspace(false);
            frame.CalibrationsClear(false);
            if (workspace != nullptr) workspace->OnCloseDocument();
            // Only now: the workspace has saved the calibration in use.
            WorkspaceGoneShow(frame);
        },
        shown);
    frame.CommandConnect(
        Command::SaveWorkspace,
        [] {
            if (CWorkspaceDoc* workspace = GetWorkspace(true)) workspace->DoFileSave();
        },
        shown);
    frame.CommandConnect(Command::CycleInputMonitors, [] {
        if (CWorkspaceDoc* workspace = GetWorkspace(true)) workspace->InputMonitorsCycle();
    });
    frame.CommandConnect(Command::CycleLogManagers, [] {
        if (CWorkspaceDoc* workspace = GetWorkspace(true)) workspace->LogManagersCycle();
    });
}

} // namespace Orvik::Quorvane::Workspace
