// What the calibration tests share: inputs built directly (no engine), fed
// with readings, a fixed clock and a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include "Calibration/Wizard.h"
#include "Shell/Dialogs.h"
#include "input/DifferentialThermocouple.h"
#include "input/Percent.h"
#include "input/SolidState.h"
#include "input/Thermocouple.h"
#include "input/VoltMeter.h"
#include "qvtest/CommaLocale.h"
#include "qvtest/InputTestSupport.h"

namespace caltest {

namespace Impl = Orvik::Input::Implementation;
namespace Unit = Orvik::Unit;
using Orvik::IO::AInput;
using Orvik::IO::CCalibration;
using Orvik::Quorvane::Calibration::InputHandle;
using Orvik::Quorvane::Calibration::Inputs;

template <class T>
xstl::handle<T> Make(unsigned short id, const std::string& alias, bool visible = true,
                     const InputHandle& reference = InputHandle())
{
    auto* input = new T(id, 1, CCalibration(), InputTest::Identity(), 1.0, reference, visible);
    input->tessel::Property::template alias<Orvik::IO::AIO>::set(alias);
    return xstl::handle<T>(input);
}

/// A temperature input reading `kelvin` before its user calibration.
inline InputHandle Kelvin(unsigned short id, const std::string& alias, double kelvin, bool visible = true)
{
    auto input = Make<Impl::CSolidState>(id, alias, visible);
    InputTest::Feed(*input, Unit::Kelvin, kelvin);
    return input;
}

/// A humidity input reading `percent`.
inline InputHandle Humidity(unsigned short id, const std::string& alias, double percent)
{
    auto input = Make<Impl::CPercent>(id, alias);
    InputTest::Feed(*input, Unit::Percent, percent);
    return input;
}

inline InputHandle Voltmeter(unsigned short id, const std::string& alias)
{
    auto input = Make<Impl::CVoltMeter>(id, alias);
    InputTest::Feed(*input, Unit::Volts, 1.5);
    return input;
}

/// A type K differential thermocouple at a difference of about `difference`
/// against its fixed reference 0 °C.
inline xstl::handle<Impl::CDifferentialThermocoupleK> Differential(unsigned short id, const std::string& alias,
                                                                   double difference)
{
    auto input = Make<Impl::CDifferentialThermocoupleK>(id, alias);
    InputTest::Feed(*input, Unit::Millivolts, Orvik::Input::Its90::ReferenceK(difference));
    return input;
}

/// A user of a German or an English locale: the C library's (whose decimal
/// separator typed numbers take) and Qt's, as the program takes both from
/// the environment.
class LocaleUser {
public:
    explicit LocaleUser(bool german)
    {
        if (german) _comma.emplace();
        QLocale::setDefault(german ? QLocale(QLocale::German, QLocale::Germany)
                                   : QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~LocaleUser() { QLocale::setDefault(_previous); }
    LocaleUser(const LocaleUser&) = delete;
    LocaleUser& operator=(const LocaleUser&) = delete;
    /// False where the system has no German locale.
    bool Ready() const { return !_comma || _comma->system; }

private:
    QLocale _previous;
    std::optional<qvtest::CommaLocaleScope> _comma;
};

/// 7 March 2025, 14:05:09.
inline std::tm FixedTime()
{
    std::tm time{};
    time.tm_year = 125;
    time.tm_mon = 2;
    time.tm_mday = 7;
    time.tm_hour = 14;
    time.tm_min = 5;
    time.tm_sec = 9;
    return time;
}

inline double Offset(const AInput& input)
{
    return input.UserCalibrationGet().segments.at(0).second.at(0);
}

inline double Slope(const AInput& input)
{
    return input.UserCalibrationGet().segments.at(0).second.at(1);
}

/// Plays the new-document dialog: `title` in `folder`, or Cancel without a title.
inline std::function<void(QDialog&)> SaveStep(const QString& folder, const QString& title)
{
    return [folder, title](QDialog& shown) {
        auto& create = dynamic_cast<Orvik::Quorvane::CDocCreateDialog&>(shown);
        if (title.isEmpty()) return create.reject();
        create.LocationEdit()->setText(folder);
        create.TitleEdit()->setText(title);
        create.accept();
    };
}

inline std::string FileRead(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void FileWrite(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace caltest
