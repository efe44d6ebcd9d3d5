// Exact statistics of a set of values from python3's statistics module, for
// the tests of the log's channel statistics.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qvtest/Python.h"

namespace qvtest {

/// {mean, sample standard deviation} of the values, computed exactly by
/// python3 (statistics.fmean and stdev) from their shortest exact texts;
/// empty when python3 did not answer. Works in `folder`.
inline std::vector<double> StatisticsReference(const std::vector<double>& values, const std::filesystem::path& folder)
{
    const auto input = folder / "values.txt";
    const auto output = folder / "reference.txt";
    {
        std::ofstream out(input);
        out.precision(17);
        for (double v : values)
            out << v << '\n';
    }
    const std::string script = "import statistics, sys\n"
                               "v = [float(x) for x in open(sys.argv[1])]\n"
                               "open(sys.argv[2], 'w').write(repr(statistics.fmean(v)) + ' ' + "
                               "repr(statistics.stdev(v)))\n";
    if (!PythonRun({"-c", script, input.string(), output.string()})) return {};
    std::ifstream in(output);
    std::vector<double> reference(2);
    in >> reference[0] >> reference[1];
    return in ? reference : std::vector<double>{};
}

} // namespace qvtest
