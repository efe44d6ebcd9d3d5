// Input monitors as workspace members: a new workspace makes one, and
// reopening the workspace opens it again.
#include "InputMonitorSupport.h"

#include <QAction>

#include "Shell/Dialogs.h"
#include "Workspace/WorkspaceDoc.h"

namespace {

using namespace InputMonitorTest;

TEST(InputWorkspace, ANewWorkspaceMakesAMonitorThatItsReopeningOpens)
{
    // The workspace's registration comes before the input monitor's; its false marks it as not
    // reserved for the administrator build, and CommandsConnect hooks up its commands once the
    // main frame exists.
    qvtest::CMonitorRun run(PlantConfiguration(),
                            {{Workspace::TemplateAdd, false, Workspace::CommandsConnect}, InputMonitorRegistration()});
    ASSERT_TRUE(run.StartedGet());
    // The returned handler holds its own copy of the name, because it runs after this call has
    // returned; run is held by reference and outlives it.
    const auto created = [&](const QString& name) {
        return [&run, name](QDialog& dialog) {
            auto& create = dynamic_cast<CDocCreateDialog&>(dialog);
            create.LocationEdit()->setText(run.FolderGet());
            create.TitleEdit()->setText(name);
            dialog.accept();
        };
    };
    // Queued before the trigger because the dialogs open while the command runs: first the
    // workspace's name, then the monitor's, then Ok for a message box.
    run.ui->Dialog(created("plant")).Dialog(created("monitor")).Answer(Orvik::Ui::Button::Ok);
    run.MainFrameGet().CommandGet(Command::NewWorkspace)->trigger();
    auto* workspace = dynamic_cast<Workspace::CWorkspaceDoc*>(WorkspaceGet());
    ASSERT_NE(workspace, nullptr);
    ASSERT_EQ(workspace->DocumentsGet().size(), 1u);
    auto* monitor = dynamic_cast<CInputDoc*>(workspace->DocumentsGet().front());
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->PathNameGet(), run.PathOf("monitor.qvi"));
    // Kept as plain ids, since the document pointers must be fetched afresh after the workspace
    // closes and reopens.
    const auto watched = IdsOf(monitor->InputsGet());

    run.MainFrameGet().CommandsUpdate();
    run.MainFrameGet().CommandGet(Command::CloseWorkspace)->trigger();
    EXPECT_EQ(WorkspaceGet(), nullptr);

    // Starts afresh, so that the exact list of box texts compared below covers the reopening
    // alone.
    run.ui->Clear();
    run.ui->Answer(Orvik::Ui::Button::Ok); // the differential reminder
    ASSERT_NE(run.ApplicationGet().OpenDocumentFile(run.PathOf("plant.qvw")), nullptr);
    workspace = dynamic_cast<Workspace::CWorkspaceDoc*>(WorkspaceGet());
    ASSERT_NE(workspace, nullptr);
    ASSERT_EQ(workspace->DocumentsGet().size(), 1u);
    monitor = dynamic_cast<CInputDoc*>(workspace->DocumentsGet().front());
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(IdsOf(monitor->InputsGet()), watched);
    EXPECT_EQ(run.ui->BoxTexts(), QStringList{QString::fromLatin1(CInputDoc::DifferentialReminder)})
        << "no empty-workspace message";
    EXPECT_TRUE(run.ui->Failures().isEmpty()) << run.ui->Failures().join("\n").toStdString();
}

} // namespace
