// The log manager in the program: a workspace holds it, the main window's
// close question deactivates its logs, and the file stores them idle.
#include <gtest/gtest.h>

#include <sstream>

#include <QAction>
#include <QLineEdit>
#include <QTest>

#include "LogManager/LogClock.h"
#include "LogManager/LogDoc.h"
#include "LogManager/LogManagerFile.h"
#include "LogManager/LogView.h"
#include "PlantConfiguration.h"
#include "Profile/Profile.h"
#include "Shell/Application.h"
#include "Shell/Dialogs.h"
#include "Shell/DocTemplate.h"
#include "Shell/MainFrame.h"
#include "Shell/Placement.h"
#include "Ui/ScriptedUi.h"
#include "Workspace/WorkspaceDoc.h"
#include "config/Manager.h"
#include "qvtest/ConfigSamples.h"
#include "qvtest/Files.h"
#include "qvtest/QtApplication.h"
#include "qvtest/StandIn.h"
#include "qvtest/TempProfile.h"

namespace {

using namespace Orvik::Quorvane;
using namespace Orvik::Quorvane::Database;
using Orvik::Ui::Button;
using Orvik::Ui::CScriptedUi;
using Plintho::System::Time::CRelativeTime;
using Plintho::System::Time::CTime;

// Runs a whole application inside the test, with dialogs and boxes answered by a script and its
// files kept in a temporary folder.
class LogManagerProgramTest : public testing::Test {
protected:
    // `scope` is built from `ui`, so `ui` has to stay declared before it.
    LogManagerProgramTest() : ui(std::make_shared<CScriptedUi>()), scope(ui)
    {
        qvtest::Application();
        // The ids 3 and 5 are the ones the test later enables in its log and expects back from the
        // stored file.
        logtest::PlantWrite(Path("plant.qvc"), {3, 5});
        Orvik::Profile::CProfile settings;
        // Both settings have to be in the profile before the application starts below.
        settings.IntegerSet(Orvik::Profile::Settings, Orvik::Profile::LoadLastWorkspace, 0);
        settings.TextSet(Orvik::Profile::Settings, Orvik::Profile::ConfigurationPath,
                         QString::fromStdString(Path("plant.qvc")));
        // The order counts: the test finds the log manager's template at index 1.
        application = std::make_unique<CApplication>(
            QStringList(),
            std::vector<TemplateRegistration>{{Workspace::TemplateAdd, false, Workspace::CommandsConnect},
                                              {LogManagerTemplateAdd, false, LogManagerCommandsConnect}});
        EXPECT_TRUE(application->InitInstance());
    }
    // The application goes first, while the scripted answers, the folder and the profile still
    // exist.
    ~LogManagerProgramTest() override { application.reset(); }

    std::string Path(const std::string& name) const { return folder.path().toStdString() + "/" + name; }

    // Queues the answer to a new-document dialog that opens later, hence `name` captured by value.
    // An empty name cancels the dialog.
    void NewDocumentAnswer(const QString& name)
    {
        ui->Dialog([this, name](QDialog& dialog) {
            if (name.isEmpty()) return dialog.reject();
            auto& create = dynamic_cast<CDocCreateDialog&>(dialog);
            create.LocationEdit()->setText(folder.path());
            create.TitleEdit()->setText(name);
            create.accept();
        });
    }

    // A disabled QAction ignores trigger(), so the commands' states are brought up to date first.
    void Trigger(int id)
    {
        application->MainFrameGet()->CommandsUpdate();
        application->MainFrameGet()->CommandGet(id)->trigger();
    }

    qvtest::CTempProfile profile;
    QTemporaryDir folder;
    std::shared_ptr<CScriptedUi> ui;
    Orvik::Ui::CServicesScope scope;
    std::unique_ptr<CApplication> application;
};

TEST_F(LogManagerProgramTest, ClosingTheProgramDeactivatesRunningLogsAndStoresThemIdle)
{
    NewDocumentAnswer("Lab");
    NewDocumentAnswer(QString());
    Trigger(Command::NewWorkspace);
    ASSERT_NE(Workspace::GetWorkspace(false), nullptr);
    // Drops the cancelling answer if no dialog took it; left queued, it would meet the log
    // manager's dialog before "Logs" does.
    ui->Clear();
    NewDocumentAnswer("Logs");
    Trigger(Command::NewLogManager);
    ASSERT_EQ(application->DocTemplatesGet()[1]->DocumentsGet().size(), 1u);
    auto* document = dynamic_cast<CLogDoc*>(application->DocTemplatesGet()[1]->DocumentsGet().front());
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(Workspace::GetWorkspace(false)->DocumentContains(document));

    CQuorvaneDb::Info info;
    info.interval = CRelativeTime(0, 0, 0, 1);
    info.channels = {{3, 9}, {5, 9}};
    // The database is made first, because the experiment below is built on the same path.
    CQuorvaneDb::Create(Path("run.qvd"), info);
    const CTime now(true);
    ExperimentHandle log(new CExperiment(Path("run.qvd"), "run", now, now, false, 0, 0, 0, 0, now, now));
    log->ScanIntervalSet();
    log->IOEnable(3);
    log->IOEnable(5);
    document->ExperimentAdd(log);
    CLogView& view = *document->ViewsGet().front();
    // A click on the state cell starts the log, as a user would.
    view.ItemClick(view.ItemGet(0, CLogView::StateColumn));
    ASSERT_TRUE(log->IsActive());
    // Readings count from 0, so a last reading of 1 means two were taken. The wait keeps Qt's
    // events running, for at most 60000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log->DatabaseGet().LastReadingGet() >= 1; }, 60000))
        << "rows within a minute";

    // Queued before close(), which asks its question before it returns.
    ui->Answer(Button::Yes);
    application->MainFrameGet()->close();
    EXPECT_EQ(ui->BoxTexts().front(), "1 log is active.  Do you want to deactivate it and leave the program?");
    EXPECT_FALSE(log->IsActive());
    EXPECT_EQ(application->MainFrameGet()->ActiveLogCountGet(), 0);

    // The parts are read in file order from one stream: the placement, read only to get past it,
    // then the configuration path, then the body.
    std::istringstream stored(qvtest::FileContents(Path("Logs.qvl")));
    Placement().Read(stored);
    LogManagerContent content;
    content.configurationPath = CLogManagerFile::PathRead(stored);
    CLogManagerFile::BodyRead(stored, content);
    ASSERT_EQ(content.logs.size(), 1u);
    // The test never saves the document after adding the log, so this entry was written by the
    // close, and after the log had been stopped.
    EXPECT_FALSE(content.logs.front().active);
    EXPECT_EQ(content.logs.front().ids, (std::vector<std::uint16_t>{3, 5}));
}

} // namespace
