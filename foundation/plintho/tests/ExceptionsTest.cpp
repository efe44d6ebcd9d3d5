/*
 * Pins what callers can rely on in the exception types: the exact text of what(), the base classes
 * they can be caught by, and the values a version conflict carries. It also checks that the throw
 * helpers raise the exception they are given when the condition is false.
 */
#include "Plintho/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Each case builds its exception inside a callable, so construction and what() run when the case
// is checked, not when the table is filled.
struct TextCase {
    const char* name;
    std::function<std::string()> what;
    std::string expected;
};

// Returns a copy, because the exceptions passed in are temporaries and the pointer from what() may
// not outlive them.
std::string WhatOf(const std::exception& e) { return e.what(); }

// The comparison is exact, so a change of wording, spelling or full stop in a message fails here.
TEST(Exceptions, TextsAsSpelt)
{
    const std::vector<TextCase> cases = {
        {"uninitialized", [] { return WhatOf(xstl::uninitialized()); }, "object must be initialized before use."},
        {"already_init", [] { return WhatOf(xstl::already_init()); }, "object is already initialized."},
        {"acquire_error", [] { return WhatOf(xstl::acquire_error("x")); }, "x"},
        {"unavailable", [] { return WhatOf(xstl::unavailable("Event")); }, "Event"},
        {"timeout", [] { return WhatOf(xstl::timeout("connection poll")); }, "connection poll"},
        {"bad_object", [] { return WhatOf(xstl::bad_object()); }, "bad object."},
        {"io_error", [] { return WhatOf(xstl::io_error("Stream")); }, "Stream"},
        {"bad_checksum", [] { return WhatOf(xstl::bad_checksum("memento")); }, "memento"},
        {"version_conflict", [] { return WhatOf(xstl::version_conflict<float>("File version", 20.0f, 19.0f)); },
         "File version"},
        {"bad_cast", [] { return WhatOf(xstl::bad_cast()); }, "bad cast"},
        {"sync_error", [] { return WhatOf(Plintho::sync_error()); }, "Syncronization error."},
        {"thread_error", [] { return WhatOf(Plintho::thread_error()); }, "Thread error."},
        {"network_error", [] { return WhatOf(Plintho::network_error()); }, "Network error."},
        {"win32 network_error", [] { return WhatOf(Plintho::Network::Win32::network_error(ECONNREFUSED)); },
         "Network error: " + std::string(std::strerror(ECONNREFUSED))},
    };
    // EXPECT_EQ goes on after a mismatch, and the name tells which case it was.
    for (const auto& c : cases) EXPECT_EQ(c.what(), c.expected) << c.name;
}

// EXPECT_THROW also accepts a type derived from the one named, so each line proves that a handler
// for the base catches the derived exception.
TEST(Exceptions, HierarchyLetsCallersCatchByBase)
{
    EXPECT_THROW(throw xstl::unavailable("u"), xstl::acquire_error);
    EXPECT_THROW(throw xstl::timeout("t"), xstl::acquire_error);
    EXPECT_THROW(throw xstl::bad_checksum("b"), xstl::io_error);
    EXPECT_THROW(throw Plintho::network_error(), xstl::io_error);
    EXPECT_THROW(throw Plintho::Network::Win32::network_error(EPIPE), Plintho::network_error);
    EXPECT_THROW(throw xstl::uninitialized(), std::logic_error);
    EXPECT_THROW(throw xstl::bad_cast(), std::bad_cast);
}

TEST(Exceptions, VersionConflictCarriesBothValues)
{
    try {
        xstl::ThrowVersionConflictUnless(false, xstl::version_conflict<float>("File version", 20.0f, 19.0f));
        // Reached only if the helper returned instead of throwing.
        FAIL();
    } catch (const xstl::version_conflict<float>& e) {
        // Whole numbers this small are exact in a float, so plain equality is enough. The two
        // values differ, so swapped accessors would show.
        EXPECT_EQ(e.expected(), 20.0f);
        EXPECT_EQ(e.found(), 19.0f);
    }
}

TEST(Exceptions, ThrowHelpersThrowOnlyOnFalse)
{
    EXPECT_NO_THROW(xstl::ThrowInvalidArgumentUnless(true, std::invalid_argument("ID")));
    // The exception is caught by hand because EXPECT_THROW checks the type but not the text.
    try {
        xstl::ThrowInvalidArgumentUnless(false, std::invalid_argument("ID"));
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "ID");
    }
    EXPECT_THROW(xstl::ThrowUnavailableUnless(false, xstl::unavailable("Event")), xstl::unavailable);
    EXPECT_THROW(xstl::ThrowIoErrorUnless(false, xstl::io_error("x")), xstl::io_error);
    EXPECT_THROW(xstl::ThrowBadChecksumUnless(false, xstl::bad_checksum("x")), xstl::bad_checksum);
    EXPECT_THROW(xstl::ThrowBadCastUnless(false), xstl::bad_cast);
    EXPECT_NO_THROW(xstl::ThrowBadCastUnless(true));
}

} // namespace
