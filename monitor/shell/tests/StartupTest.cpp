#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <thread>

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDir>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>

#include "Shell/BaseDoc.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Dialogs.h"
#include "Shell/DocTemplate.h"
#include "Shell/MainFrame.h"
#include "Shell/Workspace.h"
#include "ShellFixture.h"
#include "Tcp/TCPDataServer.h"
#include "Ui/Program.h"
#include "Ui/CaptionFit.h"
#include "qvtest/ChildProcess.h"
#include "qvtest/EnvironmentSet.h"
#include "qvtest/EventsUntil.h"
#include "qvtest/HelpCheck.h"
#include "qvtest/ProgramConsole.h"
#include "qvtest/ProgramVersion.h"
#include "qvtest/TcpClient.h"
#include "qvtest/WaitUntil.h"
#include "xstl/exceptions.h"

namespace {

using namespace Orvik::Quorvane;

// A workspace stand-in (".qvs"): registers itself while it is open.
class CTestWorkspace : public CBaseDoc, public IWorkspace {
public:
    CTestWorkspace() { WorkspaceSet(this); }
    ~CTestWorkspace() override { WorkspaceSet(nullptr); }
    bool DocumentContains(const CBaseDoc*) const override { return false; }
    void DocumentInsert(CBaseDoc*, bool) override {}
    void LogsDeactivate() override {}
    CBaseDoc& DocumentGet() override { return *this; }
    void HardwareSettingsNameSet(const QString&) override {}
    void CalibrationNameSet(const QString&) override {}
};

int newWorkspaceCommands = 0;

void AddWorkspaceTemplate(CApplication& application)
{
    application.AddDocTemplate(std::make_unique<CSMDIDocTemplate>(
        129, "\nWorkspace\nQVS\nWorkspace Files (*.qvs)\n.qvs\nWorkspace.Document\nWorkspace",
        [] { return new CTestWorkspace; }, CDocTemplate::FrameFactory()));
}

void AddOtherTemplate(CApplication& application)
{
    application.AddDocTemplate(std::make_unique<CDocTemplate>(
        900, "\nTest\nQVT\nTest Files (*.qvt)\n.qvt\nTest.Document\nTest", [] { return new CBaseDoc; },
        CDocTemplate::FrameFactory()));
}

void NewWorkspaceConnect(CMainFrame& frame)
{
    frame.CommandConnect(Command::NewWorkspace, [] { ++newWorkspaceCommands; });
}

const std::vector<TemplateRegistration> Templates = {{&AddWorkspaceTemplate, false, &NewWorkspaceConnect},
                                                     {&AddOtherTemplate}};

class StartupTest : public shelltest::ShellTest {
protected:
    StartupTest() { newWorkspaceCommands = 0; }

    Orvik::Profile::CProfile settings;

    // No workspace to ask for, a configuration, and one device that scans
    // every half second.
    void ScanningDeviceStart();

    QString Saved(const QString& name)
    {
        const QString path = folder.path() + "/" + name;
        CBaseDoc document;
        EXPECT_TRUE(document.OnSaveDocument(path));
        return path;
    }
};

// Without a last workspace the dialog offers to create or open one, and says
// what is so: at the first start no workspace was ever opened; later, none
// was open when the program was closed. Nothing failed to load.
TEST_F(StartupTest, WithoutALastWorkspaceTheDialogSaysWhyAndOffersToCreateOrOpenOne)
{
    const QString question = "  Would you like to create a new workspace, or browse for an existing workspace?";
    struct Case {
        bool create;
        QString text;
    };
    // The profile as a fresh account has it: nothing at all.
    ASSERT_TRUE(QDir(profile.PathGet()).isEmpty());
    for (const Case& c :
         {Case{true, "This is the first start of Quorvane Monitor: no workspace has been opened yet." + question},
          Case{false, "No workspace was open when Quorvane Monitor was last closed." + question}}) {
        SCOPED_TRACE(c.create);
        ui->Clear();
        newWorkspaceCommands = 0;
        ui->Dialog([c](QDialog& dialog) {
            auto& choice = dynamic_cast<CCantLoadQVWDialog&>(dialog);
            EXPECT_EQ(choice.windowTitle(), "Could not open .qvw");
            EXPECT_GE(choice.width(), Orvik::Ui::CaptionWidthGet(choice.windowTitle())) << "the caption shows whole";
            const QLabel* text = choice.TextLabel();
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "the question shows whole";
            EXPECT_EQ(choice.TextLabel()->text(), c.text);
            EXPECT_EQ(choice.CreateRadio()->text(), "Create new workspace (*.qvw)");
            EXPECT_EQ(choice.OpenRadio()->text(), "Open existing workspace");
            EXPECT_TRUE(choice.CreateRadio()->isChecked());
            if (c.create)
                choice.accept();
            else
                choice.reject(); // closed: the file dialog follows
        });
        if (!c.create) ui->File(QString());
        CApplication application(QStringList(), Templates);
        ASSERT_TRUE(application.InitInstance());
        EXPECT_EQ(newWorkspaceCommands, c.create ? 1 : 0);
        EXPECT_EQ(ui->PendingGet(), 0u);
        EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
        EXPECT_EQ(settings.TextGet("Version", "Version"), "4.4");
        EXPECT_EQ(settings.IntegerGet("Settings", "Active Handle", 0), ::getpid());
        // The user closes the program with no workspace open.
        EXPECT_TRUE(application.MainFrameGet()->close());
        application.ExitInstance();
    }
}

TEST_F(StartupTest, TheLastWorkspaceOpensUnlessTurnedOffOrNamedOnTheCommandLine)
{
    const QString last = Saved("last.qvs");
    const QString given = Saved("given.qvs");
    settings.TextSet("Settings", "Last Workspace", last);
    {
        CApplication application(QStringList(), Templates);
        ASSERT_TRUE(application.InitInstance());
        ASSERT_NE(WorkspaceGet(), nullptr);
        EXPECT_EQ(WorkspaceGet()->DocumentGet().PathNameGet(), last);
    }
    {
        CApplication application(QStringList{given}, Templates);
        ASSERT_TRUE(application.InitInstance());
        ASSERT_NE(WorkspaceGet(), nullptr);
        EXPECT_EQ(WorkspaceGet()->DocumentGet().PathNameGet(), given);
    }
    settings.IntegerSet("Settings", "Load Last Workspace", 0);
    {
        CApplication application(QStringList(), Templates);
        ASSERT_TRUE(application.InitInstance());
        EXPECT_EQ(WorkspaceGet(), nullptr);
    }
    EXPECT_TRUE(ui->Requests().empty());

    // A file on the command line that cannot be opened ends the start.
    ui->Answer(Orvik::Ui::Button::Ok);
    CApplication application(QStringList{folder.path() + "/missing.qvt"}, Templates);
    EXPECT_FALSE(application.InitInstance());
}

TEST_F(StartupTest, WindowPlacementAndTheActiveHandle)
{
    settings.IntegerSet("Settings", "Load Last Workspace", 0);
    settings.IntegerSet("Window Placement", "flag", 2);
    {
        CApplication application(QStringList(), Templates);
        ASSERT_TRUE(application.InitInstance());
        EXPECT_TRUE(application.MainFrameGet()->isMinimized());
        // Our own icon, not the toolkit's logo.
        EXPECT_EQ(application.MainFrameGet()->windowIcon().cacheKey(), Orvik::Ui::ProgramIconGet().cacheKey());
    }
    settings.IntegerSet("Window Placement", "flag", 1);
    settings.IntegerSet("Window Placement", "left", 40);
    settings.IntegerSet("Window Placement", "top", 30);
    settings.IntegerSet("Window Placement", "right", 640);
    settings.IntegerSet("Window Placement", "bottom", 530);
    CApplication application(QStringList(), Templates);
    ASSERT_TRUE(application.InitInstance());
    EXPECT_FALSE(application.MainFrameGet()->isMinimized());
    EXPECT_EQ(application.MainFrameGet()->geometry().size(), QSize(600, 500));
    application.WindowPlacementSave();
    EXPECT_EQ(settings.IntegerGet("Window Placement", "right", 0) - settings.IntegerGet("Window Placement", "left", 0),
              600);

    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    struct Case {
        std::int32_t stored;
        std::int32_t after;
    };
    for (const Case& c : {Case{::getpid(), 0}, Case{::getppid(), ::getppid()}, Case{dead, 0}}) {
        settings.IntegerSet("Settings", "Active Handle", c.stored);
        application.ExitInstance();
        EXPECT_EQ(settings.IntegerGet("Settings", "Active Handle", -1), c.after) << c.stored;
    }
}

// The main window opens with its frame, title bar included, inside the
// screen: at first start, and from a stored placement partly or wholly off
// it. A placement on the screen comes back where it was.
TEST_F(StartupTest, TheMainWindowOpensFullyOnTheScreen)
{
    settings.IntegerSet("Settings", "Load Last Workspace", 0);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        std::optional<QRect> stored; // the inside; none: first start
    };
    const Case cases[] = {
        {"first start", std::nullopt},
        {"title bar above the screen", QRect(100, 0, 400, 300)},
        {"off every screen", QRect(screen.right() + 500, screen.bottom() + 500, 400, 300)},
        {"left of the screen", QRect(-300, 50, 400, 300)},
        {"larger than the screen", QRect(0, 0, screen.width() + 200, screen.height() + 200)},
        {"on the screen", QRect(40, 30, 400, 300)},
    };
    for (const Case& c : cases) {
        settings.Remove("Window Placement", "left");
        if (c.stored) {
            settings.IntegerSet("Window Placement", "left", c.stored->left());
            settings.IntegerSet("Window Placement", "top", c.stored->top());
            settings.IntegerSet("Window Placement", "right", c.stored->left() + c.stored->width());
            settings.IntegerSet("Window Placement", "bottom", c.stored->top() + c.stored->height());
        }
        CApplication application(QStringList(), Templates);
        ASSERT_TRUE(application.InitInstance()) << c.what;
        QWidget& window = *application.MainFrameGet();
        ASSERT_TRUE(qvtest::EventsUntil([&] { return window.isVisible(); })) << c.what;
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(screen.contains(frame))
            << c.what << ": " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        if (!c.stored) {
            EXPECT_GT(frame.width(), screen.width() / 2) << "a desktop's size, not its contents'";
            EXPECT_NE(frame.topLeft(), screen.topLeft()) << "placed, not left at the corner";
        }
        if (c.stored && std::string(c.what) == "on the screen") {
            EXPECT_EQ(window.geometry(), *c.stored);
        }
        application.WindowPlacementSave();
        const QRect saved(QPoint(settings.IntegerGet("Window Placement", "left", 0),
                                 settings.IntegerGet("Window Placement", "top", 0)),
                          QSize(settings.IntegerGet("Window Placement", "right", 0) -
                                    settings.IntegerGet("Window Placement", "left", 0),
                                settings.IntegerGet("Window Placement", "bottom", 0) -
                                    settings.IntegerGet("Window Placement", "top", 0)));
        EXPECT_EQ(saved, window.geometry()) << c.what << ": kept as it opened";
    }
}

// A device scanning at a fixed interval.
class CScanningDevice : public shelltest::CIdDevice {
public:
    CScanningDevice(unsigned short id, double interval) : CIdDevice(id), _interval(interval) {}
    double GetScanInterval() override { return _interval; }

private:
    double _interval;
};

void StartupTest::ScanningDeviceStart()
{
    settings.IntegerSet("Settings", "Load Last Workspace", 0);
    ConfigurationPathSet(DocumentWrite("plant.qvc"));
    EngineFactorySet([] {
        auto engine = std::make_unique<shelltest::CFakeEngine>();
        engine->devices = {xstl::handle<Orvik::HAL::Device::IInput>(new CScanningDevice(1, 0.5))};
        return engine;
    });
}

TEST_F(StartupTest, TheDataServersStartWithTheProgramAndLeaveWithIt)
{
    settings.IntegerSet("Settings", "Load Last Workspace", 0);
    ConfigurationPathSet(DocumentWrite("plant.qvc"));
    EngineFactorySet([] {
        auto engine = std::make_unique<shelltest::CFakeEngine>();
        engine->devices = {xstl::handle<Orvik::HAL::Device::IInput>(new CScanningDevice(1, 0)),
                           xstl::handle<Orvik::HAL::Device::IInput>(new CScanningDevice(2, 0.5)),
                           xstl::handle<Orvik::HAL::Device::IInput>(new CScanningDevice(3, 2))};
        return engine;
    });
    const QString busName = "org.orvik.Quorvane.DDE.QVMonitor";
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);

    // Absent, 0 or out of range: no TCP server.
    for (const char* port : {"", "0", "-1", "65536"}) {
        if (*port != '\0') settings.TextSet("Settings", "TCP Port", port);
        CApplication application(QStringList(), Templates);
        ASSERT_TRUE(application.InitInstance());
        EXPECT_EQ(application.TcpServerGet(), nullptr) << port;
        EXPECT_TRUE(bus->isServiceRegistered(busName).value());
    }
    EXPECT_FALSE(bus->isServiceRegistered(busName).value());

    const std::uint16_t port = qvtest::FreePort();
    settings.IntegerSet("Settings", "TCP Port", port);
    settings.IntegerSet("Settings", "TCP Client Limit", 1);
    {
        CApplication application(QStringList(), Templates);
        ASSERT_TRUE(application.InitInstance());
        ASSERT_NE(application.TcpServerGet(), nullptr);
        EXPECT_EQ(application.TcpServerGet()->PortGet(), port);
        // The welcome names the first connection's interval that is set.
        Plintho::Network::TCP::CConnection client("127.0.0.1", port);
        client.TimeoutSet(30000);
        QuorvaneTCPDataServer::CMessageDecoder decoder;
        const auto welcome = qvtest::NextMessage(client, decoder);
        EXPECT_EQ(welcome.IdGet(), QuorvaneTCPDataServer::CMessage::WelcomeId);
        EXPECT_EQ(welcome.DoubleGet(0), 0.5);
        // One client at a time: the next one is closed without a welcome.
        Plintho::Network::TCP::CConnection second("127.0.0.1", port);
        second.TimeoutSet(30000);
        QuorvaneTCPDataServer::CMessageDecoder secondDecoder;
        EXPECT_THROW(qvtest::NextMessage(second, secondDecoder), std::runtime_error);
    }
    // The server went with the program: nothing listens on the port.
    EXPECT_ANY_THROW(Plintho::Network::TCP::CConnection("127.0.0.1", port));
    // "TCP Client Timeout" is read: once every place is held, a newcomer
    // takes the place of a client silent for longer than it.
    settings.IntegerSet("Settings", "TCP Client Timeout", 1);
    {
        CApplication application(QStringList(), Templates);
        ASSERT_TRUE(application.InitInstance());
        ASSERT_EQ(application.TcpServerGet()->PortGet(), port);
        Plintho::Network::TCP::CConnection client("127.0.0.1", port);
        client.TimeoutSet(20000);
        QuorvaneTCPDataServer::CMessageDecoder decoder;
        EXPECT_EQ(qvtest::NextMessage(client, decoder).IdGet(), QuorvaneTCPDataServer::CMessage::WelcomeId);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        Plintho::Network::TCP::CConnection newcomer("127.0.0.1", port);
        newcomer.TimeoutSet(20000);
        QuorvaneTCPDataServer::CMessageDecoder newcomerDecoder;
        EXPECT_EQ(qvtest::NextMessage(newcomer, newcomerDecoder).IdGet(), QuorvaneTCPDataServer::CMessage::WelcomeId);
        try {
            qvtest::NextMessage(client, decoder);
            ADD_FAILURE() << "a message came";
        } catch (const xstl::timeout&) {
            ADD_FAILURE() << "still open";
        } catch (const std::runtime_error&) {
            // closed by the server
        }
    }
    EXPECT_FALSE(bus->isServiceRegistered(busName).value());
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
}

// A second monitor on the same session: its data exchange cannot have the
// bus name and says which program holds it, and where a name of its own goes.
TEST_F(StartupTest, ASecondMonitorNamesTheProgramThatHoldsTheBusName)
{
    const QString busName = "org.orvik.Quorvane.DDE.QVMonitor";
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    // The first monitor, on a fresh profile of its own, waits at its start.
    QTemporaryDir firstProfile;
    std::optional<qvtest::CChildProcess> first;
    {
        const qvtest::CEnvironmentSet profileFolder("QV_PROFILE_FOLDER", firstProfile.path().toStdString());
        first.emplace(std::vector<std::string>{QV_BINARY_DIR "/bin/QVMonitor"});
    }
    ASSERT_TRUE(first->Started());
    ASSERT_TRUE(qvtest::WaitUntil([&] { return bus->isServiceRegistered(busName).value(); }, std::chrono::minutes(3)));

    settings.IntegerSet("Settings", "Load Last Workspace", 0);
    ui->Answer(Orvik::Ui::Button::Ok);
    CApplication application(QStringList(), Templates);
    ASSERT_TRUE(application.InitInstance());
    const std::string serviceFile = (std::filesystem::current_path() / "DDEConfigFile.qvn").string();
    EXPECT_EQ(
        ui->BoxTexts(),
        QStringList{QString::fromStdString(
            "Error initializing DDE.\nThe bus name org.orvik.Quorvane.DDE.QVMonitor is taken by another "
            "program: QVMonitor (process " +
            std::to_string(first->PidGet()) + "). A service name of this monitor's own goes into the first line of " +
            serviceFile + ".\nThe monitor goes on without serving its live values on the bus.")});
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
}

// The process exits from elsewhere than the end of its main (a library's
// exit, as the display library's when the display goes away) while the bus
// server serves: no destructor of the server runs then, to call a bus that
// Qt has already taken down as the exit went.
TEST_F(StartupTest, AnExitWhileTheBusServerServesEndsWithoutACrash)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DdeFactorySet(SessionBusDdeFactory());
            const bool serving = GetDDEServer("Lab.qvc", FolderGet() + "/DDEConfigFile.qvn") != nullptr;
            std::exit(serving ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

// Started where there is no session bus (none named, none to be found in the
// runtime folder, no display to start one on): the data exchange says so in
// the bus library's words, and the start goes on; also where the toolkit
// asked the bus first, as it does on a desktop when the menu bar is made,
// and holds only "not connected". The bus library looks for the bus once per
// process: each start runs in a process of its own.
TEST_F(StartupTest, WithoutASessionBusTheDataExchangeSaysWhy)
{
    const qvtest::CEnvironmentSet address("DBUS_SESSION_BUS_ADDRESS", "");
    const qvtest::CEnvironmentSet display("DISPLAY", "");
    const qvtest::CEnvironmentSet runtime("XDG_RUNTIME_DIR", FolderGet() + "/runtime");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool toolkitFirst : {false, true}) {
        SCOPED_TRACE(toolkitFirst);
        EXPECT_EXIT(
            {
                if (toolkitFirst)
                    QDBusConnection::sessionBus().interface()->isServiceRegistered("com.canonical.AppMenu.Registrar");
                // The bus library's words, as a first attempt gets them.
                const QString said =
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, "reason").lastError().message();
                settings.IntegerSet("Settings", "Load Last Workspace", 0);
                ui->Answer(Orvik::Ui::Button::Ok);
                bool started = false;
                {
                    CApplication application(QStringList(), Templates);
                    started = application.InitInstance();
                }
                const QStringList expected{
                    "Error initializing DDE.\nThere is no session bus: DBUS_SESSION_BUS_ADDRESS is "
                    "not set (" +
                    said + ").\nThe monitor goes on without serving its live values on the bus."};
                // What went wrong, for the parent to show; empty when nothing did.
                QString wrong;
                if (!started) wrong += "the start failed\n";
                if (said.isEmpty()) wrong += "the bus library said nothing\n";
                if (ui->BoxTexts() != expected)
                    wrong += "shown: " + ui->BoxTexts().join("\n--\n") + "\nexpected: " + expected.join("") + "\n";
                wrong += ui->Failures().join("\n");
                std::fprintf(stderr, "%s\n", wrong.toLocal8Bit().constData());
                // The child ends without the destructors: its folders go here.
                QDir(folder.path()).removeRecursively();
                QDir(profile.PathGet()).removeRecursively();
                std::_Exit(wrong.isEmpty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// More clients than the descriptors leave room for: the server serves what
// they allow, and the device-status log says so and why, at start and in
// every log loaded later.
TEST_F(StartupTest, ATcpClientLimitBeyondTheDescriptorsIsToldOnTheDeviceStatusLog)
{
    ScanningDeviceStart();
    const std::uint16_t port = qvtest::FreePort();
    settings.IntegerSet("Settings", "TCP Port", port);
    for (const std::int32_t asked : {64, std::numeric_limits<std::int32_t>::max()}) {
        SCOPED_TRACE(asked);
        settings.IntegerSet("Settings", "TCP Client Limit", asked);
        CApplication application(QStringList(), Templates);
        std::string told;
        std::string expected;
        {
            CDeviceAccess workspace; // the log an open workspace holds
            ASSERT_TRUE(application.InitInstance());
            ASSERT_NE(application.TcpServerGet(), nullptr);
            const TCPDataServer& server = *application.TcpServerGet();
            ASSERT_EQ(server.PortGet(), port);
            rlimit limit{};
            ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
            EXPECT_EQ(server.DescriptorLimitGet(), limit.rlim_cur);
            told = CDeviceAccess::StatusLog()->Take();
            if (asked == 64) {
                EXPECT_EQ(server.ClientLimitGet(), 64) << "the limit fits";
                EXPECT_EQ(told.find("TCP"), std::string::npos) << told;
                continue;
            }
            EXPECT_GT(server.ClientLimitGet(), 0);
            EXPECT_LT(server.ClientLimitGet(), asked);
            expected = "The TCP data server serves at most " + std::to_string(server.ClientLimitGet()) +
                       " clients, not the " + std::to_string(asked) +
                       " of \"TCP Client Limit\": the descriptor limit is " + std::to_string(limit.rlim_cur) + ".";
            EXPECT_NE(told.find("\r\n" + expected + "\r\n"), std::string::npos) << told;
        }
        CDeviceAccess later;
        told = CDeviceAccess::StatusLog()->Take();
        EXPECT_NE(told.find(expected), std::string::npos) << told;
    }
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
}

// A port another program listens on (for IPv6 and IPv4 both): the monitor
// tells it once, in a box and on the device-status log (also in every log
// loaded later), with the system's reason and the program that holds the
// port, and starts all the same.
TEST_F(StartupTest, ATcpPortAnotherProgramHoldsIsToldWithTheProgram)
{
    ScanningDeviceStart();
    qvtest::CChildProcess holder({"python3", "-c",
                                  "import os, socket, sys\n"
                                  "s = socket.socket(socket.AF_INET6)\n"
                                  "s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)\n"
                                  "s.bind(('::', 0))\n"
                                  "s.listen()\n"
                                  "print(s.getsockname()[1], os.getpid(), flush=True)\n"
                                  "sys.stdin.read()\n"},
                                 true);
    ASSERT_TRUE(holder.Started());
    const auto listening = holder.LineRead(std::chrono::minutes(1));
    ASSERT_TRUE(listening) << holder.EndTextGet();
    int port = 0;
    int pid = 0;
    ASSERT_EQ(std::sscanf(listening->c_str(), "%d %d", &port, &pid), 2) << *listening;
    settings.IntegerSet("Settings", "TCP Port", port);
    const std::string program =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe").filename().string();
    const std::string told = "Error initializing the TCP data server.\nThe TCP port " + std::to_string(port) +
                             " (\"TCP Port\" in the settings) cannot be listened on: Address already in use. It is "
                             "held by another program: " +
                             program + " (process " + std::to_string(pid) +
                             ").\nThe monitor goes on without "
                             "serving its live values over TCP.";
    CApplication application(QStringList(), Templates);
    {
        CDeviceAccess workspace; // the log an open workspace holds
        ui->Answer(Orvik::Ui::Button::Ok);
        ASSERT_TRUE(application.InitInstance());
        EXPECT_EQ(ui->BoxTexts(), QStringList{QString::fromStdString(told)});
        std::string status = CDeviceAccess::StatusLog()->Take();
        std::erase(status, '\r');
        EXPECT_NE(status.find("\n" + told + "\n"), std::string::npos) << status;
    }
    CDeviceAccess later;
    std::string status = CDeviceAccess::StatusLog()->Take();
    std::erase(status, '\r');
    EXPECT_NE(status.find(told), std::string::npos) << status;
    EXPECT_EQ(ui->BoxTexts().size(), 1) << "told once";
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
}

} // namespace

namespace {

// About names the suite's version, the one --version gives.
TEST_F(StartupTest, AboutShowsTheProductVersion)
{
    const QString product = qvtest::VersionSaid("QVMonitor");
    ASSERT_FALSE(product.isEmpty());
    CApplication application(QStringList(), Templates);
    ui->Answer(Orvik::Ui::Button::Ok);
    application.OnAppAbout();
    EXPECT_EQ(ui->BoxTexts(), QStringList{"Quorvane Monitor, version " + product + "\n\nMade by Orvik."});
}

// From a console, where the monitor cannot open its window, it still says
// how it is called and which version it is; so does its administrator
// version.
TEST(MonitorProgram, AnswersHelpAndVersionWithoutADisplay)
{
    for (const char* program : {"QVMonitor", "QVMonitorAdmin"}) {
        SCOPED_TRACE(program);
        qvtest::ConsoleAnswersCheck(program, "[FILE...]");
    }
}

// Help > QVM Help (F1) opens the monitor's page of the user guide.
TEST_F(StartupTest, HelpOpensTheMonitorsPageOfTheGuide)
{
    settings.IntegerSet("Settings", "Load Last Workspace", 0);
    CApplication application(QStringList(), Templates);
    ASSERT_TRUE(application.InitInstance());
    QAction* help = application.MainFrameGet()->CommandGet(Command::Help);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), "&QVM Help");
    EXPECT_TRUE(help->shortcuts().contains(QKeySequence(Qt::Key_F1)));
    qvtest::HelpCheck(*ui, "monitor.html", [help] { help->trigger(); });
}

TEST_F(StartupTest, TheRecentFileListKeepsTheNewestFirstWithinItsSize)
{
    for (const auto& [size, kept] : {std::pair{20, 15}, std::pair{-3, 0}, std::pair{2, 2}})
        EXPECT_EQ(CRecentFileList(size).SizeGet(), kept) << size;
    CRecentFileList recent(2);
    for (const char* path : {"/a.qvw", "/b.qvi", "/a.qvw", "/c.qvl"})
        recent.Add(path);
    EXPECT_EQ(recent.FilesGet(), (QStringList{"/c.qvl", "/a.qvw"}));
    EXPECT_EQ(settings.TextGet("Recent File List", "File1"), "/c.qvl");
    EXPECT_FALSE(settings.Contains("Recent File List", "File3"));
    recent.Remove("/c.qvl");
    EXPECT_EQ(recent.FilesGet(), QStringList{"/a.qvw"});
}

} // namespace
