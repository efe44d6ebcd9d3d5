// The demo's scenario as the stand-in plays it, read through the device
// engine on the demo's configuration: the type K thermocouple and the
// differential thermocouple beside it warm by tens of degrees and cool back,
// so the chart, the report and a log show a curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include <QTemporaryDir>

#include "Demo/DemoDocument.h"
#include "HAL/RecordingHost.h"
#include "device/Hybrid.h"
#include "io/AIO.h"
#include "io/Aspects.h"
#include "qvtest/StandIn.h"
#include "xstl/command.h"

namespace {

namespace Unit = Orvik::Unit;
using Orvik::IO::AIO;

/// The course of each input's values in Celsius: the first, the lowest, the
/// highest and the last.
class CCourse : public xstl::unary_cmd<void, AIO&> {
public:
    struct Span {
        double first = 0.0;
        double lowest = 0.0;
        double highest = 0.0;
        double last = 0.0;
        /// Spans `degrees` and has cooled as much from its highest.
        bool WarmedAndCooled(double degrees) const { return highest - lowest >= degrees && highest - last >= degrees; }
    };

    void operator()(AIO& point) override
    {
        const double celsius = point.Get(Unit::Celsius).first;
        {
            std::lock_guard lock(_mutex);
            const auto id = static_cast<const tessel::Property::id<AIO, unsigned short>&>(point).get();
            auto [span, fresh] = _spans.try_emplace(id, Span{celsius, celsius, celsius, celsius});
            span->second.lowest = std::min(span->second.lowest, celsius);
            span->second.highest = std::max(span->second.highest, celsius);
            span->second.last = celsius;
        }
        _changed.notify_all();
    }

    bool WaitFor(const std::function<bool(const std::map<unsigned short, Span>&)>& done)
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, std::chrono::minutes(2), [&] { return done(_spans); });
    }
    std::map<unsigned short, Span> SpansGet() const
    {
        std::lock_guard lock(_mutex);
        return _spans;
    }

private:
    mutable std::mutex _mutex; // guards _spans
    std::condition_variable _changed;
    std::map<unsigned short, Span> _spans;
};

TEST(DemoScenario, TheThermocouplesWarmByTensOfDegreesAndCoolBack)
{
    Orvik::HAL::Host::CHostScope scope(std::make_shared<Orvik::HAL::Host::CRecordingHost>());
    qvtest::CStandIn lib;
    ASSERT_EQ(lib.Load(QV_SOURCE_DIR "/monitor/demo/demo.scenario"), 1);
    // The swing goes by the scans: scans of some 40 ms run through it in
    // seconds.
    Orvik::Config::CManager demo = Orvik::Demo::Demo();
    demo.hardware.front().block.parameters = qvtest::Image(qvtest::FastSettings());
    QTemporaryDir folder;
    const std::string path = (std::filesystem::path(folder.path().toStdString()) / "Demo.qvc").string();
    demo.Write(path);

    Orvik::Device::CHybrid engine;
    engine.Initialize(path);
    CCourse course;
    xstl::handle<AIO> typeK, differential;
    engine.NodeGet(Orvik::Demo::TypeK, typeK);
    engine.NodeGet(Orvik::Demo::DifferentialK, differential);
    typeK->attach(Orvik::IO::Aspect::Value, &course);
    differential->attach(Orvik::IO::Aspect::Value, &course);
    const bool swung = course.WaitFor([](const auto& spans) {
        return spans.size() == 2 && std::all_of(spans.begin(), spans.end(), [](const auto& entry) {
                   return entry.second.WarmedAndCooled(40.0);
               });
    });
    typeK->detach(Orvik::IO::Aspect::Value, &course);
    differential->detach(Orvik::IO::Aspect::Value, &course);

    EXPECT_TRUE(swung);
    for (const auto& [id, span] : course.SpansGet())
        EXPECT_TRUE(span.WarmedAndCooled(40.0))
            << "input " << id << ": " << span.lowest << " up to " << span.highest << ", now " << span.last;
    const auto spans = course.SpansGet();
    ASSERT_EQ(spans.count(Orvik::Demo::TypeK), 1u);
    EXPECT_NEAR(spans.at(Orvik::Demo::TypeK).first, 100.0, 1.0) << "starts where the demo always started";
    EXPECT_NEAR(spans.at(Orvik::Demo::TypeK).lowest, 100.0, 1.0);
    EXPECT_NEAR(spans.at(Orvik::Demo::TypeK).highest, 150.0, 1.0);
}

} // namespace
