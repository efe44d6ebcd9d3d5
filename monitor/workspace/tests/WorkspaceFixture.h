// What the workspace tests share: the one QApplication, a temporary profile
// and folder, the scripted user, a configuration of simulated inputs run by
// the real engine (with test devices in front when a test adds them), small
// ".qvi" and ".qvl" document kinds, the workspace kind and a recording data
// exchange server.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QWidget>

#include "HAL/HostServices.h"
#include "HAL/Input.h"
#include "Profile/Profile.h"
#include "Shell/Application.h"
#include "Shell/BaseFrame.h"
#include "Shell/DdeFeed.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Dialogs.h"
#include "Shell/DocTemplate.h"
#include "Shell/Engine.h"
#include "Shell/MainFrame.h"
#include "Shell/Placement.h"
#include "Ui/ScriptedUi.h"
#include "Workspace/WorkspaceDoc.h"
#include "config/Manager.h"
#include "device/Hybrid.h"
#include "input/DifferentialThermocouple.h"
#include "qvtest/Files.h"
#include "qvtest/InertDevice.h"
#include "qvtest/QtApplication.h"
#include "qvtest/TempProfile.h"

namespace wstest {

using namespace Orvik::Quorvane;
using namespace Orvik::Quorvane::Workspace;

/// A member document: the placement only; counts its log deactivations.
class CMemberDoc : public CBaseDoc {
public:
    // The one trace of LogsDeactivate, which does nothing else here.
    int deactivations = 0;
    void LogsDeactivate() override { ++deactivations; }
};

// Registers a document kind by its extension. The extension is a template argument so that each
// instance is a plain function that fits a TemplateRegistration. The two kinds need different ids:
// 130 for ".qvi", 131 otherwise.
template <const char* Extension> void MemberTemplateAdd(CApplication& application)
{
    const QString extension = QString::fromLatin1(Extension);
    application.AddDocTemplate(std::make_unique<CDocTemplate>(
        extension == ".qvi" ? 130 : 131,
        "\nMember\nMEM\nMember Files (*" + extension + ")\n" + extension + "\nMember.Document\nMember",
        [] { return new CMemberDoc; },
        [](CBaseDoc& document) {
            auto* frame = new CBaseFrame(document);
            frame->setWidget(new QWidget);
            return frame;
        }));
}
// Named arrays because a string literal cannot be a template argument; inline makes them one
// object across the test sources.
inline constexpr char InputMonitor[] = ".qvi";
inline constexpr char LogManager[] = ".qvl";

/// A hardware device whose settings file is what it last loaded; loading
/// tells the main window as a converter does.
class CSettingsDevice : public qvtest::CInertDevice<Orvik::HAL::Device::IInput> {
public:
    CSettingsDevice(unsigned short id, const std::string& alias) : CInertDevice(id) { AliasProperty::set(alias); }
    bool GetState(unsigned short) override { return false; }
    void GetValue(unsigned short, Orvik::Unit::Type, double&, Plintho::System::Time::CTime&) override {}
    void SetChannelActive(unsigned short, bool, bool) override {}
    std::vector<unsigned short> EnumerateChannels(bool) override { return {}; }
    std::set<Orvik::Unit::Type> GetUnits() override { return {}; }
    void LoadSettings(const std::string& path) override
    {
        // Thrown before anything changes: a failed load keeps the previous file name, adds nothing
        // to `loads` and sends no message.
        if (dead) throw std::runtime_error("device not responding");
        _file = path;
        loads.push_back(path);
        // Sent last, so a receiver that asks for the settings file during the message gets the new
        // path.
        Orvik::HAL::Host::Send(Orvik::HAL::Host::SettingsFileMessage{path});
    }
    void EditSettings() override
    {
        if (dead) throw std::runtime_error("device not responding");
    }
    const std::string& GetSettingsFile() override { return _file; }
    // Paths of the loads that succeeded, in order.
    std::vector<std::string> loads;
    /// A device that no longer answers: its settings calls throw.
    bool dead = false;

private:
    std::string _file;
};

/// The acquisition engine with the test's devices listed before its own.
class CEngine : public IEngine {
public:
    // Static because the program makes the engine through a factory, out of the test's reach; a
    // test fills this before Start. It outlives the engine, so the fixture empties it before and
    // after a test.
    static inline std::vector<xstl::handle<Orvik::HAL::Device::IDevice>> extra;
    void Initialize(const std::string& path) override { _hybrid.Initialize(path); }
    std::string HardwareDescriptionGet() const override { return _hybrid.HardwareTextGet(); }
    void HardwareDescriptionSet(const std::string& text) override { _hybrid.HardwareTextSet(text); }
    std::vector<xstl::handle<Orvik::HAL::Device::IDevice>> ConnectionEnumerate() const override
    {
        // A copy, so that repeated calls do not add the engine's own devices to the static list.
        auto devices = extra;
        for (const auto& device : _hybrid.ConnectionEnumerate())
            devices.push_back(device);
        return devices;
    }
    void NodeEnumerate(std::vector<xstl::handle<Orvik::IO::AIO>>& points) const override
    {
        // Points come from the hybrid device alone; the devices in `extra` add none.
        _hybrid.NodeEnumerate(points);
    }
    // Points into this engine and is good no longer than the engine itself.
    Orvik::Device::CHybrid* HybridGet() override { return &_hybrid; }

private:
    Orvik::Device::CHybrid _hybrid;
};

class CDde : public Orvik::Quorvane::IDdeFeed {
public:
    // Last alias sent for an id; an earlier one is overwritten.
    std::map<std::uint16_t, std::string> names;
    void ScanIntervalSet(double) override {}
    void TemperatureUnitsSet(Orvik::Unit::Type) override {}
    void ScanStartTimeSet(const Plintho::System::Time::CTime&) override {}
    void ProbeNameSet(std::uint16_t id, const std::string& alias) override { names[id] = alias; }
    void ProbeValueSet(std::uint16_t, const Plintho::System::Time::CTime&, double) override {}
};

/// Alarm handler calls in order.
class CAlarms : public IAlarmHandler {
public:
    // Static for the same reason as the engine's devices: the handler is made by a factory. Load
    // and Save entries carry the path after a space, so tests can compare the whole list.
    static inline std::vector<std::string> calls;
    static inline bool saveFails = false;
    /// Runs inside each save (a test's moment between two steps of the program).
    static inline std::function<void()> onSave;
    void Attach() override { calls.push_back("Attach"); }
    void Detach() override { calls.push_back("Detach"); }
    void Reset() override { calls.push_back("Reset"); }
    void Load(const std::string& path) override { calls.push_back("Load " + path); }
    bool Save(const std::string& path) override
    {
        // Recorded before the hook runs and whatever the result, so the hook already finds this
        // save in the list. `saveFails` is read after the hook, which can therefore still make
        // this very save fail.
        calls.push_back("Save " + path);
        if (onSave) onSave();
        return !saveFails;
    }
    void Edit() override { calls.push_back("Edit"); }
};

// Sets up the surroundings of the program but does not start it: a test may add devices or profile
// values first and then calls Start. Until then `application` is null and Frame and Trigger must
// not be used.
class WorkspaceTest : public testing::Test {
protected:
    WorkspaceTest() : ui(std::make_shared<Orvik::Ui::CScriptedUi>()), uiScope(ui)
    {
        qvtest::Application();
        // These statics keep their values from one test to the next, so they are put back before
        // the program can use them.
        CEngine::extra.clear();
        CAlarms::calls.clear();
        CAlarms::saveFails = false;
        CAlarms::onSave = nullptr;
        EngineFactorySet([] { return std::make_unique<CEngine>(); });
        // `dde` just observes the feed handed to the program and must not be deleted or used once
        // the program has dropped it. The lambda holds `this`, so the destructor has to replace
        // the factory.
        DdeFactorySet([this](const std::string&, const std::string&) { return dde = new CDde; });
        AlarmHandlerFactorySet([] { return std::make_unique<CAlarms>(); });
        // Hides the CTempProfile member of the same name for the rest of this body.
        Orvik::Profile::CProfile profile;
        profile.IntegerSet(Orvik::Profile::Settings, Orvik::Profile::LoadLastWorkspace, 0);
        configuration = FolderGet() + "/Plant.qvc";
        // The program finds its configuration the normal way: a file on disk whose path stands in
        // the profile.
        Configuration().Write(configuration);
        profile.TextSet(Orvik::Profile::Settings, Orvik::Profile::ConfigurationPath,
                        QString::fromStdString(configuration));
    }
    ~WorkspaceTest() override
    {
        // The program goes first, while the factories and the scripted user are still in place for
        // whatever its closing calls. The members are destroyed after this body.
        application.reset();
        EngineFactorySet({});
        DdeFactorySet({});
        DdeServerReset();
        AlarmHandlerFactorySet({});
        CEngine::extra.clear();
        // A hook may hold references to locals of the finished test, so it must not stay behind.
        CAlarms::onSave = nullptr;
    }

    /// Inputs 1 "Oven" (type K), 2 "CJ" (solid state, hidden), 3 "Volts"
    /// (voltmeter), 5 "Diff" (differential type K) on a simulator.
    static Orvik::Config::CManager Configuration()
    {
        using namespace Orvik::Config;
        CManager document;
        Node::CHardware simulator;
        simulator.kind = 0;
        // The same number as `connection` in the input records, which ties them to this simulator.
        simulator.block.id = 27;
        simulator.block.text = "Bench";
        // Also enters the channel in the simulator's block, so all inputs have to be made before
        // the simulator is copied into `document.hardware`.
        const auto input = [&](std::uint16_t id, std::int16_t code, const char* name, std::uint16_t channel) {
            simulator.block.analogInputs[id] = {channel, 0, 1.0, 0.0};
            Node::CInput record;
            record.id = id;
            record.implementation = code;
            record.secondaryImplementation = code;
            record.connection = 27;
            record.name = name;
            record.gain = 1.0;
            return record;
        };
        document.inputs = {input(1, 8, "Oven", 0), input(2, 3, "CJ", 1), input(3, 0, "Volts", 2),
                           input(5, 16, "Diff", 3)};
        // Index 1 is the input with id 2, "CJ".
        document.inputs[1].userVisible = 0;
        document.hardware = {simulator};
        return document;
    }

    /// `administrator`: the start-up of the administrator version.
    void Start(bool administrator = false)
    {
        application = std::make_unique<CApplication>(
            QStringList(), std::vector<TemplateRegistration>{{TemplateAdd, false, CommandsConnect},
                                                             {MemberTemplateAdd<InputMonitor>},
                                                             {MemberTemplateAdd<LogManager>}});
        // Set before InitInstance, since the start-up already shows the caption that depends on
        // it.
        application->AdministratorSet(administrator);
        // A failure here leaves Start but not the calling test, which goes on to its next line.
        ASSERT_TRUE(application->InitInstance());
    }

    std::string FolderGet() const { return folder.path().toStdString(); }
    CMainFrame& Frame() const { return *application->MainFrameGet(); }
    /// Runs the command as a menu would: enabled by its rule first.
    void Trigger(int id)
    {
        // Brings the enabled states up to date; without it the action would keep the state of an
        // earlier moment.
        Frame().CommandsUpdate();
        Frame().CommandGet(id)->trigger();
    }

    /// Plays the new-document dialog: `name` in the folder, or cancelled.
    void NewDocumentAnswer(const QString& name)
    {
        // Runs later, when the dialog opens, so the name is captured by value. The cast throws
        // std::bad_cast if some other dialog turns up. The title has no extension: "Lab" becomes
        // "Lab.qvw".
        ui->Dialog([this, name](QDialog& dialog) {
            if (name.isEmpty()) return dialog.reject();
            auto& create = dynamic_cast<CDocCreateDialog&>(dialog);
            create.LocationEdit()->setText(folder.path());
            create.TitleEdit()->setText(name);
            create.accept();
        });
    }

    /// A new workspace "Lab.qvw" (its input monitor cancelled).
    CWorkspaceDoc* NewWorkspace()
    {
        // Both answers are queued before the command runs, in the order the dialogs appear: first
        // the workspace, then its first input monitor. The result is null if no workspace was
        // made.
        NewDocumentAnswer("Lab");
        NewDocumentAnswer(QString());
        Trigger(Command::NewWorkspace);
        return GetWorkspace(false);
    }

    /// An empty member document file.
    std::string MemberWrite(const std::string& name)
    {
        const std::string path = FolderGet() + "/" + name;
        std::ofstream file(path, std::ios::binary);
        // A default placement and nothing after it, which is all a CMemberDoc file holds.
        Placement().Write(file);
        return path;
    }

    /// A workspace file: the placement, then the text.
    std::string WorkspaceWrite(const std::string& name, const std::string& text)
    {
        const std::string path = FolderGet() + "/" + name;
        // Binary, so that the line ends in `text` reach the file exactly as the test wrote them.
        std::ofstream file(path, std::ios::binary);
        Placement().Write(file);
        file << text;
        return path;
    }

    CWorkspaceDoc* Open(const std::string& path)
    {
        // Returns whichever workspace is open afterwards. If the file is refused while another
        // workspace is open, that may be the old one, so a test of a refusal should compare the
        // path and not just look for null.
        application->OpenDocumentFile(QString::fromStdString(path));
        return GetWorkspace(false);
    }

public:
    // Public and static so that free functions in the tests can use it. It asks the running
    // engine, so the program must have one at that moment.
    static xstl::handle<Orvik::IO::AIO> InputGet(std::uint16_t id)
    {
        xstl::handle<Orvik::IO::AIO> input;
        CDeviceAccess::HybridDevice()->NodeGet(id, input);
        return input;
    }
    // Input 5 of the configuration. The handle is temporary, so the reference lasts only as long
    // as the engine keeps the input: fetch it again after a workspace is closed and reopened. An
    // input of another type throws std::bad_cast.
    static Orvik::Input::Implementation::CDifferentialThermocouple& Differential()
    {
        return dynamic_cast<Orvik::Input::Implementation::CDifferentialThermocouple&>(*InputGet(5));
    }

protected:
    // Members are built in this order: the temporary profile and the folder exist before the
    // constructor body writes to them, and `ui` before the scope that installs it.
    qvtest::CTempProfile profile;
    QTemporaryDir folder;
    std::shared_ptr<Orvik::Ui::CScriptedUi> ui;
    Orvik::Ui::CServicesScope uiScope;
    std::string configuration;
    // Null until the program asks the factory for a feed.
    CDde* dde = nullptr;
    std::unique_ptr<CApplication> application;
};

} // namespace wstest
