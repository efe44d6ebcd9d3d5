// The printed points of a NIST ITS-90 thermocouple table (NIST SRD 60, the
// project's copy in testing/data/its90): emf by whole degree Celsius, and the
// table read backwards by linear interpolation between neighbouring points.
#pragma once

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace qvtest {

class CNistTable {
public:
    /// `path` names one table file, such as ".../its90/type_k.tab".
    explicit CNistTable(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file) throw std::runtime_error("no table at " + path);
        int sign = 1;
        for (std::string line; std::getline(file, line);) {
            if (line.rfind('*', 0) == 0) break; // the coefficient sections
            if (line.find("ITS-90 Table") != std::string::npos) {
                std::string header;
                std::getline(file, header);
                sign = header.find(" -1 ") != std::string::npos ? -1 : 1;
                continue;
            }
            std::istringstream in(line);
            std::string first;
            if (!(in >> first) || first.find_first_not_of("-0123456789") != std::string::npos) continue;
            const int base = Number<int>(first);
            int step = 0;
            for (std::string value; in >> value; ++step)
                _millivolts[base + sign * step] = Number<double>(value);
        }
        if (_millivolts.empty()) throw std::runtime_error("no points in " + path);
    }

    /// The emf in millivolts at a temperature between two printed points.
    double Millivolts(double celsius) const
    {
        auto above = _millivolts.upper_bound(static_cast<int>(std::floor(celsius)));
        if (above == _millivolts.begin()) ++above;
        if (above == _millivolts.end()) --above;
        const auto below = std::prev(above);
        const double fraction = (celsius - below->first) / (above->first - below->first);
        return below->second + fraction * (above->second - below->second);
    }

    /// The temperature at an emf, between the printed points that bracket it.
    double Celsius(double millivolts) const
    {
        auto below = _millivolts.begin();
        for (auto next = std::next(below); next != _millivolts.end() && next->second <= millivolts; ++next)
            below = next;
        const auto above = std::next(below) == _millivolts.end() ? below : std::next(below);
        if (above == below) return below->first;
        const double fraction = (millivolts - below->second) / (above->second - below->second);
        return below->first + fraction * (above->first - below->first);
    }

private:
    template <class T> static T Number(const std::string& text)
    {
        T value{};
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }

    std::map<int, double> _millivolts; // °C -> mV, as printed
};

} // namespace qvtest
