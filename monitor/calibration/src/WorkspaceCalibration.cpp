/*
 * Connects calibration to the workspace and the main frame: it registers a factory for the
 * workspace's calibration object and ties two menu commands to their dialogs. Calibration paths
 * from a workspace are resolved against the configuration's folder before loading.
 */
#include "Calibration/WorkspaceCalibration.h"

#include <filesystem>
#include <memory>

#include <QString>

#include "Calibration/DifferentialReferencesDialog.h"
#include "Calibration/Wizard.h"
#include "Calibration/WizardDialog.h"
#include "Profile/Profile.h"
#include "Shell/MainFrame.h"
#include "Workspace/WorkspaceDoc.h"

namespace Orvik::Quorvane::Calibration {

// Empty and absolute paths come back unchanged. With the configuration at "/data/site.cfg",
// "oven.cal" becomes "/data/oven.cal".
std::string CalibrationPathResolve(const std::string& path)
{
    const std::filesystem::path file(path);
    if (file.empty() || file.is_absolute()) return path;
    const QString configuration = Profile::CProfile().TextGet(QString::fromLatin1(Profile::Settings),
                                                              QString::fromLatin1(Profile::ConfigurationPath));
    return (std::filesystem::path(configuration.toStdString()).parent_path() / file).string();
}

void CWorkspaceCalibration::UserCalibrationLoad(const std::string& path)
{
    CWizard::UserCalibrationLoad(CalibrationPathResolve(path));
}

std::string CWorkspaceCalibration::FileInUseGet() const
{
    CMainFrame* frame = MainFrameGet();
    // Without a main frame there is no file to name, so the result is empty.
    return frame ? frame->CalibrationFileGet().toStdString() : std::string();
}

void CWorkspaceCalibration::DifferentialReferencesEdit()
{
    DifferentialReferencesRun();
}

void CalibrationRegister(CApplication&)
{
    Workspace::CalibrationFactorySet([] { return std::make_unique<CWorkspaceCalibration>(); });
}

void CommandsConnect(CMainFrame& frame)
{
    // The frame is captured by reference and must outlive the connected command.
    frame.CommandConnect(Command::CalibrationWizard, [&frame] { CalibrationWizardRun(&frame); });
    frame.CommandConnect(Command::DifferentialReferences, [] {
        // Does nothing if no workspace is returned.
        if (Workspace::CWorkspaceDoc* workspace = Workspace::GetWorkspace(true))
            workspace->DifferentialReferencesEdit();
    });
}

} // namespace Orvik::Quorvane::Calibration
