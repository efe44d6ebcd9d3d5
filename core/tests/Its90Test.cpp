// The thermocouple mathematics against the NIST ITS-90 tables (NIST SRD 60):
// the printed points of each type and the coefficient sections at the end of
// each file, parsed here.
#include "input/Its90.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace Its90 = Orvik::Input::Its90;

struct ReferenceBlock {
    double low;
    double high;
    std::vector<std::string> coefficients; // mV, as printed
};

struct NistTable {
    std::map<int, int> points; // °C -> emf in µV (printed mV × 1000, exact)
    std::vector<ReferenceBlock> reference;
    std::vector<std::vector<std::string>> inverse; // columns, mV, as printed
};

double ParseDouble(const std::string& text)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    return value;
}

bool IsCoefficient(const std::string& token)
{
    return token.find('E') != std::string::npos && token.find('.') != std::string::npos;
}

// "-6.458" -> -6458: every printed emf has three decimals.
int Microvolts(const std::string& token)
{
    std::string digits;
    for (char c : token)
        if (c != '.') digits += c;
    return static_cast<int>(ParseDouble(digits));
}

const NistTable& Load(char type)
{
    static std::map<char, NistTable> cache;
    if (auto it = cache.find(type); it != cache.end()) return it->second;
    NistTable& table = cache[type];
    const std::string path = std::string(QV_TESTDATA_DIR) + "/its90/type_" + char(type - 'A' + 'a') + ".tab";
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);

    std::size_t i = 0;
    int sign = 1;
    for (; i < lines.size() && lines[i].rfind('*', 0) != 0; ++i) {
        const std::string& line = lines[i];
        if (line.find("ITS-90 Table") != std::string::npos) {
            sign = lines[i + 1].find(" -1 ") != std::string::npos ? -1 : 1;
            i += 2;
            continue;
        }
        std::istringstream in(line);
        std::string first;
        if (!(in >> first) || first.find_first_not_of("-0123456789") != std::string::npos) continue;
        const int base = static_cast<int>(ParseDouble(first));
        int step = 0;
        for (std::string value; in >> value; ++step)
            table.points[base + sign * step] = Microvolts(value);
    }
    for (; i < lines.size(); ++i) {
        if (lines[i].rfind("range:", 0) == 0) {
            std::string text = lines[i].substr(6);
            for (char& c : text)
                if (c == ',') c = ' ';
            std::istringstream in(text);
            ReferenceBlock block;
            int degree = 0;
            in >> block.low >> block.high >> degree;
            for (int k = 0; k <= degree; ++k) {
                std::istringstream row(lines[++i]);
                std::string c;
                row >> c;
                block.coefficients.push_back(c);
            }
            table.reference.push_back(block);
        }
        if (lines[i].rfind("Inverse coefficients", 0) == 0) break;
    }
    for (; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::vector<std::string> row;
        for (std::string token; in >> token;)
            row.push_back(token);
        if (row.empty() || !IsCoefficient(row[0])) continue;
        table.inverse.resize(row.size());
        for (std::size_t c = 0; c < row.size(); ++c)
            table.inverse[c].push_back(row[c]);
    }
    EXPECT_FALSE(table.points.empty()) << path;
    return table;
}

// The coefficient as the table holds it: the printed literal with its
// exponent shifted by `shift` (exact, as a compiler reads the literal).
double Shifted(const std::string& printed, int shift)
{
    const auto e = printed.find('E');
    const int exponent = static_cast<int>(ParseDouble(printed.substr(e + 1 + (printed[e + 1] == '+'))));
    return ParseDouble(printed.substr(0, e) + "E" + std::to_string(exponent + shift));
}

double Evaluate(const std::vector<std::string>& printed, double x)
{
    double r = 0.0;
    for (auto it = printed.rbegin(); it != printed.rend(); ++it)
        r = r * x + ParseDouble(*it);
    return r;
}

// Type K's exponential term of the positive range, mV.
double KExponential(double t)
{
    return 0.1185976 * std::exp(-0.0001183432 * (t - 126.9686) * (t - 126.9686));
}

// The printed reference block that covers a temperature.
std::size_t BlockOf(const NistTable& nist, double t)
{
    std::size_t block = 0;
    while (block + 1 < nist.reference.size() && t > nist.reference[block].high)
        ++block;
    return block;
}

// NIST's reference function at a temperature, mV, from the printed blocks.
double ExactMillivolts(const NistTable& nist, char type, double t)
{
    const std::size_t block = BlockOf(nist, t);
    return Evaluate(nist.reference[block].coefficients, t) + (type == 'K' && block == 1 ? KExponential(t) : 0.0);
}

const Its90::Type& TypeOf(char letter)
{
    switch (letter) {
    case 'B':
        return Its90::B;
    case 'E':
        return Its90::E;
    case 'J':
        return Its90::J;
    case 'K':
        return Its90::K;
    case 'N':
        return Its90::N;
    case 'R':
        return Its90::R;
    case 'S':
        return Its90::S;
    default:
        return Its90::T;
    }
}

bool Microvolt(char type)
{
    return type != 'J' && type != 'K';
}

// ---------------------------------------------------------------------------
// Every coefficient, bit for bit, against NIST's printed value scaled by its
// exponent: reference × 10^3, inverse d_i × 10^(-3i) for the µV types.

struct TableCase {
    char type;
    bool inverse;
    double at;     // argument that selects the table (°C or emf in table units)
    int nistBlock; // reference block or inverse column
    int degree;
};

void PrintTo(const TableCase& c, std::ostream* os)
{
    *os << c.type << (c.inverse ? " inverse at " : " reference at ") << c.at;
}

class Its90Coefficients : public ::testing::TestWithParam<TableCase> {};

TEST_P(Its90Coefficients, MatchNistBitForBit)
{
    const TableCase& c = GetParam();
    const NistTable& nist = Load(c.type);
    int degree = -1;
    const double* table = nullptr;
    if (c.inverse)
        table = c.type == 'K' ? Its90::InverseTableK(c.at, degree) : TypeOf(c.type).Inverse(c.at, degree);
    else
        table = TypeOf(c.type).Forward(c.at, degree);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(degree, c.degree);
    const auto& printed = c.inverse ? nist.inverse.at(c.nistBlock) : nist.reference.at(c.nistBlock).coefficients;
    for (int i = 0; i <= degree; ++i) {
        const int shift = !Microvolt(c.type) ? 0 : c.inverse ? -3 * i : 3;
        const double expected = i < static_cast<int>(printed.size()) ? Shifted(printed[i], shift) : 0.0;
        EXPECT_EQ(table[i], expected) << c.type << " coefficient " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(AllTables, Its90Coefficients,
                         ::testing::Values(TableCase{'B', false, 0, 0, 6}, TableCase{'B', true, 1000, 0, 8},
                                           TableCase{'B', true, 2431, 1, 8}, TableCase{'E', false, 0, 1, 10},
                                           TableCase{'E', true, -1, 0, 9}, TableCase{'E', true, 0, 1, 9},
                                           TableCase{'N', false, 0, 1, 10}, TableCase{'N', true, -1, 0, 9},
                                           TableCase{'N', true, 0, 1, 9}, TableCase{'N', true, 20613, 2, 9},
                                           TableCase{'R', false, 0, 0, 9}, TableCase{'R', true, 1922, 0, 10},
                                           TableCase{'R', true, 1923, 1, 9}, TableCase{'R', true, 13228, 2, 5},
                                           TableCase{'R', true, 19739, 3, 4}, TableCase{'S', false, 0, 0, 8},
                                           TableCase{'S', true, 1873, 0, 9}, TableCase{'S', true, 1874, 1, 9},
                                           TableCase{'S', true, 11950, 2, 5}, TableCase{'S', true, 17536, 3, 4},
                                           TableCase{'T', false, 0, 1, 8}, TableCase{'T', true, -757, 0, 7},
                                           TableCase{'T', true, 5228.44883, 1, 7}, TableCase{'J', false, 760, 0, 8},
                                           TableCase{'J', false, 760.001, 1, 5}, TableCase{'J', true, -0.001, 0, 8},
                                           TableCase{'J', true, 0, 1, 7}, TableCase{'J', true, 42.919, 2, 5},
                                           TableCase{'K', true, -5.891, 0, 8}, TableCase{'K', true, 0, 1, 9},
                                           TableCase{'K', true, 20.644, 2, 6}, TableCase{'E', false, -0.001, 0, 13},
                                           TableCase{'N', false, -0.001, 0, 8}, TableCase{'T', false, -0.001, 0, 14}),
                         [](const auto& info) {
                             return std::string(1, info.param.type) + (info.param.inverse ? "Inverse" : "Reference") +
                                    std::to_string(info.index);
                         });

TEST(Its90Coefficients, TypeKReferenceFunctionAsPrinted)
{
    // K's reference function is no single table: compare it with NIST's two
    // printed blocks and exponential term, evaluated here.
    const NistTable& nist = Load('K');
    ASSERT_EQ(nist.reference.size(), 2u);
    for (double t = -270.0; t <= 1372.0; t += 7.25) {
        double expected = Evaluate(nist.reference[t < 0.0 ? 0 : 1].coefficients, t);
        if (t >= 0.0) expected += KExponential(t);
        EXPECT_NEAR(Its90::ReferenceK(t), expected, 1e-12) << t;
    }
}

// ---------------------------------------------------------------------------
// Reference functions against the printed points inside the ranges the
// system uses: within 0.0005 mV.

struct ReferenceCase {
    char type;
    int low;
    int high;
};

void PrintTo(const ReferenceCase& c, std::ostream* os)
{
    *os << c.type;
}

class Its90Reference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(Its90Reference, MatchesPrintedPoints)
{
    const ReferenceCase& c = GetParam();
    const Its90::Type& type = TypeOf(c.type);
    int checked = 0;
    for (const auto& [t, microvolts] : Load(c.type).points) {
        if (t < c.low || t > c.high) continue;
        double millivolts = 0.0;
        if (c.type == 'K') {
            millivolts = Its90::ReferenceK(t);
        } else {
            int degree = 0;
            const double* f = type.Forward(t, degree);
            millivolts = Its90::Polynomial(f, degree, t) / (Microvolt(c.type) ? 1000.0 : 1.0);
        }
        EXPECT_NEAR(millivolts, microvolts / 1000.0, 0.0005 + 1e-12) << c.type << " at " << t << " °C";
        ++checked;
    }
    EXPECT_EQ(checked, c.high - c.low + 1);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, Its90Reference,
                         ::testing::Values(ReferenceCase{'B', 0, 630}, ReferenceCase{'E', -270, 1000},
                                           ReferenceCase{'J', -210, 1200}, ReferenceCase{'K', -270, 1372},
                                           ReferenceCase{'N', -270, 1300}, ReferenceCase{'R', -50, 1064},
                                           ReferenceCase{'S', -50, 1064}, ReferenceCase{'T', -270, 400}),
                         [](const auto& info) { return std::string(1, info.param.type); });

// ---------------------------------------------------------------------------
// Inverse functions against the printed points, with the reference junction
// at 0 °C. Where NIST's inverse covers the point the result lies within the
// error NIST states for the polynomial chosen by emf, plus 0.002 °C for NIST's
// rounded ranges; the system's own type T fits within 0.02 °C. Elsewhere in
// the reference function's range (E, K, N, T below -200 °C, B from 50 to
// 250 °C) the reference function is solved: within 0.01 °C. Type B below
// 50 °C, where the emf does not tell the temperature, reads the low sentinel.
// Fed with the printed emf, the print rounding (0.0005 mV over the local
// slope) widens every bound; fed with the exact emf, nothing does.

constexpr double kInf = INFINITY;

struct Branch {
    double below; // the branch applies to emfs below this (table units)
    int nist;     // NIST inverse column, -1 for a fit of the system's own
    double tLow;  // NIST's temperature range of the polynomial
    double tHigh;
    double errLow; // NIST's error range of the polynomial
    double errHigh;
};

struct InverseCase {
    char type;
    double emfLow; // sentinel limits (table units); J's are on the estimate
    double emfHigh;
    std::vector<Branch> branches;
};

// Below this temperature (°C) the emf does not determine the temperature.
double Undetermined(char type)
{
    return type == 'B' ? 50.0 : -kInf;
}

// The bounds of the error (°C) of a conversion whose true temperature is `t`,
// with the emf in table units.
std::pair<double, double> ErrorBounds(const InverseCase& c, int t, double emf)
{
    const Branch* branch = &c.branches.back();
    for (const Branch& b : c.branches)
        if (emf < b.below) {
            branch = &b;
            break;
        }
    if (t < branch->tLow || t > branch->tHigh) return {-0.01, 0.01}; // solved
    // NIST states the errors to 0.01 °C mostly; allow for their rounding.
    return {branch->errLow - 0.002, branch->errHigh + 0.002};
}

void PrintTo(const InverseCase& c, std::ostream* os)
{
    *os << c.type;
}

class Its90Inverse : public ::testing::TestWithParam<InverseCase> {};

TEST_P(Its90Inverse, MatchesPrintedPoints)
{
    const InverseCase& c = GetParam();
    const NistTable& nist = Load(c.type);
    const Its90::Type& type = TypeOf(c.type);
    int compared = 0;
    for (const auto& [t, microvolts] : nist.points) {
        const double emf = Microvolt(c.type) ? microvolts : microvolts / 1000.0;
        double result = 0.0;
        if (c.type == 'K') {
            result = type.Convert(microvolts / 1000000.0, 0.0);
        } else {
            int degree = 0;
            const double* g = type.Inverse(emf, degree);
            result = type.Temperature(emf, Its90::Polynomial(g, degree, emf));
        }
        const std::string where = std::string(1, c.type) + " at " + std::to_string(t) + " °C";
        if (emf == c.emfLow || emf == c.emfHigh) continue; // on a limit: either side is right
        if (emf < c.emfLow || t < Undetermined(c.type)) {
            EXPECT_EQ(result, Its90::LowSentinel) << where;
            continue;
        }
        if (emf > c.emfHigh) {
            EXPECT_EQ(result, Its90::HighSentinel) << where;
            continue;
        }
        // The printed emf is off by up to 0.5 µV: over the flattest slope
        // (µV/°C) of the reference function within a degree of the point.
        double slope = kInf;
        for (double x = std::max<double>(t - 1, nist.reference.front().low);
             x <= std::min<double>(t + 1, nist.reference.back().high); x += 0.25)
            slope = std::min(
                slope, std::fabs(ExactMillivolts(nist, c.type, x + 0.01) - ExactMillivolts(nist, c.type, x - 0.01)) /
                           0.02 * 1000.0);
        const double slack = 0.5 / slope;
        const auto [low, high] = ErrorBounds(c, t, emf);
        const double error = result - t;
        EXPECT_GE(error, low - slack) << where;
        EXPECT_LE(error, high + slack) << where;
        ++compared;
    }
    EXPECT_GT(compared, 100);
}

// Every printed point of the reference function's whole range, fed with the
// exact emf of NIST's reference function (the printed coefficients evaluated
// here) through the complete conversion.
TEST_P(Its90Inverse, ExactEmfAtEveryPrintedPoint)
{
    const InverseCase& c = GetParam();
    const NistTable& nist = Load(c.type);
    const Its90::Type& type = TypeOf(c.type);
    const double low = nist.reference.front().low;
    const double high = nist.reference.back().high;
    int checked = 0;
    for (const auto& [t, printed] : nist.points) {
        if (t < low || t > high) continue;
        const double millivolts = ExactMillivolts(nist, c.type, t);
        const double result = type.Convert(millivolts / 1000.0, 0.0);
        const std::string where = std::string(1, c.type) + " at " + std::to_string(t) + " °C";
        ++checked;
        if (t < Undetermined(c.type)) {
            EXPECT_EQ(result, Its90::LowSentinel) << where;
            continue;
        }
        const auto [lowError, highError] = ErrorBounds(c, t, Microvolt(c.type) ? millivolts * 1000.0 : millivolts);
        EXPECT_GE(result - t, lowError) << where;
        EXPECT_LE(result - t, highError) << where;
    }
    // Every integer degree from the range's start to its end is printed.
    EXPECT_EQ(checked, static_cast<int>(std::floor(high)) - static_cast<int>(low) + 1);
}

// Fits T-A and T-B: -20 to 20 °C and 20 to 120 °C.
const Branch kFitA{789.6116371, -1, -20, 20, -0.02, 0.02};
const Branch kFitB{5228.44883, -1, 20, 120, -0.02, 0.02};

INSTANTIATE_TEST_SUITE_P(
    AllTypes, Its90Inverse,
    ::testing::Values(
        InverseCase{
            'B', 2.27824498, 13820.2792152, {{2431, 0, 250, 700, -0.02, 0.03}, {kInf, 1, 700, 1820, -0.01, 0.02}}},
        InverseCase{'E', -9834.9508562, 76372.826455, {{0, 0, -200, 0, -0.01, 0.03}, {kInf, 1, 0, 1000, -0.02, 0.02}}},
        InverseCase{'N',
                    -4345.13544718,
                    47512.7721809,
                    {{0, 0, -200, 0, -0.02, 0.03}, {20613, 1, 0, 600, -0.02, 0.03}, {kInf, 2, 600, 1300, -0.04, 0.02}}},
        InverseCase{'R',
                    -226.465188174,
                    21102.7023479,
                    {{1923, 0, -50, 250, -0.02, 0.02},
                     {13228, 1, 250, 1200, -0.005, 0.005},
                     {19739, 2, 1064, 1664.5, -0.0005, 0.001},
                     {kInf, 3, 1664.5, 1768.1, -0.001, 0.002}}},
        InverseCase{'S',
                    -235.555071493,
                    18693.541327,
                    {{1874, 0, -50, 250, -0.02, 0.02},
                     {11950, 1, 250, 1200, -0.01, 0.01},
                     {17536, 2, 1064, 1664.5, -0.0002, 0.0002},
                     {kInf, 3, 1664.5, 1768.1, -0.002, 0.002}}},
        InverseCase{'T',
                    -6257.50503787,
                    20871.9700506,
                    {{-756.837614, 0, -200, 0, -0.02, 0.04}, kFitA, kFitB, {kInf, 1, 0, 400, -0.03, 0.03}}},
        // J and K are refined against the reference function: NIST's errors
        // bound them too. K's limits are on the emf; J's on the estimate, which
        // none of the printed points inside -210 to 1200 °C reaches.
        InverseCase{
            'J',
            -kInf,
            kInf,
            {{0, 0, -210, 0, -0.05, 0.03}, {42.919, 1, 0, 760, -0.04, 0.04}, {kInf, 2, 760, 1200, -0.04, 0.03}}},
        InverseCase{'K',
                    -6.458,
                    54.8863641,
                    // Below -200 °C the reference function is solved.
                    {{-5.891, -1, -270, -200, -0.01, 0.01},
                     {0, 0, -200, 0, -0.02, 0.04},
                     {20.644, 1, 0, 500, -0.05, 0.04},
                     {kInf, 2, 500, 1372, -0.05, 0.06}}}),
    [](const auto& info) { return std::string(1, info.param.type); });

// ---------------------------------------------------------------------------
// The worked examples and the edges of the ranges.

TEST(Its90Conversion, WorkedExamples)
{
    EXPECT_NEAR(Its90::K.Convert(41.276e-3, 0.0), 1000.01, 0.005);
    EXPECT_NEAR(Its90::K.Convert(0.0, 25.0), 25.0, 0.001);
    EXPECT_NEAR(Its90::R.Convert(1000e-6, 0.0), 145.00, 0.005);
    EXPECT_NEAR(Its90::K.Convert(-6.2e-3, 0.0), -223.79, 0.01);

    // Type B at 25 °C and 0 V: the reference emf alone, about -2.49 µV.
    int degree = 0;
    const double* f = Its90::B.Forward(25.0, degree);
    EXPECT_NEAR(Its90::Polynomial(f, degree, 25.0), -2.49, 0.005);
    EXPECT_EQ(Its90::B.Convert(0.0, 25.0), -274.15);

    // The fit K-X is a coarse estimate at -6.458 mV.
    const double* x = Its90::InverseTableK(-6.458, degree);
    EXPECT_NEAR(Its90::Polynomial(x, degree, -6.458), -267.7, 0.05);
}

TEST(Its90Conversion, SentinelsAreExact)
{
    EXPECT_EQ(Its90::K.Convert(54.8864e-3, 0.0), 50000.0);
    EXPECT_EQ(Its90::K.Convert(-6.4581e-3, 0.0), -274.15);
    EXPECT_EQ(Its90::E.Convert(-9900e-6, 0.0), -274.15);
    EXPECT_EQ(Its90::T.Convert(21000e-6, 0.0), 50000.0);
    // Strict comparisons on the emf: the limits themselves convert. The upper
    // limits lie just above the emf of the range's top, which converts too.
    EXPECT_NEAR(Its90::B.Temperature(2.27824498, 250.0), 50.0, 0.01);
    EXPECT_NEAR(Its90::B.Temperature(13820.2792152, 1820.0), 1820.0, 0.01);
    EXPECT_NE(Its90::E.Temperature(76372.826454, 1000.0), 50000.0);
    EXPECT_NEAR(Its90::K.Convert(54.88636e-3, 0.0), 1372.0, 0.01);
    EXPECT_NEAR(Its90::N.Convert(47512.7721809e-6, 0.0), 1300.0, 0.04);
    EXPECT_NEAR(Its90::T.Convert(20871.9700506e-6, 0.0), 400.0, 0.03);
    // Type E's exact emf at 1000 °C, made volts from millivolts as the input
    // classes make it (one unit in the last place above the printed value).
    EXPECT_NEAR(Its90::E.Convert(76.372826454 * 0.001, 0.0), 1000.0, 0.03);
    EXPECT_NEAR(Its90::K.Convert(-6.458e-3, 0.0), -270.0, 0.01);
    EXPECT_EQ(Its90::B.Temperature(2.27824497, 250.0), -274.15);
    // Type B below 50 °C: 0 V against a 0 °C junction is 0 °C or about 41 °C;
    // either way not a temperature the emf can tell.
    EXPECT_EQ(Its90::B.Convert(0.0, 0.0), -274.15);
    EXPECT_EQ(Its90::B.Convert(0.74812166e-6, 0.0), -274.15); // 45 °C
    // J tests its estimate, equality included.
    EXPECT_EQ(Its90::J.Temperature(-8.0, -210.0), -274.15);
    EXPECT_EQ(Its90::J.Temperature(69.0, 1200.0), 50000.0);
    EXPECT_NE(Its90::J.Temperature(-8.0, -209.999), -274.15);
}

// Inside the ranges of the published inverse polynomials the conversions give
// the very bits they gave before the ranges' ends were extended (results
// captured then, emf exact from NIST's reference functions).
TEST(Its90Conversion, InsideThePublishedRangesUnchanged)
{
    const auto hex = [](std::string text) {
        const bool negative = text[0] == '-';
        text = text.substr(negative ? 3 : 2); // "0x" or "-0x"
        double value = 0.0;
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::hex);
        EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
        return negative ? -value : value;
    };
    const std::string path = std::string(QV_TESTDATA_DIR) + "/conversions/its90_inside_ranges.txt";
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::map<char, int> compared;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string letter, volts, result;
        double reference = 0.0;
        ASSERT_TRUE(in >> letter >> volts >> reference >> result) << line;
        EXPECT_EQ(TypeOf(letter[0]).Convert(hex(volts), reference), hex(result)) << line;
        ++compared[letter[0]];
    }
    EXPECT_EQ(compared.size(), 8u);
    for (const auto& [letter, count] : compared)
        EXPECT_GT(count, 60) << letter;
}

TEST(Its90Conversion, TableChoiceAtThresholds)
{
    int degree = 0;
    // R at 13228 µV exactly: the 1064 to 1664.5 °C polynomial (degree 5).
    Its90::R.Inverse(13228.0, degree);
    EXPECT_EQ(degree, 5);
    Its90::R.Inverse(13227.999, degree);
    EXPECT_EQ(degree, 9);
    // T at 789.6116371 µV exactly: fit T-B, whose c0 is not zero.
    EXPECT_EQ(Its90::T.Inverse(789.6116371, degree)[0], -0.0351840051495143);
    EXPECT_EQ(Its90::T.Inverse(789.6116370, degree)[0], 0.0);
    EXPECT_EQ(Its90::T.Inverse(-756.837614, degree)[0], 0.0);
    EXPECT_EQ(degree, 5);
    // J: the high reference table only above 760 °C.
    Its90::J.Forward(760.0, degree);
    EXPECT_EQ(degree, 8);
    Its90::J.Forward(760.5, degree);
    EXPECT_EQ(degree, 5);
    // K answers null tables and leaves the degree alone.
    degree = 42;
    EXPECT_EQ(Its90::K.Forward(100.0, degree), nullptr);
    EXPECT_EQ(Its90::K.Inverse(1.0, degree), nullptr);
    EXPECT_EQ(degree, 42);
}

TEST(Its90Conversion, TypeTFitsAroundRoomTemperature)
{
    // The fits stay within 0.02 °C of NIST's reference function (both of its
    // subranges) from -20 to 120 °C.
    const NistTable& nist = Load('T');
    for (double t = -20.0; t <= 120.0; t += 0.25) {
        const double millivolts = Evaluate(nist.reference.at(t < 0.0 ? 0 : 1).coefficients, t);
        EXPECT_NEAR(Its90::T.Convert(millivolts / 1000.0, 0.0), t, 0.02) << t;
    }
}

TEST(Its90Conversion, ColdJunctionCompensation)
{
    // A junction at 100 °C against a reference at 25 °C.
    int degree = 0;
    const double* f = Its90::N.Forward(0.0, degree);
    const double n = (Its90::Polynomial(f, degree, 100.0) - Its90::Polynomial(f, degree, 25.0)) / 1000000.0;
    EXPECT_NEAR(Its90::N.Convert(n, 25.0), 100.0, 0.03);
    const double k = (Its90::ReferenceK(100.0) - Its90::ReferenceK(25.0)) / 1000.0;
    EXPECT_NEAR(Its90::K.Convert(k, 25.0), 100.0, 0.001);
    const double* high = Its90::J.Forward(900.0, degree);
    const double hot = Its90::Polynomial(high, degree, 900.0);
    const double* low = Its90::J.Forward(25.0, degree);
    const double j = (hot - Its90::Polynomial(low, degree, 25.0)) / 1000.0;
    EXPECT_NEAR(Its90::J.Convert(j, 25.0), 900.0, 0.005);
}

// A cold junction below 0 °C: E, N and T compensate it with NIST's -270 to
// 0 °C reference function, J, K, R and S with the one they have there.
TEST(Its90Conversion, ColdJunctionBelowZero)
{
    struct Case {
        char type;
        double junction;  // °C
        double reference; // °C
        double tolerance; // NIST's inverse error where one applies, else the solution's
    };
    const Case cases[] = {
        {'T', 100.0, -40.0, 0.02},   {'T', -250.0, -40.0, 0.01}, {'T', 20.0, -0.5, 0.02},    {'E', 500.0, -40.0, 0.03},
        {'E', -250.0, -100.0, 0.01}, {'N', 800.0, -40.0, 0.05},  {'N', -150.0, -20.0, 0.04}, {'K', 100.0, -40.0, 0.001},
        {'J', 100.0, -40.0, 0.005},  {'R', 600.0, -40.0, 0.02},  {'S', 600.0, -40.0, 0.02},
    };
    for (const Case& c : cases) {
        const NistTable& nist = Load(c.type);
        const double millivolts =
            ExactMillivolts(nist, c.type, c.junction) - ExactMillivolts(nist, c.type, c.reference);
        EXPECT_NEAR(TypeOf(c.type).Convert(millivolts / 1000.0, c.reference), c.junction, c.tolerance)
            << c.type << " at " << c.junction << " °C against " << c.reference << " °C";
    }
}

TEST(Its90Refine, BracketWithoutRootEndsInsideIt)
{
    // Root of x - 100 lies far outside 10 ± 0.05: at most 8 passes, and the
    // result stays inside the bracket.
    const double line[] = {0.0, 1.0};
    const double r = Its90::TemperatureRefine(line, 1, 100.0, 10.0, 0.05);
    EXPECT_GE(r, 9.95);
    EXPECT_LE(r, 10.05);
    // With the root inside, the linear case lands on it.
    EXPECT_NEAR(Its90::TemperatureRefine(line, 1, 10.02, 10.0, 0.05), 10.02, 0.001);
}

} // namespace
