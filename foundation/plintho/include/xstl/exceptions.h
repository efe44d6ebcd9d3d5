// The error vocabulary shared by every library: the makers' exception types
// and the throw-unless helpers. A parameter check throws std::invalid_argument
// whose text names the parameter, never its value.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace xstl {

class uninitialized : public std::logic_error {
public:
    uninitialized() : std::logic_error("object must be initialized before use.") {}
};

class already_init : public std::logic_error {
public:
    already_init() : std::logic_error("object is already initialized.") {}
};

class acquire_error : public std::runtime_error {
public:
    explicit acquire_error(const std::string& text) : std::runtime_error(text) {}
};

class unavailable : public acquire_error {
public:
    explicit unavailable(const std::string& text) : acquire_error(text) {}
};

class timeout : public acquire_error {
public:
    explicit timeout(const std::string& text) : acquire_error(text) {}
};

class bad_object : public std::exception {
public:
    const char* what() const noexcept override { return "bad object."; }
};

class io_error : public std::runtime_error {
public:
    explicit io_error(const std::string& text) : std::runtime_error(text) {}
};

class bad_checksum : public io_error {
public:
    explicit bad_checksum(const std::string& text) : io_error(text) {}
};

/// A stored or negotiated version that the code does not understand.
template <class T>
class version_conflict : public std::runtime_error {
public:
    version_conflict(const std::string& text, T expected, T found)
        : std::runtime_error(text), _expected(expected), _found(found) {}
    T expected() const { return _expected; }
    T found() const { return _found; }

private:
    T _expected;
    T _found;
};

/// std::bad_cast with the text the monitoring program shows.
class bad_cast : public std::bad_cast {
public:
    const char* what() const noexcept override { return "bad cast"; }
};

// The exception is built by the caller before the test, whatever the outcome.
inline void ThrowInvalidArgumentUnless(bool condition, std::invalid_argument e)
{
    if (!condition) throw e;
}
inline void ThrowUnavailableUnless(bool condition, unavailable e)
{
    if (!condition) throw e;
}
inline void ThrowIoErrorUnless(bool condition, io_error e)
{
    if (!condition) throw e;
}
inline void ThrowBadChecksumUnless(bool condition, bad_checksum e)
{
    if (!condition) throw e;
}
inline void ThrowVersionConflictUnless(bool condition, version_conflict<float> e)
{
    if (!condition) throw e;
}
inline void ThrowBadCastUnless(bool condition)
{
    if (!condition) throw bad_cast();
}

} // namespace xstl
