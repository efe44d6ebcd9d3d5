// The wizard and the dialog as the main frame runs them: over the device
// engine's inputs, through a device access of their own.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "Calibration/DifferentialReferencesDialog.h"
#include "Calibration/WizardDialog.h"
#include "CalibrationFixture.h"
#include "Profile/Profile.h"
#include "Shell/Application.h"
#include "Shell/DdeFeed.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Engine.h"
#include "Shell/MainFrame.h"
#include "Ui/ScriptedUi.h"
#include "qvtest/QtApplication.h"
#include "qvtest/ProbeEngine.h"
#include "qvtest/TempProfile.h"

namespace {

using namespace caltest;
using namespace Orvik::Quorvane;
using Calibration::CWizardDialog;

using CInputsEngine = qvtest::CProbeEngine;

// The calibration commands run here from end to end, with the main frame real and the device
// engine replaced by one that serves the fixture's inputs. A command shows modal dialogs and
// returns only when they are closed, so the user's steps are queued with the scripted ui before
// the command is called. The profile names a configuration path, without which device access
// fails. The tests then look at what the frame shows, what was written to the folder and which
// boxes appeared.
class Run : public testing::Test {
protected:
    Run() : ui(std::make_shared<Orvik::Ui::CScriptedUi>()), scope(ui)
    {
        qvtest::Application();
        // The path only has to be set; this fixture creates no such file. An empty path is what
        // the failure test uses to make device access fail.
        Orvik::Profile::CProfile().TextSet(QString::fromLatin1(Orvik::Profile::Settings),
                                           QString::fromLatin1(Orvik::Profile::ConfigurationPath),
                                           folder.path() + QStringLiteral("/bench.qvc"));
        DdeFactorySet([](const std::string&, const std::string&) { return nullptr; });
        // The lambda keeps a pointer to this fixture and builds a new engine over the same input
        // handles at each call, so a calibration can be read from the inputs after an engine has
        // gone.
        EngineFactorySet([this] { return std::make_unique<CInputsEngine>(all); });
        // Built last, when both factories are already the test's own.
        frame = std::make_unique<CMainFrame>();
    }
    ~Run() override
    {
        // The frame goes while the factories are still in place. They are then cleared because
        // they are global and the engine factory points into this fixture, which is about to end.
        frame.reset();
        EngineFactorySet({});
        DdeFactorySet({});
        DdeServerReset();
    }

    /// Plays a one-point run on "Oven" typed 0 °C, saved as <name>.cal.
    void OvenRunScript(const QString& name)
    {
        // Runs when the command shows the wizard. The cast to a reference throws if some other
        // dialog comes up, so a wrong dialog cannot pass unnoticed.
        ui->Dialog([](QDialog& shown) {
            auto& wizard = dynamic_cast<CWizardDialog&>(shown);
            wizard.SelectPage()->InputList()->item(0)->setCheckState(Qt::Checked);
            wizard.NextButton()->click();
            wizard.GatherPage()->ManualEdit()->setText("0");
            wizard.GatherPage()->AcquireButton()->click();
            // Next is available only after Acquire has taken a reading, so the order of these
            // clicks matters.
            wizard.NextButton()->click();
            wizard.FinishButton()->click();
        });
        // Queued second because Finish, the last click above, is what opens the file dialog, while
        // the wizard is still up.
        ui->Dialog(SaveStep(folder.path(), name));
    }

    qvtest::CTempProfile profile;
    QTemporaryDir folder;
    std::shared_ptr<Orvik::Ui::CScriptedUi> ui;
    Orvik::Ui::CServicesScope scope;
    CApplication application;
    // 273.05 K is -0.1 °C, so a reference of 0 °C gives an offset of 0.1.
    Inputs all{Kelvin(1, "Oven", 273.05)};
    // Last of the members, so it would also be the first to go if the destructor did not reset it
    // already.
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(Run, TheWizardShowsItsFileWhileTheEngineLives)
{
    {
        // The wizard's own access ends with the command. This second one keeps the engine running,
        // so the frame still has a calibration file to show.
        CDeviceAccess workspace; // another user keeps the engine
        OvenRunScript("oven");
        Calibration::CalibrationWizardRun(frame.get());
        EXPECT_EQ(frame->CalibrationFileGet(), folder.path() + "/oven.cal");
        EXPECT_EQ(frame->PaneTextGet(Pane::Calibration), "oven.cal");
        EXPECT_NEAR(Offset(*all[0]), 0.1, 1e-9);
    }
    // The wizard alone: its calibrations end with the engine, so does the file.
    OvenRunScript("alone");
    // With no other access left, the engine stops when the command returns. The file stays on
    // disk, but the frame forgets it.
    Calibration::CalibrationWizardRun(frame.get());
    EXPECT_TRUE(QFile::exists(folder.path() + "/alone.cal"));
    EXPECT_EQ(frame->CalibrationFileGet(), "");
    EXPECT_EQ(frame->PaneTextGet(Pane::Calibration), "No .cal loaded");
    // Nothing may be left in the script: a leftover step would mean a dialog that never appeared.
    EXPECT_EQ(ui->PendingGet(), 0u);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join(" | ").toStdString();
}

// Both commands must give up after the device access has failed, before they build a dialog of
// their own.
TEST_F(Run, AFailedDeviceAccessEndsTheCommand)
{
    EngineFactorySet([] {
        auto engine = std::make_unique<CInputsEngine>(Inputs{});
        return engine;
    });
    // Overwrites the path set by the fixture with an empty one, which is the cause of the failure
    // below.
    Orvik::Profile::CProfile().TextSet(QString::fromLatin1(Orvik::Profile::Settings),
                                       QString::fromLatin1(Orvik::Profile::ConfigurationPath), QString());
    // The missing configuration: No, then the reason; no dialog follows.
    ui->Answer(Orvik::Ui::Button::No).Answer(Orvik::Ui::Button::Ok);
    Calibration::CalibrationWizardRun(frame.get());
    // The second command asks the same two questions again, so it needs its own pair of answers;
    // that makes four boxes in all.
    ui->Answer(Orvik::Ui::Button::No).Answer(Orvik::Ui::Button::Ok);
    Calibration::DifferentialReferencesRun();
    EXPECT_EQ(ui->BoxTexts().size(), 4);
    // Index 1 is the second box of the first command. QStringList::value gives an empty text for a
    // missing index, so a shorter list fails the comparison and does not crash.
    EXPECT_EQ(ui->BoxTexts().value(1), "Error initializing Device: missing file: no configuration document is chosen");
    for (const auto& request : ui->Requests())
        EXPECT_NE(request.kind, Orvik::Ui::CScriptedUi::Kind::Dialog);
}

} // namespace
