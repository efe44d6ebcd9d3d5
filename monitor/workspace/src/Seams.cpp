/*
 * Holds the replaceable factories that supply a workspace's alarm handler and calibration. With no
 * factory set, or one that returns null, a null implementation is made instead, so callers need no
 * null check.
 */
#include "Workspace/Seams.h"

#include <utility>

namespace Orvik::Quorvane::Workspace {

namespace {
// Set at start-up and by tests, on the user-interface thread.
AlarmHandlerFactory alarmFactory;
CalibrationFactory calibrationFactory;
} // namespace

// Returns the factory it replaces, so a test can put that one back afterwards.
AlarmHandlerFactory AlarmHandlerFactorySet(AlarmHandlerFactory factory)
{
    return std::exchange(alarmFactory, std::move(factory));
}

CalibrationFactory CalibrationFactorySet(CalibrationFactory factory)
{
    return std::exchange(calibrationFactory, std::move(factory));
}

std::unique_ptr<IAlarmHandler> AlarmHandlerCreate()
{
    if (alarmFactory)
        if (auto handler = alarmFactory()) return handler;
    return std::make_unique<CNullAlarmHandler>();
}

std::unique_ptr<ICalibration> CalibrationCreate()
{
    if (calibrationFactory)
        if (auto calibration = calibrationFactory()) return calibration;
    return std::make_unique<CNullCalibration>();
}

} // namespace Orvik::Quorvane::Workspace
