// The monitor started on a fresh account (no profile at all), as from the
// menu in the user's home folder: every box says what is so and what to do.
// No workspace was ever opened; no configuration is chosen, and where one is
// made; the path the options suggest, once taken, is named with why it
// cannot be opened. The next start knows no workspace was open at the close.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include "Monitor/Templates.h"
#include "Shell/Dialogs.h"
#include "Shell/MainFrame.h"
#include "Shell/OptionsDialog.h"
#include "Shell/Workspace.h"
#include "qvtest/FreshAccount.h"

namespace {

using namespace Orvik::Quorvane;
using Orvik::Ui::Button;

const QString Choice = "  Would you like to create a new workspace, or browse for an existing workspace?";
const QString MadeWhere = "Configuration documents (.qvc) are made with QVMonitorAdmin, the administrator version of "
                          "the monitor; quorvane-demo shows the suite on a demonstration, without hardware.";
const QString Question = "\n\nCould not load the configuration. Edit and try again?";

class FirstStartJourney : public qvtest::CFreshAccount {
protected:
    // The start-up dialog: checks what it says, then chooses.
    void StartChoose(const QString& said, bool create)
    {
        ui->Dialog([said, create](QDialog& dialog) {
            auto& choice = dynamic_cast<CCantLoadQVWDialog&>(dialog);
            EXPECT_EQ(choice.TextLabel()->text(), said);
            if (create)
                dialog.accept();
            else
                dialog.reject();
        });
    }
};

TEST_F(FirstStartJourney, EveryBoxSaysWhatIsSoAndWhatToDo)
{
    ASSERT_TRUE(QDir(profile.PathGet()).isEmpty()) << "a fresh account";
    const QString home = HomeGet();
    // Create a new workspace, named "Plant" at home.
    StartChoose("This is the first start of Quorvane Monitor: no workspace has been opened yet." + Choice, true);
    ui->Dialog([home](QDialog& dialog) {
        auto& create = dynamic_cast<CDocCreateDialog&>(dialog);
        create.LocationEdit()->setText(home);
        create.TitleEdit()->setText("Plant");
        dialog.accept();
    });
    // Edit: the options suggest Quorvane.qvc, and OK takes it.
    ui->Answer(Button::Yes);
    QString suggested;
    ui->Dialog([&suggested](QDialog& dialog) {
        suggested = dynamic_cast<COptionsDialog&>(dialog).LocationEdit()->text();
        dialog.accept();
    });
    // Asked again, the user gives up.
    ui->Answer(Button::No).Answer(Button::Ok).Answer(Button::Ok);
    {
        CApplication application(QStringList(), ProgramTemplates());
        ASSERT_TRUE(application.InitInstance());
        EXPECT_EQ(suggested, "Quorvane.qvc");
        EXPECT_EQ(ui->BoxTexts(),
                  (QStringList{"No configuration document is chosen yet.\n" + MadeWhere + Question,
                               "The configuration document " + home +
                                   "/Quorvane.qvc cannot be opened: there is no such file.\n" + MadeWhere + Question,
                               "Error initializing Device: missing file: " + home + "/Quorvane.qvc",
                               "Problems encountered; could not create workspace."}));
        EXPECT_EQ(WorkspaceGet(), nullptr);
        EXPECT_EQ(application.MainFrameGet()->PaneTextGet(Pane::Configuration), "No .qvc loaded") << "none is in use";
        EXPECT_EQ(ui->PendingGet(), 0u);
        EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
        EXPECT_TRUE(application.MainFrameGet()->close());
        application.ExitInstance();
    }

    // The next start: no workspace was open at the close.
    ui->Clear();
    StartChoose("No workspace was open when Quorvane Monitor was last closed." + Choice, false);
    ui->File(QString());
    CApplication application(QStringList(), ProgramTemplates());
    ASSERT_TRUE(application.InitInstance());
    EXPECT_EQ(ui->PendingGet(), 0u);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
    application.ExitInstance();
}

} // namespace
