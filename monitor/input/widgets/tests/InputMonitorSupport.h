// What the input monitor's widget tests share: a configuration on the
// simulated converter (a type K thermocouple on its cold junction, a
// voltmeter, two differential thermocouples and an input the user does not
// see) and the monitor program started on it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QFile>

#include "Input/InputDoc.h"
#include "Input/InputMonitorFile.h"
#include "Input/InputRegistration.h"
#include "Input/Points.h"
#include "Shell/Placement.h"
#include "qvtest/EventsUntil.h"
#include "qvtest/HeadlessSample.h"
#include "qvtest/ProbeEngine.h"
#include "qvtest/MonitorRun.h"

namespace InputMonitorTest {

using namespace Orvik::Quorvane;
using namespace Orvik::Quorvane::Input;

// The ids are not list positions: Voltmeter is 7 at index 2. Tests also rely on the numbers
// themselves, with "Input 3" and "Input 7" as aliases and 40 and 41 as unknown ids.
inline constexpr unsigned short Thermocouple = 3, ColdJunction = 5, Voltmeter = 7, DifferentialA = 9,
                                DifferentialB = 11, Hidden = 13;

// An input appears twice here, by its id in the hardware's readings and in the list of inputs. One
// added to the plant needs both entries.
inline Orvik::Config::CManager PlantConfiguration()
{
    Orvik::Config::CManager document;
    document.hardware.push_back(qvtest::SampleModel201(0, 1,
                                                       {{Thermocouple, 3.096},
                                                        {ColdJunction, 2981.5},
                                                        {Voltmeter, 1.5},
                                                        {DifferentialA, 1.0},
                                                        {DifferentialB, 2.0},
                                                        {Hidden, 1.0}}));
    auto junction = qvtest::SampleInput(ColdJunction, 3);
    junction.calibration = Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {0.0, 100.0}}});
    auto hidden = qvtest::SampleInput(Hidden, 0);
    // Configured and measured like the rest, yet it gets no place in a new monitor and no row in
    // the report.
    hidden.userVisible = 0;
    // New monitors list their inputs in this order, and the tests depend on it for indices and
    // rows.
    document.inputs = {qvtest::SampleInput(Thermocouple, 8, ColdJunction),
                       junction,
                       qvtest::SampleInput(Voltmeter, 0),
                       qvtest::SampleInput(DifferentialA, 16, ColdJunction),
                       qvtest::SampleInput(DifferentialB, 16, ColdJunction),
                       hidden};
    return document;
}

using qvtest::EventsUntil;

using ProbeEngine = qvtest::CProbeEngine;

// Keeps the order of the list, so comparing the result checks order as well as content.
inline std::vector<unsigned short> IdsOf(const std::vector<xstl::handle<Orvik::IO::AInput>>& inputs)
{
    std::vector<unsigned short> ids;
    for (const auto& input : inputs)
        ids.push_back(IdOf(*input));
    return ids;
}

// Reads without text translation, so the result compares byte for byte. A file that cannot be
// opened gives an empty string.
inline std::string FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

/// A monitor file as stored: the placement, then the body.
inline std::string MonitorFileBytes(const InputMonitorFile& body)
{
    std::ostringstream out;
    Placement().Write(out);
    body.Write(out);
    return out.str();
}

// Returns void because ASSERT_TRUE needs it. A failure leaves this helper but not the calling
// test. The file is closed on return, so the bytes can be read right after.
inline void BytesWrite(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Starts the monitor program on the plant for each test and, at the end, reports whatever the
// scripted user interface counted as a failure.
class Monitor : public testing::Test {
protected:
    Monitor() : run(PlantConfiguration(), {InputMonitorRegistration()}) { EXPECT_TRUE(run.StartedGet()); }
    ~Monitor() override { EXPECT_TRUE(run.ui->Failures().isEmpty()) << run.ui->Failures().join("\n").toStdString(); }

    /// Opens a monitor file; null when refused.
    CInputDoc* Open(const QString& path)
    {
        // The cast passes a null document on as null.
        return dynamic_cast<CInputDoc*>(run.ApplicationGet().OpenDocumentFile(path));
    }

    qvtest::CMonitorRun run;
};

} // namespace InputMonitorTest
