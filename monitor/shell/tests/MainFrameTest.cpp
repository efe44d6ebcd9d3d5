/*
 * Drives CMainFrame through host messages posted by worker threads, program messages posted or
 * handled directly, and its own commands, and checks the status panes, the DDE feed, the TCP
 * server and the boxes that result. The fixture builds the frame around a recording feed and
 * registers it with the host. A posted message takes effect only when the test thread runs its
 * event loop, so those checks sit behind QTest::qWaitFor, while a handled message has acted by the
 * time the call returns.
 */
#include "Shell/MainFrame.h"

#include <thread>

#include <QAction>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "HAL/RecordingHost.h"
#include "Shell/BaseDoc.h"
#include "Shell/BaseFrame.h"
#include "Shell/QtHost.h"
#include "Shell/Workspace.h"
#include "ShellFixture.h"
#include "Tcp/TCPDataServer.h"
#include "input/SolidState.h"
#include "qvtest/CommaLocale.h"
#include "qvtest/TcpClient.h"

namespace {

using namespace Orvik::Quorvane;
namespace Host = Orvik::HAL::Host;

// What the main frame hands the data exchange server.
class CRecordingFeed : public IDdeFeed {
public:
    // One line per call, in order of arrival. Tests compare whole lists, so the wording and number
    // format of each entry are part of what they expect.
    QStringList calls;
    void ScanIntervalSet(double seconds) override { calls << QStringLiteral("interval %1").arg(seconds); }
    void TemperatureUnitsSet(Orvik::Unit::Type units) override { calls << QStringLiteral("units %1").arg(units); }
    void ScanStartTimeSet(const Plintho::System::Time::CTime& time) override
    {
        // Only the seconds field is recorded, so times used in these tests must differ in their
        // seconds to be told apart.
        calls << QStringLiteral("start %1").arg(time.second);
    }
    void ProbeNameSet(std::uint16_t id, const std::string& alias) override
    {
        calls << QStringLiteral("name %1 %2").arg(id).arg(QString::fromStdString(alias));
    }
    void ProbeValueSet(std::uint16_t id, const Plintho::System::Time::CTime& time, double value) override
    {
        calls << QStringLiteral("value %1 %2 at %3").arg(id).arg(value).arg(time.second);
    }
};

// An input the engine converts again right after each read of its value:
// reading n is n volts taken at second n.
class CConvertingInput : public Orvik::IO::AIO {
public:
    // Converting once here makes the first read return 1 volt at second 1. The leading 7 is the id
    // that appears in the feed's "value 7 ..." lines.
    CConvertingInput() : AIO(7, 1, Orvik::Unit::Volts, {Orvik::Unit::Volts}, {}, {}) { _Convert(1.0); }
    bool Available() const override { return true; }
    // Ignores the memento and goes through the other overload, so a read by either way advances
    // the value.
    Orvik::IO::Reading Get(const xstl::memento&, Orvik::Unit::Type units) const override { return Get(units); }
    Orvik::IO::Reading Get(Orvik::Unit::Type) const override
    {
        // The copy has to be taken before the next conversion, which replaces both value and time.
        const Orvik::IO::Reading read = ValueGet();
        // Get is const in the base class, yet here a read must change the input. Casting const
        // away is defined only as long as the object itself is not created const.
        const_cast<CConvertingInput*>(this)->_Convert(read.first + 1.0);
        return read;
    }
    xstl::memento IntrinsicGet() const override { return {}; }

private:
    void _Convert(double n)
    {
        Plintho::System::Time::CTime time(false);
        // Value and second both come from n, so a value paired with the time of another reading
        // shows up as two different numbers.
        time.second = static_cast<decltype(time.second)>(n);
        ValueSet(n, Orvik::Unit::Volts, time, false);
    }
};

// Fixture with a host, a frame and a recording feed. The destructor takes the frame out of the
// host before the members go, so the host is not left with a pointer to a destroyed frame.
class MainFrameTest : public shelltest::ShellTest {
protected:
    MainFrameTest()
    {
        // Has to be set before the frame is built, because building the frame is what calls the
        // factory and fills in feed.
        DdeFactorySet([this](const std::string& topic, const std::string& file) {
            feed = new CRecordingFeed;
            // The topic and file become the first entry, so a test that compares the whole list
            // clears it first.
            feed->calls << QString::fromStdString(topic + " " + file);
            return feed;
        });
        frame = std::make_unique<CMainFrame>();
        host->MainFrameSet(frame.get());
    }
    ~MainFrameTest() override { host->MainFrameSet(nullptr); }

    // Posts from a worker thread, as the hardware layer does.
    void PostFromWorker(const Host::Message& message)
    {
        // The join makes the capture by reference sound, and on return the message has been
        // posted, though not necessarily handled.
        std::thread worker([&] { host->Post(message); });
        worker.join();
    }

    // Members are destroyed in reverse order, so the frame goes first, while the host and its
    // scope still exist.
    std::shared_ptr<CQtHost> host = std::make_shared<CQtHost>();
    Host::CHostScope hostScope{host};
    // Tests that call DdeServerReset do not touch this pointer afterwards.
    CRecordingFeed* feed = nullptr; // owned by the DDE registry
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MainFrameTest, MessagesFromWorkersReachThePanesAndTheServer)
{
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->calls.value(0), "Quorvane.qvc DDEConfigFile.qvn");
    EXPECT_EQ(frame->PaneTextGet(Pane::Configuration), "No .qvc loaded") << "none is in use yet";
    // Drops the entry made by the factory, so that the list compared at the end holds messages
    // only.
    feed->calls.clear();

    struct ModeCase {
        Host::SimulationStateMessage message;
        QString shown;
        QColor colour;
    };
    // A device signed on to a stand-in library is no more on hardware than
    // a simulated one, and shows it the same way.
    for (const ModeCase& c : {ModeCase{{true, {}}, "Simulation Mode", QColor(255, 0, 0)},
                              ModeCase{{false, {}}, "Normal Mode", QColor()},
                              ModeCase{{false, "/q/standin/libLB00201.so"}, "Stand-in Mode", QColor(255, 0, 0)},
                              ModeCase{{false, {}}, "Normal Mode", QColor()}}) {
        // Each row's text differs from that of the row before, so the wait cannot be satisfied by
        // the previous row. The last row goes back to normal mode to show that the red is taken
        // away again.
        PostFromWorker(c.message);
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->PaneTextGet(Pane::Simulation) == c.shown; }, 10000));
        EXPECT_EQ(frame->PaneTextGet(Pane::Simulation), c.shown);
        EXPECT_EQ(frame->PaneColourGet(Pane::Simulation), c.colour) << c.shown.toStdString();
    }

    struct FileCase {
        std::string path;
        QString shown;
        bool blue;
    };
    for (const FileCase& c : {FileCase{"/data/x.qvh", "x.qvh", true}, FileCase{"C:\\data\\y.qvh", "y.qvh", true},
                              FileCase{"bare.qvh", "bare.qvh", true}, FileCase{"", "No .qvh loaded", false}}) {
        // The pane shows what follows the last slash or backslash, so "C:\\data\\y.qvh" gives
        // "y.qvh" on every platform. An empty path brings back the "No .qvh loaded" text and drops
        // the colour.
        PostFromWorker(Host::SettingsFileMessage{c.path});
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->PaneTextGet(Pane::HardwareSettings) == c.shown; }, 10000));
        EXPECT_EQ(frame->PaneTextGet(Pane::HardwareSettings), c.shown);
        EXPECT_EQ(frame->PaneColourGet(Pane::HardwareSettings).isValid(), c.blue) << c.path;
    }
    EXPECT_EQ(frame->PaneColourGet(Pane::HardwareSettings), QColor());

    {
        // The user's locale writes a decimal comma; the pane does not.
        qvtest::CommaLocaleScope comma;
        // Qt keeps its own default locale apart from the C library's, so both are changed here. A
        // pane that followed the German one would read "0,250 seconds".
        QLocale::setDefault(QLocale(QLocale::German));
        PostFromWorker(Host::ScanIntervalMessage{0.25f});
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return frame->PaneTextGet(Pane::ScanInterval) == QString("0.250 seconds"); }, 10000));
        EXPECT_EQ(frame->PaneTextGet(Pane::ScanInterval), QString("0.250 seconds"));
        // Set back by hand, since a German default would otherwise carry over into later tests in
        // the same process.
        QLocale::setDefault(QLocale::c());
    }

    struct ConnectionCase {
        Host::ConnectionMessage message;
        QString shown;
    };
    // The first number picks the kind of connection: 1 and 2 show the port number, 3 shows the
    // address text. The last row's 5 is none of these, so it reads "No connection" although a port
    // number is given.
    for (const ConnectionCase& c :
         {ConnectionCase{{1, 3, ""}, "COM 3"}, ConnectionCase{{2, 3, ""}, "USB 3"},
          ConnectionCase{{3, 0, "10.1.2.3"}, "IP 10.1.2.3"}, ConnectionCase{{5, 3, ""}, "No connection"}}) {
        PostFromWorker(c.message);
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->PaneTextGet(Pane::Connection) == c.shown; }, 10000));
        EXPECT_EQ(frame->PaneTextGet(Pane::Connection), c.shown);
    }

    Plintho::System::Time::CTime start(false);
    start.second = 42;
    PostFromWorker(Host::ScanStartMessage{start});
    frame->ProgramMessagePost(UnitMessage{Orvik::Unit::Kelvin});
    frame->ProgramMessageHandle(AliasMessage{7, "Oven"});
    frame->ProgramMessagePost(ValueMessage{}); // no input: nothing
    // Four entries are expected because the scan interval posted in the locale block above also
    // reached the feed, as "interval 0.25". Kelvin is logged by its enum value, 3.
    EXPECT_TRUE(QTest::qWaitFor([&] { return feed->calls.size() == 4; }, 10000));
    EXPECT_EQ(feed->calls.size(), 4);
    // The alias was sent (handled at once), the others posted.
    EXPECT_EQ(feed->calls, (QStringList{"interval 0.25", "name 7 Oven", "start 42", "units 3"}));
}

// The value handed to the data exchange server goes with its own reading's
// time, though the engine converts again before the message is done.
TEST_F(MainFrameTest, AValueLeavesWithTheTimeOfItsOwnReading)
{
    ASSERT_NE(feed, nullptr);
    feed->calls.clear();
    const xstl::handle<Orvik::IO::AIO> input(new CConvertingInput);
    // Each message may read the input just once. The first read returns 1 volt at second 1 and
    // leaves 2 volts at second 2 for the next message. A frame that fetched the value and the time
    // in separate reads would log "value 7 1 at 2".
    frame->ProgramMessageHandle(ValueMessage{input});
    frame->ProgramMessageHandle(ValueMessage{input});
    EXPECT_EQ(feed->calls, (QStringList{"value 7 1 at 1", "value 7 2 at 2"}));
}

TEST_F(MainFrameTest, WithoutAFrameOrAServerMessagesAreSkipped)
{
    // With no frame registered the host drops the message. Had it arrived, the pane would read
    // "COM 4".
    host->MainFrameSet(nullptr);
    PostFromWorker(Host::ConnectionMessage{1, 4, ""});
    DdeServerReset();
    frame->ProgramMessageHandle(AliasMessage{7, "Oven"}); // no server: nothing to fail
    // Runs whatever may be queued, so that a message that got through after all would show in the
    // pane below.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->PaneTextGet(Pane::Connection), "No connection");
}

TEST_F(MainFrameTest, ValuesReachTheTcpServerInDefaultUnitsAndEachInputIsAnnouncedOnce)
{
    using Orvik::IO::CCalibration;
    using QuorvaneTCPDataServer::CMessage;
    // A solid-state sensor fed kelvin reads Celsius by default.
    auto* sensor = new Orvik::Input::Implementation::CSolidState(
        7, 1, CCalibration(), CCalibration({{0.0, {0.0, 1.0}}}), 1.0, xstl::handle<Orvik::IO::AInput>(), true);
    // The handle keeps the sensor for the rest of the test, and the raw pointer is used only for
    // the setup calls that follow.
    xstl::handle<Orvik::IO::AInput> input(sensor);
    sensor->tessel::Property::alias<Orvik::IO::AIO>::set("Oven");
    Plintho::System::Time::CTime time(false);
    // 298.15 K less 273.15 is 25 degrees Celsius, the figure the client must receive at the end.
    sensor->RawValueSet(Orvik::Unit::Kelvin, 298.15, time);
    sensor->RawValueProcess();

    // No bus server: the TCP server is fed all the same.
    DdeServerReset();
    // Port 0 lets the system choose a free port, read back through PortGet, so parallel runs do
    // not collide. The 0.25 is the scan interval that returns as the first field of the welcome.
    TCPDataServer server(0, 0.25);
    ASSERT_NE(server.PortGet(), 0);
    frame->TcpServerSet(&server);
    // Both values go in before the client connects, so the welcome already has to list the input,
    // and list it once.
    frame->ProgramMessageHandle(ValueMessage{input});
    frame->ProgramMessageHandle(ValueMessage{input});

    Plintho::Network::TCP::CConnection client("127.0.0.1", server.PortGet());
    client.TimeoutSet(30000);
    QuorvaneTCPDataServer::CMessageDecoder decoder;
    // The welcome carries the interval, the number of inputs, and then the id and name of the
    // input.
    const CMessage welcome = qvtest::NextMessage(client, decoder);
    ASSERT_EQ(welcome.IdGet(), CMessage::WelcomeId);
    EXPECT_EQ(welcome.DoubleGet(0), 0.25);
    EXPECT_EQ(welcome.UnsignedGet(1), 1u); // announced once for two values
    EXPECT_EQ(welcome.UnsignedGet(2), 7u);
    EXPECT_EQ(welcome.TextGet(3), "Oven");

    // A data message without fields serves as the request. The reply has the same id and carries
    // input id, name, value and unit.
    const std::string request = CMessage(CMessage::DataId).Encode();
    client.Write(request.data(), static_cast<std::uint16_t>(request.size()));
    const CMessage data = qvtest::NextMessage(client, decoder);
    ASSERT_EQ(data.IdGet(), CMessage::DataId);
    EXPECT_EQ(data.UnsignedGet(0), 7u);
    EXPECT_EQ(data.TextGet(1), "Oven");
    EXPECT_NEAR(data.DoubleGet(2), 25.0, 1e-9);
    EXPECT_EQ(data.TextGet(3), "\u00b0C");
    // The server is a local that is destroyed before the fixture's frame, so the frame must let go
    // of it first.
    frame->TcpServerSet(nullptr);
}

TEST_F(MainFrameTest, QuestionsOfWorkersAreAnsweredOnTheUserInterfaceThread)
{
    ui->Answer(Orvik::Ui::Button::Retry);
    Host::Answer answer = Host::Answer::None;
    Host::Box question;
    question.text = "Check the converter.";
    question.buttons = Host::Buttons::AbortRetryIgnore;
    // The worker blocks in QuestionWait until the box is answered on this thread. Events therefore
    // have to run before the join; joining first would leave both threads waiting for each other.
    // The callback, which tells whether to give up, returns false throughout.
    std::thread worker([&] { answer = Host::QuestionWait(question, [] { return false; }); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui->PendingGet() == 0; }, 10000));
    worker.join();
    EXPECT_EQ(answer, Host::Answer::Retry);
    EXPECT_EQ(ui->BoxTexts(), QStringList{"Check the converter."});
    EXPECT_EQ(ui->Requests()[0].box.buttons, Orvik::Ui::Buttons::AbortRetryIgnore);

    // A device that stops while its question waits gets no answer and does not hang.
    std::atomic<bool> stop = false;
    std::atomic<int> checks = 0; // the first check comes before the question is asked
    // Starts as Retry, so that None below can only have come from QuestionWait.
    Host::Answer stopped = Host::Answer::Retry;
    // The first check returns false whatever stop says, which lets the question be asked. A later
    // check sees stop and ends the wait.
    std::thread second([&] { stopped = Host::QuestionWait(question, [&] { return ++checks > 1 && stop.load(); }); });
    // A second check means the question is already on its way. This loop runs no events, so the
    // box cannot be shown and answered in the meantime.
    while (checks.load() < 2)
        std::this_thread::yield();
    stop = true;
    second.join();
    EXPECT_EQ(stopped, Host::Answer::None);
    ui->Answer(Orvik::Ui::Button::Ignore); // the box still shows later
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui->PendingGet() == 0; }, 10000));

    // A close request closes the frame as the user would.
    frame->show();
    PostFromWorker(Host::CloseRequestMessage{});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, 10000));
}

TEST_F(MainFrameTest, RunningLogsAreCountedAndGuardTheClose)
{
    struct Case {
        int count;
        QString pane;
    };
    for (const Case& c : {Case{0, "No logs are active"}, Case{1, "1 log is active"}, Case{2, "2 logs are active"}}) {
        // The pane has separate wordings for none, one and several logs, and the three rows cover
        // each.
        frame->ActiveLogCountSet(c.count);
        frame->CommandsUpdate();
        EXPECT_EQ(frame->PaneTextGet(Pane::ActiveLogs), c.pane);
    }

    frame->show();
    frame->ActiveLogCountSet(1);
    // One scripted answer for one box: No ends the close at once, and the frame stays open.
    ui->Answer(Orvik::Ui::Button::No);
    EXPECT_FALSE(frame->close());
    // Yes goes on to stopping the logs, which takes a workspace. There is none, so a second box
    // reports the error, Ok dismisses it, and the close is still refused.
    ui->Answer(Orvik::Ui::Button::Yes).Answer(Orvik::Ui::Button::Ok);
    EXPECT_FALSE(frame->close()) << "no workspace to stop the logs";
    EXPECT_EQ(ui->BoxTexts(),
              (QStringList{"1 log is active.  Do you want to deactivate it and leave the program?",
                           "1 log is active.  Do you want to deactivate it and leave the program?",
                           "Workspace Error: Cannot Shutdown logs.\nPlease deactiveate them manually"}));
    // Forgets the three boxes so far, so that index 0 below is the box for three logs.
    ui->Clear();
    frame->ActiveLogCountSet(3);
    ui->Answer(Orvik::Ui::Button::No);
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(ui->BoxTexts().value(0), "3 logs are active.  Do you want to deactivate them and leave the program? ");

    // With no log running the frame closes without asking, so no answer is scripted.
    frame->ActiveLogCountSet(0);
    Orvik::Profile::CProfile().TextSet("Settings", "Last Workspace", "/old.qvw");
    EXPECT_TRUE(frame->close());
    // The "x" would come back if the entry were missing, so the empty string shows that closing
    // overwrote "/old.qvw" rather than leaving or removing it.
    EXPECT_EQ(Orvik::Profile::CProfile().TextGet("Settings", "Last Workspace", "x"), "")
        << "closed without a workspace: the next start offers the dialog";
}

TEST_F(MainFrameTest, TheCalibrationFileInUseIsKeptByPathAndShownByName)
{
    frame->CalibrationFileSet("/data/cal/oven.cal");
    EXPECT_EQ(frame->CalibrationFileGet(), "/data/cal/oven.cal");
    EXPECT_EQ(frame->PaneTextGet(Pane::Calibration), "oven.cal");
    EXPECT_EQ(frame->PaneColourGet(Pane::Calibration), QColor(0, 0, 255));
    // The reset clears the kept path, the shown name and the colour together.
    frame->CalibrationPaneReset();
    EXPECT_EQ(frame->CalibrationFileGet(), "");
    EXPECT_EQ(frame->PaneTextGet(Pane::Calibration), "No .cal loaded");
    EXPECT_FALSE(frame->PaneColourGet(Pane::Calibration).isValid());
}

// Commands follow the state they show when it changes, as the user changes
// it; nothing walks them while nothing changes.
TEST_F(MainFrameTest, CommandsFollowTheirStateWithoutAPeriodicWalk)
{
    int walks = 0;
    // The second callable is the rule that sets the command's state. Counting its runs shows how
    // often the frame walks its commands.
    frame->CommandConnect(
        Command::Nothing, [] {},
        [&walks](QAction& action) {
            ++walks;
            action.setEnabled(true);
        });
    ASSERT_EQ(walks, 1) << "a rule runs as it is connected";
    frame->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return walks >= 2; }, 10000)) << "the rules are walked once the window shows";
    // The baseline is taken after the first walk that follows show, and any later walk would raise
    // the count above it.
    const int settled = walks;
    // Long enough for a walk a few times a second to show.
    QTest::qWait(1000);
    EXPECT_EQ(walks, settled) << "no walk while nothing changes";

    // A bar shown or hidden: its toggle follows, without a menu opened.
    QAction* toggle = frame->CommandGet(Command::ViewDeviceStatus);
    // The bar is shown directly and not through its command, so the toggle can only follow by
    // noticing the change itself.
    frame->DeviceStatusBarGet()->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggle->isChecked(); }, 10000));
    frame->DeviceStatusBarGet()->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toggle->isChecked(); }, 10000));

    // A child window active: the window commands come on; closed, off.
    QAction* cascade = frame->CommandGet(Command::WindowCascade);
    EXPECT_FALSE(cascade->isEnabled());
    QMdiSubWindow* child = frame->MdiAreaGet()->addSubWindow(new QWidget);
    // Closing deletes the child, so the pointer must not be used after close.
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->show();
    frame->MdiAreaGet()->setActiveSubWindow(child);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cascade->isEnabled(); }, 10000));
    child->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cascade->isEnabled(); }, 10000));

    // Running logs are counted in their pane at once.
    frame->ActiveLogCountSet(2);
    // Neither CommandsUpdate nor a wait comes in between: setting the count updates the pane by
    // itself.
    EXPECT_EQ(frame->PaneTextGet(Pane::ActiveLogs), "2 logs are active");
    frame->ActiveLogCountSet(0);
}

TEST_F(MainFrameTest, CommandsWithoutHandlersStayDisabled)
{
    frame->CommandsUpdate();
    // None of these has a handler in a frame without a workspace, so a walk must leave them
    // disabled. Copy Report is the contrast, enabled even with no child window open.
    for (int id : {Command::NewWorkspace, Command::CloseWorkspace, Command::SaveWorkspace, Command::NewConfiguration,
                   Command::CycleInputMonitors, Command::CycleLogManagers})
        EXPECT_FALSE(frame->CommandGet(id)->isEnabled()) << id;
    EXPECT_TRUE(frame->CommandGet(Command::CopyReport)->isEnabled());
    // Qt menus set the part after the tab in the shortcut column, here used for the file pattern.
    EXPECT_EQ(frame->CommandGet(Command::NewWorkspace)->text(), "&Workspace\t(*.qvw)");

    // The bar toggles show whether their bar is visible.
    frame->show();
    for (int id : {Command::ViewToolbar, Command::ViewStatusBar, Command::ViewDeviceStatus}) {
        QAction* toggle = frame->CommandGet(id);
        // The check mark reflects the last walk of the rules, so one is run before each reading,
        // both before and after the trigger.
        frame->CommandsUpdate();
        const bool before = toggle->isChecked();
        // The toolbar and status bar start visible and the device status bar hidden, so the
        // trigger is tested in both directions.
        EXPECT_EQ(before, id != Command::ViewDeviceStatus) << id;
        toggle->trigger();
        frame->CommandsUpdate();
        EXPECT_EQ(toggle->isChecked(), !before) << id;
    }

    // Copy Real-Time Report: nothing without a child, a box for a child that is no input monitor.
    frame->OnCopyReport();
    EXPECT_TRUE(ui->Requests().empty());
}

} // namespace

namespace {

// Each toolbar button shows an icon and a plain text; the shortcut is in its
// tooltip, never in its text.
TEST_F(MainFrameTest, ToolbarButtonsCarryIconsPlainTextsAndTheirShortcutsInTheTooltip)
{
    // Found by object name, so renaming the toolbar object makes the test stop at the assertion
    // below.
    auto* toolbar = frame->findChild<QToolBar*>(QStringLiteral("Toolbar"));
    ASSERT_NE(toolbar, nullptr);
    frame->show();
    QStringList texts;
    for (QAction* action : toolbar->actions()) {
        // Separators are actions too, but have no tool button to examine.
        if (action->isSeparator()) continue;
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        ASSERT_NE(button, nullptr) << action->text().toStdString();
        const std::string name = button->text().toStdString();
        EXPECT_FALSE(button->icon().isNull()) << name;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << name;
        EXPECT_FALSE(button->text().contains(QLatin1Char('&')) || button->text().contains(QLatin1Char('\t')) ||
                     button->text().contains(QStringLiteral("Ctrl")))
            << name;
        const QKeySequence shortcut = action->shortcut();
        // A command with a shortcut gets it in brackets after the text, as in "Open (Ctrl+O)"; one
        // without shows the text alone.
        EXPECT_EQ(button->toolTip(), shortcut.isEmpty()
                                         ? button->text()
                                         : button->text() + " (" + shortcut.toString(QKeySequence::NativeText) + ")")
            << name;
        texts << button->text();
    }
    // The order is that of the toolbar, so adding, moving or renaming a button means changing this
    // list.
    EXPECT_EQ(texts, (QStringList{"New Workspace", "New Input Monitor", "New Log Manager", "Open", "Save", "Save All",
                                  "Copy Real-Time Report", "Workspace", "Device Status", "Cycle thru .qvi's",
                                  "Cycle thru .qvl's"}));
    // Traces one command through both places: the action's "&Open\tCtrl+O" gives the button text
    // "Open" without ampersand, tab or shortcut.
    const auto* open = qobject_cast<QToolButton*>(toolbar->widgetForAction(frame->CommandGet(Command::FileOpen)));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->toolTip(), "Open (Ctrl+O)");
    EXPECT_EQ(frame->CommandGet(Command::FileOpen)->text(), "&Open\tCtrl+O") << "the menu keeps its text";
}

} // namespace

namespace {

// Two devices scanning in turn: the scan-interval pane stays on the longest
// interval instead of following each report.
TEST_F(MainFrameTest, TwoDevicesScanningInTurnLeaveTheIntervalPaneSteady)
{
    QStringList intervals;
    for (const float seconds : {0.5f, 1.0f, 0.5f, 1.0f, 0.5f}) {
        // Called directly, with no worker or event loop, so the pane can be read straight after
        // each report. The first 0.5 is shown, 1.0 raises it, and the later reports of 0.5 leave
        // it at "1.000 seconds".
        frame->HostMessage(Host::ScanIntervalMessage{seconds});
        intervals << frame->PaneTextGet(Pane::ScanInterval);
    }
    EXPECT_EQ(intervals,
              (QStringList{"0.500 seconds", "1.000 seconds", "1.000 seconds", "1.000 seconds", "1.000 seconds"}));
}

} // namespace
