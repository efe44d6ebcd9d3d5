// The alarm handler and the user calibration as the workspace reaches them.
// Each workspace makes its own of each through the registered factory; the
// program registers the real ones at start-up, tests register fakes, and
// without a registration the null ones below do nothing and claim nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Orvik::Quorvane::Workspace {

/// The alarms of all inputs, owned by the workspace for its lifetime.
/// Attach/Detach hook the evaluation to the inputs; Reset restores defaults;
/// Load/Save read and write the alarm settings file (.qva); Edit runs the
/// alarm settings dialog.
class IAlarmHandler {
public:
    virtual ~IAlarmHandler() = default;
    /// Hooks the alarm evaluation to every input (construction of the
    /// workspace); Detach unhooks it (destruction).
    virtual void Attach() = 0;
    virtual void Detach() = 0;
    /// Every input's alarms back to their defaults (before a first save:
    /// a new alarm file starts from defaults).
    virtual void Reset() = 0;
    /// Reads the settings from the file; throws a std::exception with the
    /// reason when it cannot.
    virtual void Load(const std::string& path) = 0;
    /// Writes the settings to the file; false when that failed (the
    /// workspace then names the file to the user).
    virtual bool Save(const std::string& path) = 0;
    /// The alarm settings dialog (command 32866).
    virtual void Edit() = 0;
};

/// The user calibration file of the inputs.
/// UserCalibrationLoad restores a file named by a workspace; FileInUseGet is
/// the file the workspace saves as in use ("" for none).
class ICalibration {
public:
    virtual ~ICalibration() = default;
    /// Applies the file to the inputs and shows its name; throws a
    /// std::exception with the reason when it cannot.
    virtual void UserCalibrationLoad(const std::string& path) = 0;
    /// The calibration file in use; empty when none.
    virtual std::string FileInUseGet() const = 0;
    /// The differential references dialog (command 32869).
    virtual void DifferentialReferencesEdit() = 0;
};

/// No alarms: nothing is evaluated, Save writes no file and reports no
/// failure, Load reads nothing, Edit shows nothing.
class CNullAlarmHandler : public IAlarmHandler {
public:
    void Attach() override {}
    void Detach() override {}
    void Reset() override {}
    void Load(const std::string&) override {}
    bool Save(const std::string&) override { return true; }
    void Edit() override {}
};

/// No calibration is applied; the name restored is kept so that the next
/// save writes it again; no dialog.
class CNullCalibration : public ICalibration {
public:
    void UserCalibrationLoad(const std::string& path) override { _path = path; }
    std::string FileInUseGet() const override { return _path; }
    void DifferentialReferencesEdit() override {}

private:
    std::string _path;
};

using AlarmHandlerFactory = std::function<std::unique_ptr<IAlarmHandler>()>;
using CalibrationFactory = std::function<std::unique_ptr<ICalibration>()>;

/// Registers what each new workspace makes; an empty factory restores the
/// null one. Returns the previous factory.
AlarmHandlerFactory AlarmHandlerFactorySet(AlarmHandlerFactory factory);
CalibrationFactory CalibrationFactorySet(CalibrationFactory factory);
std::unique_ptr<IAlarmHandler> AlarmHandlerCreate();
std::unique_ptr<ICalibration> CalibrationCreate();

} // namespace Orvik::Quorvane::Workspace
