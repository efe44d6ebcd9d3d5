// Test support: an environment variable set for the life of a test (or
// unset, for an empty value) and given back as it was, so that what one test
// sets does not lead the next one of the same process astray.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace qvtest {

class CEnvironmentSet {
public:
    CEnvironmentSet(std::string name, const std::string& value) : _name(std::move(name))
    {
        if (const char* before = std::getenv(_name.c_str())) _before = before;
        if (value.empty())
            ::unsetenv(_name.c_str());
        else
            ::setenv(_name.c_str(), value.c_str(), 1);
    }
    ~CEnvironmentSet()
    {
        if (_before)
            ::setenv(_name.c_str(), _before->c_str(), 1);
        else
            ::unsetenv(_name.c_str());
    }
    CEnvironmentSet(const CEnvironmentSet&) = delete;
    CEnvironmentSet& operator=(const CEnvironmentSet&) = delete;

private:
    std::string _name;
    std::optional<std::string> _before;
};

} // namespace qvtest
