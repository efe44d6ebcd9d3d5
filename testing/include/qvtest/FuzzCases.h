// The stored cases of the document fuzz targets (fuzz/corpus and
// fuzz/regressions), for the tests that replay them in every build.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace qvtest {

/// Every case file with its bytes; empty when the folders are missing.
inline std::vector<std::pair<std::filesystem::path, std::vector<std::uint8_t>>> FuzzCases()
{
    namespace fs = std::filesystem;
    std::vector<std::pair<fs::path, std::vector<std::uint8_t>>> cases;
    for (const char* folder : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(QV_SOURCE_DIR) / "fuzz" / folder;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir, error)) {
            if (!entry.is_regular_file() || entry.path().filename().string().starts_with("README")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            cases.emplace_back(entry.path(), std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                                                       std::istreambuf_iterator<char>()));
        }
    }
    return cases;
}

} // namespace qvtest
