#pragma once

#include <stdexcept>
#include <string>

namespace Orvik::Quorvane::Database {

/// A failure of the database engine or of a log database's content; the text
/// is the engine's own description or says what is wrong with the file.
class logdb_error : public std::runtime_error {
public:
    explicit logdb_error(const std::string& text) : std::runtime_error(text) {}
};

} // namespace Orvik::Quorvane::Database
