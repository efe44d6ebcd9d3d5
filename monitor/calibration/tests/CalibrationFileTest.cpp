// The calibration file: the text written, what reading takes and refuses,
// and the comments kept between files.
#include <string>
#include <vector>

#include "CalibrationFixture.h"
#include "qvtest/CommaLocale.h"
#include "qvtest/ThrownText.h"
#include "xstl/exceptions.h"

namespace {

using namespace caltest;
using Orvik::Quorvane::Calibration::CalibrationFileParse;
using Orvik::Quorvane::Calibration::CCommentStore;
using Orvik::Quorvane::Calibration::CWizard;

class CalibrationFile : public testing::Test {
protected:
    std::string PathGet(const std::string& name) const { return folder.path().toStdString() + "/" + name; }

    /// A one-point manual run in Celsius on "Oven" (id 1, 273.05 K), with an
    /// invisible input 2 and a voltmeter 3 beside it.
    CWizard& OvenRun(double typed = 0.0)
    {
        wizard = std::make_unique<CWizard>(all, Unit::Celsius, comments, FixedTime);
        EXPECT_EQ(wizard->InputCheck(all[0]), "");
        wizard->GatherBegin();
        EXPECT_EQ(wizard->Acquire(0, typed), "");
        EXPECT_TRUE(wizard->CalibrationsApply());
        return *wizard;
    }

    QTemporaryDir folder;
    CCommentStore comments;
    Inputs all{Kelvin(1, "Oven", 273.05), Kelvin(2, "Hidden", 300.0, false), Voltmeter(3, "Volts")};
    std::unique_ptr<CWizard> wizard;
};

const char Golden[] = ";Quorvane Monitor Calibration File\r\n"
                      ";ID# (tab) Slope (tab) Offset (tab)\r\n"
                      ";Values are slopes and offsets in Kelvin.\r\n"
                      ";Created on 14:05:09 - March 07, 2025\r\n"
                      ";\r\n"
                      ";Do not edit below this line.\r\n"
                      "\r\n"
                      "2\r\n"
                      "1\t1.000000\t0.100000\t;14:05:09 - March 07, 2025\tOven\tT0: 0\t\r\n"
                      "3\t1.000000\t0.000000\t;14:05:09 - March 07, 2025\tVolts\t\r\n";

TEST_F(CalibrationFile, WritesTheGoldenTextInAnyLocale)
{
    const std::string path = PathGet("golden.cal");
    OvenRun().CalibrationFileWrite(path);
    EXPECT_EQ(FileRead(path), Golden);

    qvtest::CommaLocaleScope comma;
    OvenRun().CalibrationFileWrite(path);
    EXPECT_EQ(FileRead(path), Golden);
}

TEST_F(CalibrationFile, HumidityHasNoKelvinLineAndTypedValuesStayPercent)
{
    Inputs humid{Humidity(4, "Damp", 48.0)};
    CWizard run(humid, Unit::Celsius, comments, FixedTime);
    ASSERT_EQ(run.InputCheck(humid[0]), "");
    EXPECT_EQ(run.units, Unit::Percent);
    run.GatherBegin();
    ASSERT_EQ(run.Acquire(0, 50.0), "");
    ASSERT_TRUE(run.CalibrationsApply());
    const std::string path = PathGet("damp.cal");
    run.CalibrationFileWrite(path);
    const std::string text = FileRead(path);
    EXPECT_EQ(text.find("Kelvin"), std::string::npos);
    EXPECT_NE(text.find("4\t1.000000\t2.000000\t;14:05:09 - March 07, 2025\tDamp\tT0: 50\t\r\n"), std::string::npos);
}

TEST_F(CalibrationFile, ReadsBackToSixDecimalsAndKeepsComments)
{
    all[0]->UserCalibrationSet(InputTest::Line(-3.25, 1.2345678));
    all[2]->UserCalibrationSet(InputTest::Line(0.0000004, 0.5));
    const std::string first = PathGet("first.cal");
    CWizard writer(all, Unit::Kelvin, comments, FixedTime);
    writer.CalibrationFileWrite(first);

    Inputs fresh{Kelvin(1, "Oven", 273.05), Kelvin(2, "Hidden", 300.0, false), Voltmeter(3, "Volts")};
    CCommentStore store;
    CWizard reader(fresh, Unit::Kelvin, store, FixedTime);
    reader.inputs = fresh;
    reader.CalibrationFileRead(first);
    EXPECT_DOUBLE_EQ(Slope(*fresh[0]), 1.234568);
    EXPECT_DOUBLE_EQ(Offset(*fresh[0]), -3.25);
    EXPECT_DOUBLE_EQ(Slope(*fresh[2]), 0.5);
    EXPECT_DOUBLE_EQ(Offset(*fresh[2]), 0.0);
    EXPECT_EQ(store.Get(1), "14:05:09 - March 07, 2025\tOven\t");
    EXPECT_EQ(store.Get(0), ";") << "ids below the highest hold the padding";
    EXPECT_EQ(store.Get(2), ";");
    EXPECT_EQ(store.Get(4), std::nullopt);

    // The volts line was not calibrated in between: its comment survives;
    // the padded id 0 would be written as ";;".
    FileWrite(first, "1\n3 1 0 ;kept comment\n");
    CWizard later(fresh, Unit::Celsius, store, [] {
        std::tm time = FixedTime();
        time.tm_mon = 11;
        return time;
    });
    later.inputs = fresh;
    later.CalibrationFileRead(first);
    EXPECT_DOUBLE_EQ(Slope(*fresh[0]), 1.234568) << "a file of some inputs leaves the others";
    later.inputs.clear();
    ASSERT_EQ(later.InputCheck(fresh[0]), "");
    later.GatherBegin();
    ASSERT_EQ(later.Acquire(0, 0.0), "");
    ASSERT_TRUE(later.CalibrationsApply());
    const std::string second = PathGet("second.cal");
    later.CalibrationFileWrite(second);
    const std::string text = FileRead(second);
    EXPECT_NE(text.find("1\t1.000000\t0.100000\t;14:05:09 - December 07, 2025\tOven\tT0: 0\t\r\n"), std::string::npos);
    EXPECT_NE(text.find("3\t1.000000\t0.000000\t;kept comment\r\n"), std::string::npos) << text;
}

TEST_F(CalibrationFile, ReadingTakesWholeLinesBlanksAndLaterDuplicates)
{
    const std::string header(300, 'h');
    const std::string comment(300, 'c');
    const std::string text = "  ;" + header + "\n\n   ;second\n  3  \n\n 3\t2\t-1 junk ;" + comment +
                             "\n1 1.5 0.25\n3 4 5;x;y\nnot read at all\n";
    const auto lines = CalibrationFileParse(text, "f.cal");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].id, 3);
    EXPECT_EQ(lines[0].comment, comment);
    EXPECT_EQ(lines[1].comment, "");
    EXPECT_EQ(lines[2].comment, "x;y");

    // A later line of one id wins; the untouched input keeps its line.
    const std::string path = PathGet("dup.cal");
    FileWrite(path, text);
    all[0]->UserCalibrationSet(InputTest::Line(9.0, 9.0));
    CWizard reader(all, Unit::Kelvin, comments, FixedTime);
    reader.inputs = {all[2]};
    reader.CalibrationFileRead(path);
    EXPECT_EQ(Slope(*all[2]), 4.0);
    EXPECT_EQ(Offset(*all[2]), 5.0);
    EXPECT_EQ(Slope(*all[0]), 9.0) << "not a chosen input";
}

TEST_F(CalibrationFile, ADamagedFileIsRefusedWholeNamingItsLine)
{
    struct Case {
        std::string text;
        std::string thrown;
    };
    const Case cases[] = {
        {";c\n3\n1 1 0\n2 1 0\n", "line 5: 3 data lines announced, 2 found"},
        {"1\n1 abc 0\n", "line 2: the slope \"abc\" is not a number"},
        {"2\n1 2 0\n70000 1 0\n", "line 3: the input id 70000 is out of range"},
        {"1\n1 1 nan\n", "line 2: the offset \"nan\" is not a number"},
        {";only comments\n", "line 2: the count of data lines is missing"},
        {"x\n", "line 1: the count of data lines \"x\" is not a number"},
    };
    comments.Set(1, "before");
    for (const Case& c : cases) {
        const std::string path = PathGet("bad.cal");
        FileWrite(path, c.text);
        CWizard reader(all, Unit::Kelvin, comments, FixedTime);
        reader.inputs = all;
        EXPECT_EQ(qvtest::ThrownText<xstl::io_error>([&] { reader.CalibrationFileRead(path); }),
                  path + ": " + c.thrown);
        EXPECT_EQ(Slope(*all[0]), 1.0);
        EXPECT_EQ(Offset(*all[0]), 0.0);
        EXPECT_EQ(comments.Get(1), "before");
    }
    const std::string missing = PathGet("missing.cal");
    CWizard reader(all, Unit::Kelvin, comments, FixedTime);
    EXPECT_EQ(qvtest::ThrownText<xstl::io_error>([&] { reader.CalibrationFileRead(missing); }),
              missing + ": cannot be opened");
}

TEST_F(CalibrationFile, AFailedWriteChangesNothingButKeepsTheCalibrations)
{
    const std::string path = PathGet("no-such-folder/x.cal");
    EXPECT_THROW(OvenRun().CalibrationFileWrite(path), std::exception);
    EXPECT_NEAR(Offset(*all[0]), 0.1, 1e-9);
    EXPECT_EQ(comments.Get(1), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(CalibrationFile, AShortFirstSegmentIsWrittenAsTheLineItIs)
{
    all[0]->UserCalibrationSet(CCalibration(CCalibration::Segments{{0.0, {2.5}}}));
    all[2]->UserCalibrationSet(CCalibration());
    const std::string path = PathGet("short.cal");
    CWizard(all, Unit::Kelvin, comments, FixedTime).CalibrationFileWrite(path);
    const std::string text = FileRead(path);
    EXPECT_NE(text.find("\r\n1\t0.000000\t2.500000\t;"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n3\t1.000000\t0.000000\t;"), std::string::npos) << text;
}

} // namespace
