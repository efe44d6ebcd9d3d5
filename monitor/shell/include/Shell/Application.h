// The monitor's application object: made after QApplication, it brings the
// program up (profile, recent files, document templates, main frame, window
// placement, settings version, last workspace) and owns the application-wide
// commands Save All, Options, About and Help.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class TCPDataServer;

namespace Orvik::Quorvane {

class CBaseDoc;
class CDocTemplate;
class CMainFrame;
class CApplication;

/// The version of the monitor's settings, written into the profile's
/// "Version" at every start (QVSettings shows it); About shows the suite's
/// version (Ui/Program.h).
inline constexpr char MonitorSettingsVersion[] = "4.4";
/// The monitor's page of the user guide (Ui/Help.h).
inline constexpr char MonitorHelpPage[] = "monitor.html";

/// The recent-file list: "Recent File List"/"File1"... in the profile.
class CRecentFileList {
public:
    explicit CRecentFileList(int size);
    int SizeGet() const { return _size; }
    QStringList FilesGet() const;
    /// Moves the path to the top.
    void Add(const QString& path);
    void Remove(const QString& path);

private:
    void _Write(const QStringList& files);
    int _size;
};

/// How a document kind registers its template at start-up.
struct TemplateRegistration {
    void (*add)(CApplication& application);
    /// Only in a build with the configuration editor.
    bool administratorOnly = false;
    /// Connects the kind's commands of the main frame once it exists.
    void (*commands)(CMainFrame& frame) = nullptr;
};

class CApplication : public QObject {
    Q_OBJECT

public:
    /// `arguments`: the command line's files; `templates`: the document kinds
    /// in the order they register (workspace, input monitor, log manager,
    /// configuration).
    explicit CApplication(QStringList arguments = QStringList(),
                          std::vector<TemplateRegistration> templates = std::vector<TemplateRegistration>(),
                          QObject* parent = nullptr);
    ~CApplication() override;

    /// The application object, or null before it is made and after it goes.
    static CApplication* Instance();

    /// Whether this run offers the configuration editor: set before
    /// InitInstance (the program passes its build-time AdministratorBuild,
    /// on in QVMonitorAdmin); off by default.
    void AdministratorSet(bool administrator) { _administrator = administrator; }
    bool AdministratorGet() const { return _administrator; }

    /// Start-up; false when the program must end.
    bool InitInstance();
    /// Clears "Active Handle" when it names no running instance.
    void ExitInstance();
    /// The end nobody chose in the program, on `cause` (Ui/SignalEnd.h): the
    /// main frame's CMainFrame::EndUnasked.
    void EndUnasked(const QString& cause);

    CMainFrame* MainFrameGet() const { return _mainFrame; }
    /// The TCP data server started at the end of start-up, or null ("TCP
    /// Port" absent, 0 or outside 1-65535).
    TCPDataServer* TcpServerGet() const { return _tcpServer.get(); }
    /// The device-status log's line for a TCP data server that serves fewer
    /// clients than "TCP Client Limit" asks, and why; empty otherwise.
    const std::string& TcpServerNoteGet() const { return _tcpNote; }
    /// Main caption := caption prefix + " @ " + text.
    void MainTitleSet(const QString& text);
    QString CaptionPrefixGet() const { return _captionPrefix; }
    void CaptionPrefixSet(const QString& prefix) { _captionPrefix = prefix; }

    void WindowPlacementRestore();
    void WindowPlacementSave();

    // ---- Documents ----
    /// Registers a template; the application owns it.
    void AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
    std::vector<CDocTemplate*> DocTemplatesGet() const;
    /// Opens a file with the template of its extension; null on failure (the
    /// user was told).
    CBaseDoc* OpenDocumentFile(const QString& path);
    CRecentFileList& RecentFilesGet() { return *_recentFiles; }
    /// Saves every document and closes them all, the workspace only once
    /// every document outside it agreed; false when one refused.
    bool SaveAllModified();
    /// The same as the program ends unasked, asking nobody: every document
    /// outside the workspace is saved, then the workspace closes, saving
    /// itself and its members, then every document still open closes. One
    /// whose save failed has said why and loses its changes, which the next
    /// start tells (Shell/ProgramEnd.h). The window placement is saved.
    void DocumentsEnd();

    // ---- Commands ----
    void OnFileNew();
    void OnFileOpen();
    void OnFileSaveAll();
    void OnAppOptions();
    void OnAppAbout();
    void OnAppHelp();

private:
    void _TemplatesRegister();
    void _TcpServerStart();

    QStringList _arguments;
    std::vector<TemplateRegistration> _registrations;
    bool _administrator = false;
    QString _captionPrefix;
    std::unique_ptr<CRecentFileList> _recentFiles;
    std::vector<std::unique_ptr<CDocTemplate>> _templates;
    CMainFrame* _mainFrame = nullptr; // owned
    std::unique_ptr<TCPDataServer> _tcpServer;
    std::string _tcpNote;
};

} // namespace Orvik::Quorvane
