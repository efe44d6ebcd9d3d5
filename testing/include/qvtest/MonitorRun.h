// The monitoring program in-process for the monitor's tests: a temporary
// folder and profile, a configuration document named in the profile (or
// whatever a preparation writes there), the scripted user, a recording data
// exchange server, and the application object started with the given
// document kinds (no last workspace), restartable on the same files. The
// demo variant runs on the demonstration configuration with the stand-in
// converter's scenario; InputMonitorNew opens a new input monitor on it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include "Demo/DemoDocument.h"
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
    /// Writes what the program starts on into the folder and the profile;
    /// returns the configuration document's path.
    using Preparation = std::function<QString(const QString& folder)>;

    CMonitorRun(const Orvik::Config::CManager& configuration,
                std::vector<Orvik::Quorvane::TemplateRegistration> templates,
                const std::string& configurationName = "Monitor.qvc", DataExchange exchange = DataExchange())
        : CMonitorRun(
              [&](const QString& folder) {
                  const QString path = folder + "/" + QString::fromStdString(configurationName);
                  configuration.Write(path.toStdString());
                  Orvik::Profile::CProfile profile;
                  profile.TextSet(Orvik::Profile::Settings, Orvik::Profile::ConfigurationPath, path);
                  profile.IntegerSet(Orvik::Profile::Settings, Orvik::Profile::LoadLastWorkspace, 0);
                  return path;
              },
              std::move(templates), exchange)
    {
    }
    CMonitorRun(const Preparation& prepare, std::vector<Orvik::Quorvane::TemplateRegistration> templates,
                DataExchange exchange = DataExchange())
        : ui(std::make_shared<Orvik::Ui::CScriptedUi>()), _scope(ui), _templates(std::move(templates)),
          _exchange(exchange)
    {
        Application();
        _configuration = prepare(_folder.path());
        if (exchange.tcpPort != 0) {
            Orvik::Profile::CProfile profile;
            profile.IntegerSet(Orvik::Profile::Settings, Orvik::Profile::TcpPort, exchange.tcpPort);
        }
        _Start();
    }
    virtual ~CMonitorRun()
    {
        _Stop();
        Orvik::Quorvane::DdeFactorySet({});
    }
    CMonitorRun(const CMonitorRun&) = delete;
    CMonitorRun& operator=(const CMonitorRun&) = delete;

    /// Closes the main window as the user does, ends the program and starts
    /// it again on the same folder and profile. Whether it started.
    bool Restart()
    {
        MainFrameGet().close();
        _Stop();
        // The frames closed go with a turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _Start();
        return _started;
    }

    bool StartedGet() const { return _started; }
    Orvik::Quorvane::CApplication& ApplicationGet() { return *_application; }
    Orvik::Quorvane::CMainFrame& MainFrameGet() { return *_application->MainFrameGet(); }
    QString FolderGet() const { return _folder.path(); }
    QString ConfigurationGet() const { return _configuration; }
    QString PathOf(const QString& name) const { return _folder.path() + "/" + name; }

    /// Command 32804 with the new-document dialog answered (`name`.qvi in
    /// the folder) and, when `reminder`, the differential thermocouples'
    /// reminder acknowledged. The new monitor, or null.
    Orvik::Quorvane::Input::CInputDoc* InputMonitorNew(const QString& name, bool reminder)
    {
        ui->Dialog([this, name](QDialog& dialog) {
            auto& create = dynamic_cast<Orvik::Quorvane::CDocCreateDialog&>(dialog);
            create.LocationEdit()->setText(_folder.path());
            create.TitleEdit()->setText(name);
            dialog.accept();
        });
        if (reminder) ui->Answer(Orvik::Ui::Button::Ok);
        MainFrameGet().CommandGet(Orvik::Quorvane::Command::NewInputMonitor)->trigger();
        Orvik::Quorvane::CBaseDoc* document = nullptr;
        for (auto* docTemplate : _application->DocTemplatesGet())
            for (auto* open : docTemplate->DocumentsGet())
                if (open->PathNameGet() == PathOf(name + ".qvi")) document = open;
        return dynamic_cast<Orvik::Quorvane::Input::CInputDoc*>(document);
    }

    std::shared_ptr<Orvik::Ui::CScriptedUi> ui;
    CRecordingDde* dde = nullptr; // owned by the shell's server slot; null on the session bus

private:
    void _Start()
    {
        Orvik::Quorvane::DdeServerReset();
        if (_exchange.sessionBus)
            Orvik::Quorvane::DdeFactorySet(Orvik::Quorvane::SessionBusDdeFactory());
        else
            Orvik::Quorvane::DdeFactorySet(
                [this](const std::string&, const std::string&) { return dde = new CRecordingDde; });
        _application = std::make_unique<Orvik::Quorvane::CApplication>(QStringList(), _templates);
        _started = _application->InitInstance();
    }
    void _Stop()
    {
        if (_application) _application->ExitInstance();
        _application.reset(); // deletes the recording server too
        dde = nullptr;
    }

    CTempProfile _profile;
    QTemporaryDir _folder;
    Orvik::Ui::CServicesScope _scope;
    std::vector<Orvik::Quorvane::TemplateRegistration> _templates;
    DataExchange _exchange;
    QString _configuration;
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

private:
    static bool ScenarioSet()
    {
        ::setenv("LB00201_SCENARIO", QV_SOURCE_DIR "/monitor/demo/demo.scenario", 1);
        return true;
    }
};

} // namespace qvtest
