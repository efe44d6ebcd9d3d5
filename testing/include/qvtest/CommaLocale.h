// Makes a decimal-comma locale the program's locale for one test, as many
// users have: the system's German locale where it is installed (it switches
// the C library too: atof, printf), else a facet for the C++ streams only.
#pragma once

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

namespace qvtest {

struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

class CommaLocaleScope {
public:
    CommaLocaleScope()
    {
        const char* c = std::setlocale(LC_ALL, nullptr);
        _cPrevious = c ? c : "C";
        std::locale comma;
        try {
            comma = std::locale("de_DE.UTF-8");
            system = true;
        } catch (const std::runtime_error&) {
            comma = std::locale(std::locale::classic(), new CommaPunct);
        }
        _previous = std::locale::global(comma);
        if (system) std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    ~CommaLocaleScope()
    {
        std::locale::global(_previous);
        std::setlocale(LC_ALL, _cPrevious.c_str());
    }
    CommaLocaleScope(const CommaLocaleScope&) = delete;
    CommaLocaleScope& operator=(const CommaLocaleScope&) = delete;

    /// The C library's locale switched too.
    bool system = false;

private:
    std::locale _previous;
    std::string _cPrevious;
};

} // namespace qvtest
