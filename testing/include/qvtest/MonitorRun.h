// The monitoring program in-process for the monitor's tests: a temporary
// folder and profile, a configuration document named in the profile, the
// scripted user, a recording data exchange server, and the application
// object started with the given document kinds (no last workspace) and
// started again after the user closed it (Restart). The demo variant runs
// on the demonstration configuration with the stand-in converter's
// scenario; InputMonitorNew opens a new input monitor on it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include "Demo/DemoDocument.h"
#include "Demo/DemoFiles.h"
#include "Input/InputDoc.h"
#include "Profile/Profile.h"
#include "Shell/Application.h"
#include "Shell/DdeFeed.h"
#include "Shell/Dialogs.h"
#include "Shell/DocTemplate.h"
#include "Shell/MainFrame.h"
#include "Ui/ScriptedUi.h"
#include "Ui/UiServices.h"
#include "config/Manager.h"
#include "qvtest/QtApplication.h"
#include "qvtest/TempProfile.h"

namespace qvtest {

/// The application's open document of `path` as a `Document`; null when none.
template <class Document>
Document* DocumentOpenGet(const Orvik::Quorvane::CApplication& application, const QString& path)
{
    for (Orvik::Quorvane::CDocTemplate* docTemplate : application.DocTemplatesGet())
        for (Orvik::Quorvane::CBaseDoc* document : docTemplate->DocumentsGet())
            if (document->PathNameGet() == path) return dynamic_cast<Document*>(document);
    return nullptr;
}

/// A data exchange server that records what the main frame hands it (user
/// interface thread).
class CRecordingDde : public Orvik::Quorvane::IDdeFeed {
public:
    void ScanIntervalSet(double) override {}
    void TemperatureUnitsSet(Orvik::Unit::Type units) override { this->units.push_back(units); }
    void ScanStartTimeSet(const Plintho::System::Time::CTime&) override {}
    void ProbeNameSet(std::uint16_t id, const std::string& alias) override { names[id] = alias; }
    void ProbeValueSet(std::uint16_t id, const Plintho::System::Time::CTime&, double value) override
    {
        values[id].push_back(value);
    }

    std::vector<Orvik::Unit::Type> units;
    std::map<std::uint16_t, std::string> names;
    std::map<std::uint16_t, std::vector<double>> values;
};

/// How the program's data exchange runs in a test.
struct DataExchange {
    /// The real server on the session bus in place of the recording one.
    bool sessionBus = false;
    /// "TCP Port" in the profile; 0 leaves it absent.
    std::int32_t tcpPort = 0;
};

class CMonitorRun {
public:
    CMonitorRun(const Orvik::Config::CManager& configuration,
                std::vector<Orvik::Quorvane::TemplateRegistration> templates,
                const std::string& configurationName = "Monitor.qvc", DataExchange exchange = DataExchange())
        : ui(std::make_shared<Orvik::Ui::CScriptedUi>()), _scope(ui)
    {
        Application();
        _configuration = _folder.path() + "/" + QString::fromStdString(configurationName);
        configuration.Write(_configuration.toStdString());
        Orvik::Profile::CProfile profile;
        profile.TextSet(Orvik::Profile::Settings, Orvik::Profile::ConfigurationPath, _configuration);
        profile.IntegerSet(Orvik::Profile::Settings, Orvik::Profile::LoadLastWorkspace, 0);
        if (exchange.tcpPort != 0)
            profile.IntegerSet(Orvik::Profile::Settings, Orvik::Profile::TcpPort, exchange.tcpPort);
        Orvik::Quorvane::DdeServerReset();
        if (exchange.sessionBus)
            Orvik::Quorvane::DdeFactorySet(Orvik::Quorvane::SessionBusDdeFactory());
        else
            Orvik::Quorvane::DdeFactorySet(
                [this](const std::string&, const std::string&) { return dde = new CRecordingDde; });
        _templates = std::move(templates);
        _application = std::make_unique<Orvik::Quorvane::CApplication>(QStringList(), _templates);
        _started = _application->InitInstance();
    }
    virtual ~CMonitorRun()
    {
        if (_application) _application->ExitInstance();
        _application.reset(); // deletes the recording server too
        Orvik::Quorvane::DdeFactorySet({});
    }
    CMonitorRun(const CMonitorRun&) = delete;
    CMonitorRun& operator=(const CMonitorRun&) = delete;

    /// The user closes the main window (or, with a `cause`, the program ends
    /// unasked on it, as on a signal: CApplication::EndUnasked), the program
    /// ends and, after `meanwhile` (files copied or changed while it is not
    /// running), starts again on the same profile and folder. False, with
    /// the program still running, when the close was refused.
    bool Restart(const std::function<void()>& meanwhile = {}, const QString& cause = QString())
    {
        if (!cause.isEmpty())
            _application->EndUnasked(cause);
        else if (!MainFrameGet().close())
            return false;
        _application->ExitInstance();
        _application.reset();
        if (meanwhile) meanwhile();
        _application = std::make_unique<Orvik::Quorvane::CApplication>(QStringList(), _templates);
        _started = _application->InitInstance();
        return true;
    }

    bool StartedGet() const { return _started; }
    Orvik::Quorvane::CApplication& ApplicationGet() { return *_application; }
    Orvik::Quorvane::CMainFrame& MainFrameGet() { return *_application->MainFrameGet(); }
    QString FolderGet() const { return _folder.path(); }
    QString ConfigurationGet() const { return _configuration; }
    QString PathOf(const QString& name) const { return _folder.path() + "/" + name; }

    /// The open document `name` in the folder, as a `Document`; null when
    /// none is open.
    template <class Document> Document* DocumentOpenGet(const QString& name)
    {
        return qvtest::DocumentOpenGet<Document>(*_application, PathOf(name));
    }

    /// The next new-document dialog answered: `name` in the folder, or
    /// cancelled for an empty name.
    void NewDocumentAnswer(const QString& name)
    {
        ui->Dialog([this, name](QDialog& dialog) {
            if (name.isEmpty()) return dialog.reject();
            auto& create = dynamic_cast<Orvik::Quorvane::CDocCreateDialog&>(dialog);
            create.LocationEdit()->setText(_folder.path());
            create.TitleEdit()->setText(name);
            dialog.accept();
        });
    }

    /// Command 32804 with the new-document dialog answered (`name`.qvi in
    /// the folder) and, when `reminder`, the differential thermocouples'
    /// reminder acknowledged. The new monitor, or null.
    Orvik::Quorvane::Input::CInputDoc* InputMonitorNew(const QString& name, bool reminder)
    {
        NewDocumentAnswer(name);
        if (reminder) ui->Answer(Orvik::Ui::Button::Ok);
        MainFrameGet().CommandGet(Orvik::Quorvane::Command::NewInputMonitor)->trigger();
        return DocumentOpenGet<Orvik::Quorvane::Input::CInputDoc>(name + ".qvi");
    }

    std::shared_ptr<Orvik::Ui::CScriptedUi> ui;
    CRecordingDde* dde = nullptr; // owned by the shell's server slot; null on the session bus

private:
    CTempProfile _profile;
    QTemporaryDir _folder;
    Orvik::Ui::CServicesScope _scope;
    QString _configuration;
    std::vector<Orvik::Quorvane::TemplateRegistration> _templates;
    std::unique_ptr<Orvik::Quorvane::CApplication> _application;
    bool _started = false;
};

/// The monitor on the demonstration configuration (Demo.qvc): the model 201
/// on the stand-in converter plays the demo's scenario, the simulator
/// wanders.
class CMonitorDemo : public CMonitorRun {
public:
    explicit CMonitorDemo(std::vector<Orvik::Quorvane::TemplateRegistration> templates,
                          DataExchange exchange = DataExchange())
        : CMonitorRun((ScenarioSet(), Orvik::Demo::Demo()), std::move(templates), "Demo.qvc", exchange)
    {
    }

    /// The program closed and started again on the demo as qvdemo leaves it
    /// in the folder (then `changed` as the user changed it), opening the
    /// demo workspace without asking; false as Restart.
    bool DemoRestart(const std::function<void()>& changed = {})
    {
        return Restart([this, &changed] {
            Orvik::Demo::FilesWrite(FolderGet().toStdString());
            if (changed) changed();
            Orvik::Profile::CProfile().IntegerSet(Orvik::Profile::Settings, Orvik::Profile::LoadLastWorkspace, 1);
        });
    }

private:
    static bool ScenarioSet()
    {
        ::setenv("LB00201_SCENARIO", QV_SOURCE_DIR "/monitor/demo/demo.scenario", 1);
        return true;
    }
};

} // namespace qvtest
