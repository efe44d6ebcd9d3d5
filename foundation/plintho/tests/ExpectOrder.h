// All six comparison operators checked against one expected order, for value
// types that compare by a total and print themselves with str().
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace TestSupport {

enum Order { Less, Equal, Greater };

template <class T> void ExpectOrder(const T& a, const T& b, Order order)
{
    const std::string what = a.str() + " vs " + b.str();
    EXPECT_EQ(a == b, order == Equal) << what;
    EXPECT_EQ(a != b, order != Equal) << what;
    EXPECT_EQ(a < b, order == Less) << what;
    EXPECT_EQ(a > b, order == Greater) << what;
    EXPECT_EQ(a <= b, order != Greater) << what;
    EXPECT_EQ(a >= b, order != Less) << what;
}

} // namespace TestSupport
