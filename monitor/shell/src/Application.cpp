/*
 * Brings the monitor up, opens, saves and closes its documents through the registered templates,
 * and takes everything down again. InitInstance goes in a fixed order: templates, main frame, host
 * services, commands, files of the command line, window placement, last workspace and at the end
 * the TCP data server. Opening a path goes to the first template that matches it. The end comes
 * either through SaveAllModified, which a document can refuse, or through DocumentsEnd, which
 * nothing stops; both save the window placement last. The profile carries what lasts between runs:
 * recent files, placement, last workspace, TCP settings and the process id of the running monitor.
 */
#include "Shell/Application.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>
#include <csignal>
#include <cerrno>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>

#include "HAL/Device.h"
#include "HAL/HostServices.h"
#include "Plintho/Debug.h"
#include "Plintho/Process/Holders.h"
#include "Profile/Profile.h"
#include "Shell/BaseDoc.h"
#include "Shell/DdeFeed.h"
#include "Shell/DeviceAccess.h"
#include "Shell/DeviceLoad.h"
#include "Shell/LogNotice.h"
#include "Shell/Dialogs.h"
#include "Shell/DocTemplate.h"
#include "Shell/Engine.h"
#include "Shell/MainFrame.h"
#include "Shell/OptionsDialog.h"
#include "Shell/Placement.h"
#include "Shell/QtHost.h"
#include "Shell/Workspace.h"
#include "Tcp/TCPDataServer.h"
#include "Ui/BoxQueue.h"
#include "Ui/Help.h"
#include "Ui/Program.h"
#include "Ui/UiServices.h"
#include "Ui/WindowOnScreen.h"

namespace Orvik::Quorvane {

namespace {

// Set by the constructor and cleared by the destructor, so it is null before and after the
// application's life, and users have to check it.
CApplication* instance = nullptr;
// Shared with the hardware layer through ServicesSet. This second reference lets the destructor
// detach the main frame from a host that others may still hold.
std::shared_ptr<CQtHost> host;

// Entries count from 1, so a list of four uses the prefix followed by 1, 2, 3 and 4.
QString RecentKey(int number)
{
    return QString::fromLatin1(Profile::RecentFile) + QString::number(number);
}

// Whether "Active Handle" names a process that still runs and is not us.
bool OtherInstanceRuns(std::int32_t pid)
{
    // Zero is what ExitInstance leaves behind. Zero and negative numbers must not reach kill,
    // where they stand for process groups instead of one process.
    if (pid <= 0 || pid == static_cast<std::int32_t>(::getpid())) return false;
    // Signal 0 delivers nothing and only checks that the process exists. A failure with EPERM
    // still means that it runs, under another user, so only ESRCH counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Said when the descriptors leave the server fewer clients than asked: a
// user who set "TCP Client Limit" learns what holds and why.
std::string TcpLimitNote(const TCPDataServer& server)
{
    const int asked = server.ClientLimitAskedGet();
    const int served = server.ClientLimitGet();
    // Port 0 means that the server does not listen at all, which TcpRefusal reports instead. With
    // 64 clients asked and 10 served the note says "at most 10 clients, not the 64"; with 10 asked
    // and 10 served there is none.
    if (server.PortGet() == 0 || served >= asked) return std::string();
    return "\nThe TCP data server serves " +
           (served == 0 ? std::string("no clients") : "at most " + std::to_string(served) + " clients") + ", not the " +
           std::to_string(asked) + " of \"" + Profile::TcpClientLimit + "\": the descriptor limit is " +
           std::to_string(server.DescriptorLimitGet()) + ".\n";
}

// The workspace itself or one of its members.
bool InWorkspace(IWorkspace* workspace, CBaseDoc* document)
{
    // Without a workspace the answer is false, so every document then counts as standing on its
    // own.
    return workspace != nullptr && (document == &workspace->DocumentGet() || workspace->DocumentContains(document));
}

// Why the TCP data server does not serve: the port, the system's reason
// and, where /proc tells, the programs that hold the port.
std::string TcpRefusal(std::int32_t port, const std::string& failure)
{
    std::string said =
        "Error initializing the TCP data server.\nThe TCP port " + std::to_string(port) + " (\"" + Profile::TcpPort +
        "\" in the settings) cannot be listened on: " + (failure.empty() ? std::string("unknown failure") : failure) +
        ".";
    // The cast loses nothing, because _TcpServerStart lets only ports from 1 to 65535 through.
    const std::vector<int> holders = Plintho::Process::TcpPortHoldersGet(static_cast<std::uint16_t>(port));
    // The first holder brings the lead in singular or plural, each later one a comma: two holders
    // A and B give "It is held by other programs: A, B." With no holder found the sentence is left
    // out.
    for (std::size_t i = 0; i < holders.size(); ++i)
        said += (i == 0 ? holders.size() == 1 ? " It is held by another program: " : " It is held by other programs: "
                        : ", ") +
                Plintho::Process::ProcessDescribe(holders[i]);
    if (!holders.empty()) said += ".";
    return said + "\nThe monitor goes on without serving its live values over TCP.";
}

} // namespace

// ---- Recent files -------------------------------------------------------------

CRecentFileList::CRecentFileList(int size) : _size(std::clamp(size, 0, Profile::MaxMRULimit)) {}

// Reads the profile anew at each call. Empty entries are skipped, so with only numbers 1 and 3
// filled the result has two paths, and the next _Write closes the gap.
QStringList CRecentFileList::FilesGet() const
{
    const Profile::CProfile profile;
    QStringList files;
    for (int number = 1; number <= _size; ++number) {
        const QString path = profile.TextGet(Profile::RecentFileList, RecentKey(number));
        if (!path.isEmpty()) files << path;
    }
    return files;
}

// Removing the path before it is put in front keeps it in the list once. With size 4 and A B C D
// stored, adding E makes E A B C D, and _Write then drops D. Paths are compared as text, so
// another spelling of the same file is an entry of its own.
void CRecentFileList::Add(const QString& path)
{
    QStringList files = FilesGet();
    files.removeAll(path);
    files.prepend(path);
    _Write(files);
}

void CRecentFileList::Remove(const QString& path)
{
    QStringList files = FilesGet();
    files.removeAll(path);
    _Write(files);
}

// Goes over every number up to the size, not just over the files given, so that no old entry
// survives behind a shorter list. Taking B out of A B C D writes A C D and removes number 4, which
// would otherwise still hold D. Entries above the size are left alone.
void CRecentFileList::_Write(const QStringList& files)
{
    Profile::CProfile profile;
    for (int number = 1; number <= _size; ++number) {
        if (number <= files.size())
            profile.TextSet(Profile::RecentFileList, RecentKey(number), files[number - 1]);
        else
            profile.Remove(Profile::RecentFileList, RecentKey(number));
    }
}

// ---- Application ------------------------------------------------------------------

CApplication::CApplication(QStringList arguments, std::vector<TemplateRegistration> templates, QObject* parent)
    : QObject(parent), _arguments(std::move(arguments)), _registrations(std::move(templates)),
      _recentFiles(std::make_unique<CRecentFileList>(0))
{
    // Instance() answers from here on, but the recent list still has size 0 and keeps nothing
    // until InitInstance reads the limit from the profile.
    instance = this;
    DeviceLoaderSet(DeviceLoad);
    Database::UserNoticeSet(std::make_shared<CLogNotice>());
    // A box asked for again while it is open is counted in the device-status
    // log (while there is one) instead of shown again.
    Ui::RepeatLogSet([](const QString& text) {
        if (CDeviceStatusDialog* log = CDeviceAccess::StatusLog())
            log->Log(text.toStdString());
        else
            Plintho::Debug::Output(text.toStdString());
    });
    QCoreApplication::setApplicationName(QString::fromLatin1(Profile::Monitor));
}

// The order matters: whatever can still call into the frame is cut off before the frame is
// deleted, and the data servers go only after it.
CApplication::~CApplication()
{
    Ui::RepeatLogSet(nullptr);
    // The host may be called from worker threads, so it has to lose its pointer before the frame
    // is deleted below.
    if (host) host->MainFrameSet(nullptr);
    HAL::Host::ServicesSet(nullptr);
    // The member is null before the deletion begins, so methods here that check _mainFrame do
    // nothing if they are called while the frame is going.
    delete std::exchange(_mainFrame, nullptr);
    // The data servers outlive the frame that feeds them and go before the Qt
    // application: the bus server leaves the bus, the TCP server's worker ends.
    _tcpServer.reset();
    DdeServerReset();
    _templates.clear();
    // Another application object that has registered itself since then keeps its registration.
    if (instance == this) instance = nullptr;
}

CApplication* CApplication::Instance()
{
    return instance;
}

// Returns false as soon as a file of the command line does not open. The frame, the host and the
// stored process id exist by then, but placement, last workspace and TCP server are skipped.
bool CApplication::InitInstance()
{
    Ui::ProgramLookSet();
    _captionPrefix.clear();
    Profile::CProfile profile;
    _recentFiles = std::make_unique<CRecentFileList>(
        profile.IntegerGet(Profile::Settings, Profile::MaxMRU, Profile::MaxMRUDefault));

    Plintho::Debug::Output("\n" + Ui::HelpPathGet(QString::fromLatin1(MonitorHelpPage)).toStdString() + "\n");

    // Has to come before the first OpenDocumentFile, which finds a file's kind only among the
    // registered templates.
    _TemplatesRegister();

    // The frame makes the data exchange server with its first texts.
    if (!DdeFactoryIsSet()) DdeFactorySet(SessionBusDdeFactory());
    _mainFrame = new CMainFrame;
    if (_administrator)
        _mainFrame->setWindowTitle(QStringLiteral("Quorvane Monitor - Administrator Version"));
    else
        _mainFrame->setWindowTitle(QString::fromLatin1(Profile::Monitor));
    host = std::make_shared<CQtHost>();
    // The host knows its frame before the hardware layer learns of the host; in the other order
    // early messages would be skipped.
    host->MainFrameSet(_mainFrame);
    HAL::Host::ServicesSet(host);
    _mainFrame->CommandConnect(Command::FileNew, [this] { OnFileNew(); });
    _mainFrame->CommandConnect(Command::FileOpen, [this] { OnFileOpen(); });
    _mainFrame->CommandConnect(Command::SaveAll, [this] { OnFileSaveAll(); });
    _mainFrame->CommandConnect(Command::Options, [this] { OnAppOptions(); });
    _mainFrame->CommandConnect(Command::About, [this] { OnAppAbout(); });
    _mainFrame->CommandConnect(Command::Help, [this] { OnAppHelp(); });
    // The condition on the administrator is the same as in _TemplatesRegister, so that no commands
    // are connected for a kind whose template was left out. A registration may come without
    // commands.
    for (const TemplateRegistration& registration : _registrations)
        if (registration.commands != nullptr && (_administrator || !registration.administratorOnly))
            registration.commands(*_mainFrame);

    // Tells ExitInstance whose run the profile belongs to. A monitor started later overwrites the
    // number with its own.
    profile.IntegerSet(Profile::Settings, Profile::ActiveHandle, static_cast<std::int32_t>(::getpid()));

    for (const QString& path : _arguments)
        if (OpenDocumentFile(path) == nullptr) return false;

    // Comes after the files of the command line, so a start that fails there never shows the
    // window from here.
    WindowPlacementRestore();
    // Every start records the version: without one the program never ran.
    const bool firstStart = !profile.Contains(Profile::Version, Profile::VersionValue);
    // The question for the first start has to be put before this write, since afterwards the
    // version is always there.
    profile.TextSet(Profile::Version, Profile::VersionValue, QString::fromLatin1(MonitorSettingsVersion));

    // A workspace named on the command line stays.
    if (WorkspaceGet() == nullptr) {
        const QString path = profile.TextGet(Profile::Settings, Profile::LastWorkspace);
        // A profile without this entry counts as 1, so the last workspace is loaded unless the
        // user has turned that off.
        if (profile.IntegerGet(Profile::Settings, Profile::LoadLastWorkspace, 1) != 0) {
            if (!path.isEmpty()) {
                // The result is not looked at: unlike a file of the command line, a last workspace
                // that does not open does not end the start.
                OpenDocumentFile(path);
            } else {
                CCantLoadQVWDialog dialog(QStringLiteral("qvw"),
                                          firstStart ? CCantLoadQVWDialog::Cause::FirstStart
                                                     : CCantLoadQVWDialog::Cause::NoneAtClose,
                                          _mainFrame);
                // Only an accepted dialog with "create new" chosen makes a workspace; every other
                // outcome leads to the Open dialog.
                if (Ui::DialogRun(dialog) == QDialog::Accepted && dialog.CreateNewChosen())
                    _mainFrame->CommandGet(Command::NewWorkspace)->trigger();
                else
                    OnFileOpen();
            }
        }
    }
    // Comes after the workspace, because the server takes its scan interval from the connections
    // that exist by now and its note goes to a status log that is already open.
    _TcpServerStart();
    return true;
}

void CApplication::_TcpServerStart()
{
    const Profile::CProfile profile;
    // The default of 0 means no server. Any value outside 1 to 65535 ends here as well, without a
    // message, and _tcpServer stays null.
    const std::int32_t port = profile.IntegerGet(Profile::Settings, Profile::TcpPort, 0);
    if (port < 1 || port > 65535) return;
    // The welcome message carries the first hardware connection's interval.
    double interval = 0;
    // Held until the server is told about on the device-status log.
    std::optional<CDeviceAccess> access;
    // Failing to reach the devices must not keep the server from starting: it then gets the
    // interval 0, as it does when no connection has one.
    try {
        access.emplace();
        if (IEngine* engine = CDeviceAccess::EngineGet()) {
            // The first interval above zero wins, not the smallest: 0, 0.5 and 0.1 give 0.5.
            for (const auto& device : engine->ConnectionEnumerate()) {
                const double seconds = device->GetScanInterval();
                if (seconds > 0) {
                    interval = seconds;
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        Plintho::Debug::Output(std::string("TCP: no scan interval: ") + e.what() + "\n");
        interval = 0;
    }
    // The braces refuse a narrowing conversion, so a default that did not fit into 32 bits would
    // not compile instead of being cut off.
    const std::int32_t timeout = profile.IntegerGet(Profile::Settings, Profile::TcpClientTimeout,
                                                    std::int32_t{TCPDataServer::ClientTimeoutDefault.count()});
    // The object is made even when the port cannot be listened on; PortGet then gives 0 and
    // FailureGet the reason.
    _tcpServer = std::make_unique<TCPDataServer>(
        port, interval,
        profile.IntegerGet(Profile::Settings, Profile::TcpClientLimit, TCPDataServer::ClientLimitDefault),
        std::chrono::seconds(timeout));
    // At most one of the two notes arises: a refusal, or else the note on the client limit, which
    // may be empty. Only the refusal also gets a box further down; a lowered limit is told on the
    // log alone.
    const std::string refusal = _tcpServer->PortGet() == 0 ? TcpRefusal(port, _tcpServer->FailureGet()) : std::string();
    _tcpNote = refusal.empty() ? TcpLimitNote(*_tcpServer) : "\n" + refusal + "\n";
    // Logs loaded from now on say it when they start (DeviceLoad).
    if (CDeviceStatusDialog* log = CDeviceAccess::StatusLog(); log && !_tcpNote.empty()) log->Log(_tcpNote);
    if (_mainFrame) _mainFrame->TcpServerSet(_tcpServer.get());
    if (!refusal.empty()) {
        // The developer output follows what the user is told.
        Plintho::Debug::Output(_tcpNote);
        Ui::MessageBox(QString::fromStdString(refusal));
    }
}

// Clears the stored process id unless it belongs to another process that still runs. If this
// monitor is 4711 and a second one has stored 4800 since, 4800 stays while that process lives;
// 4711, or the number of a dead process, becomes 0.
void CApplication::ExitInstance()
{
    Plintho::Debug::Output("CApplication::ExitInstance\n");
    Profile::CProfile profile;
    if (!OtherInstanceRuns(profile.IntegerGet(Profile::Settings, Profile::ActiveHandle, 0)))
        profile.IntegerSet(Profile::Settings, Profile::ActiveHandle, 0);
}

void CApplication::EndUnasked(const QString& cause)
{
    if (_mainFrame) _mainFrame->EndUnasked(cause);
}

void CApplication::MainTitleSet(const QString& text)
{
    if (_mainFrame) _mainFrame->setWindowTitle(_captionPrefix + QStringLiteral(" @ ") + text);
}

// "Window Placement" keeps the rectangle of the window's inside in its normal
// state: restored, the window comes back where and as large as it was,
// whatever frame the window manager draws around it.

void CApplication::WindowPlacementRestore()
{
    if (!_mainFrame) return;
    const Profile::CProfile profile;
    // Without a stored placement: centred on the primary screen.
    const QRect centred = Ui::WindowPlaceCentred(_mainFrame->size());
    // Each entry has its own default, and right and bottom build on the left and top just read. A
    // stored left of 100 without a right, at a default width of 800, gives a right of 900, so the
    // window keeps its size.
    const int left = profile.IntegerGet(Profile::WindowPlacement, Profile::Left, centred.left());
    const int top = profile.IntegerGet(Profile::WindowPlacement, Profile::Top, centred.top());
    const int right = profile.IntegerGet(Profile::WindowPlacement, Profile::Right, left + centred.width());
    const int bottom = profile.IntegerGet(Profile::WindowPlacement, Profile::Bottom, top + centred.height());
    const int flag = profile.IntegerGet(Profile::WindowPlacement, Profile::Flag, Placement::Normal);
    // Right and bottom lie one past the last pixel, so their difference is the full size: 100 and
    // 900 give 800. Entries that are equal or the wrong way round still give a window of at least
    // one pixel.
    Ui::WindowPlaceSet(*_mainFrame, QRect(left, top, std::max(right - left, 1), std::max(bottom - top, 1)));
    if (flag == Placement::Minimised)
        _mainFrame->showMinimized();
    else if (flag == Placement::Maximised)
        _mainFrame->showMaximized();
    else
        _mainFrame->showNormal();
}

void CApplication::WindowPlacementSave()
{
    if (!_mainFrame) return;
    Profile::CProfile profile;
    const QRect place = Ui::WindowPlaceGet(*_mainFrame);
    profile.IntegerSet(Profile::WindowPlacement, Profile::Left, place.left());
    // Written as left plus width because QRect::right() is one less; with it the window would
    // shrink by a pixel at every start. The bottom is treated likewise.
    profile.IntegerSet(Profile::WindowPlacement, Profile::Right, place.left() + place.width());
    profile.IntegerSet(Profile::WindowPlacement, Profile::Top, place.top());
    profile.IntegerSet(Profile::WindowPlacement, Profile::Bottom, place.top() + place.height());
    // Minimised is asked first, because a window minimised from the maximised state is both in Qt.
    // It is then recorded as minimised.
    const int flag = _mainFrame->isMinimized()   ? Placement::Minimised
                     : _mainFrame->isMaximized() ? Placement::Maximised
                                                 : Placement::Normal;
    profile.IntegerSet(Profile::WindowPlacement, Profile::Flag, flag);
}

// ---- Documents ---------------------------------------------------------------------

void CApplication::AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate)
{
    // The order of adding counts: where several templates match a path, the first one added gets
    // it.
    _templates.push_back(std::move(docTemplate));
}

// The templates stay owned by the application, and the pointers hold only until its destructor
// clears them.
std::vector<CDocTemplate*> CApplication::DocTemplatesGet() const
{
    std::vector<CDocTemplate*> templates;
    for (const auto& docTemplate : _templates)
        templates.push_back(docTemplate.get());
    return templates;
}

// Null means that the document did not open or that no template knows the path. Only the first
// case takes the path off the recent files.
CBaseDoc* CApplication::OpenDocumentFile(const QString& path)
{
    for (const auto& docTemplate : _templates)
        if (docTemplate->Matches(path)) {
            CBaseDoc* document = docTemplate->OpenDocumentFile(path);
            // The recent list holds absolute paths, so a relative path from the command line has
            // to be made absolute to be found there.
            if (document == nullptr) _recentFiles->Remove(QFileInfo(path).absoluteFilePath());
            return document;
        }
    Ui::MessageBox(QStringLiteral("The file ") + path + QStringLiteral(" is of no known kind."));
    return nullptr;
}

bool CApplication::SaveAllModified()
{
    // Every document outside the workspace agrees before the workspace
    // closes (saving itself and its members): a refusal leaves all open.
    IWorkspace* workspace = WorkspaceGet();
    // Remembers who has already agreed, so that the second round asks only the documents left over
    // from the workspace and saves nobody twice.
    std::vector<CBaseDoc*> agreed;
    for (const auto& docTemplate : _templates)
        for (CBaseDoc* document : docTemplate->DocumentsGet()) {
            // A member must not be asked here: its SaveModified only hides its window and returns
            // false, which would look like a refusal and stop the end.
            if (InWorkspace(workspace, document)) continue;
            if (!document->SaveModified()) return false;
            agreed.push_back(document);
        }
    // The workspace may be deleted by this call, so the pointer is not used below.
    if (workspace != nullptr) workspace->DocumentGet().OnCloseDocument();
    // A member that would not close stays open outside the workspace: asked now.
    for (const auto& docTemplate : _templates)
        for (CBaseDoc* document : docTemplate->DocumentsGet())
            if (std::find(agreed.begin(), agreed.end(), document) == agreed.end() && !document->SaveModified())
                return false;
    // Reached only when nobody refused. OnCloseDocument asks nothing more and has the template
    // delete the document.
    for (const auto& docTemplate : _templates)
        for (CBaseDoc* document : docTemplate->DocumentsGet())
            document->OnCloseDocument();
    WindowPlacementSave();
    return true;
}

// Takes the same steps as SaveAllModified but drops every answer, so no refusal can hold up the
// end. What could not be saved is named in the end notes that OnSaveDocument adds.
void CApplication::DocumentsEnd()
{
    IWorkspace* workspace = WorkspaceGet();
    for (const auto& docTemplate : _templates)
        for (CBaseDoc* document : docTemplate->DocumentsGet())
            if (!InWorkspace(workspace, document)) document->SaveModified();
    // Closes the workspace before the general round below, while its members are still there to be
    // saved with it.
    if (workspace != nullptr) workspace->DocumentGet().OnCloseDocument();
    for (const auto& docTemplate : _templates)
        for (CBaseDoc* document : docTemplate->DocumentsGet())
            document->OnCloseDocument();
    WindowPlacementSave();
}

void CApplication::_TemplatesRegister()
{
    for (const TemplateRegistration& registration : _registrations) {
        if (registration.administratorOnly && !_administrator) continue;
        // Unlike the commands, this function is not checked for null, so every registration has to
        // bring it.
        registration.add(*this);
    }
}

// ---- Commands -----------------------------------------------------------------------

void CApplication::OnFileNew()
{
    if (_templates.empty()) return;
    // With one kind there is nothing to choose, and the document starts without a path.
    if (_templates.size() == 1) {
        _templates.front()->OpenDocumentFile(QString());
        return;
    }
    // The choice over the kinds, as the file dialog's filter offers them.
    Ui::FileRequest request;
    request.caption = QStringLiteral("New");
    QStringList filters;
    for (const auto& docTemplate : _templates)
        filters << docTemplate->DocStringGet(CDocTemplate::FilterName);
    request.filter = filters.join(QStringLiteral(";;"));
    QString chosen;
    // Points to a local that the file dialog fills with the filter picked, which serves below when
    // the name alone does not settle the kind.
    request.chosenFilter = &chosen;
    QString path = Ui::Services().FileSave(request, _mainFrame);
    if (path.isEmpty()) return;
    CDocTemplate* kind = nullptr;
    // The typed name decides before the chosen filter. The check for null keeps the first match,
    // and in the next loop it keeps an extension from being added to a name that already matched.
    for (const auto& docTemplate : _templates)
        if (kind == nullptr && docTemplate->Matches(path)) kind = docTemplate.get();
    // A name typed without the kind's extension gets that of the kind chosen.
    for (const auto& docTemplate : _templates)
        if (kind == nullptr && docTemplate->DocStringGet(CDocTemplate::FilterName) == chosen) {
            kind = docTemplate.get();
            path += kind->DocStringGet(CDocTemplate::FilterExt);
        }
    if (kind == nullptr) {
        Ui::MessageBox(QStringLiteral("The file ") + path + QStringLiteral(" is of no known kind."));
        return;
    }
    // The document is made without a path and takes the typed one only once it is saved there. If
    // the save fails it stays open without a path.
    if (CBaseDoc* document = kind->OpenDocumentFile(QString()))
        if (document->OnSaveDocument(path)) document->PathNameSet(path);
}

void CApplication::OnFileOpen()
{
    Ui::FileRequest request;
    request.caption = QStringLiteral("Open");
    QStringList filters;
    QStringList patterns;
    for (const auto& docTemplate : _templates) {
        filters << docTemplate->DocStringGet(CDocTemplate::FilterName);
        // The extension carries its dot, so ".qvc" becomes the pattern "*.qvc".
        patterns << QStringLiteral("*") + docTemplate->DocStringGet(CDocTemplate::FilterExt);
    }
    // Put in front so that the filter for all kinds comes first, for instance "All Quorvane Files
    // (*.qvc *.qvi)".
    filters.prepend(QStringLiteral("All Quorvane Files (%1)").arg(patterns.join(QLatin1Char(' '))));
    request.filter = filters.join(QStringLiteral(";;"));
    const QString path = Ui::Services().FileOpen(request, _mainFrame);
    if (!path.isEmpty()) OpenDocumentFile(path);
}

// Each document is saved whatever became of the one before: a failed or cancelled save does not
// stop the round.
void CApplication::OnFileSaveAll()
{
    for (const auto& docTemplate : _templates)
        for (CBaseDoc* document : docTemplate->DocumentsGet())
            document->DoFileSave();
}

void CApplication::OnAppOptions()
{
    COptionsDialog dialog(_mainFrame);
    Ui::DialogRun(dialog);
}

void CApplication::OnAppAbout()
{
    Ui::MessageBox(QStringLiteral("Quorvane Monitor, version %1\n\nMade by Orvik.").arg(Ui::ProductVersionGet()),
                   Ui::Buttons::Ok, Ui::Icon::Information);
}

void CApplication::OnAppHelp()
{
    Ui::HelpShow(QString::fromLatin1(MonitorHelpPage));
}

} // namespace Orvik::Quorvane
