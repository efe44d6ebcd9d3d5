// The calibration as the workspace and the main frame reach it: restoring
// the file a workspace names, the file in use for the workspace's save, the
// differential references dialog, and commands 32801 and 32869.
#pragma once

#include <string>

#include "Workspace/Seams.h"

namespace Orvik::Quorvane {
class CApplication;
class CMainFrame;
} // namespace Orvik::Quorvane

namespace Orvik::Quorvane::Calibration {

/// A calibration file a workspace names: a relative path lies in the folder
/// of the configuration document ("Configuration Path").
std::string CalibrationPathResolve(const std::string& path);

class CWorkspaceCalibration : public Workspace::ICalibration {
public:
    /// Applies the file to every input; a missing file does nothing.
    void UserCalibrationLoad(const std::string& path) override;
    /// The main frame's calibration file in use (full path).
    std::string FileInUseGet() const override;
    /// The differential references dialog, modal, without parent.
    void DifferentialReferencesEdit() override;
};

/// Start-up: every workspace reaches the calibration through
/// CWorkspaceCalibration.
void CalibrationRegister(CApplication& application);
/// Commands 32801 (the wizard) and 32869 (the open workspace's differential
/// references, creating one first when none is open).
void CommandsConnect(CMainFrame& frame);

} // namespace Orvik::Quorvane::Calibration
