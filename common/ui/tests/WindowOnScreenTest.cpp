/*
 * Checks WindowOnScreen as plain geometry on rectangles, with two screens side by side and then
 * with none, so no application or real window is needed.
 */
#include <gtest/gtest.h>

#include "Ui/WindowOnScreen.h"

namespace {

using Orvik::Ui::WindowOnScreen;

TEST(WindowOnScreen, MovesAndShrinksIntoTheScreenItOverlapsMost)
{
    const QRect left(0, 0, 1280, 1024), right(1280, 0, 1920, 1080);
    struct Case {
        const char* what;
        QRect window, expected;
    };
    // "Mostly right" spans x 1100 to 1699: 180 pixels on the left screen, 420 on the right, so it
    // moves to 1280. "Mostly left" has 380 on the left and ends at 1280 - 600 = 680.
    const Case cases[] = {
        {"inside", {100, 100, 600, 400}, {100, 100, 600, 400}},
        {"inside the second", {1500, 100, 600, 400}, {1500, 100, 600, 400}},
        {"across both, mostly right", {1100, 100, 600, 400}, {1280, 100, 600, 400}},
        {"across both, mostly left", {900, 100, 600, 400}, {680, 100, 600, 400}},
        {"above", {100, -30, 600, 400}, {100, 0, 600, 400}},
        {"below the second", {1500, 900, 600, 400}, {1500, 680, 600, 400}},
        {"off both: onto the first", {5000, 5000, 600, 400}, {680, 624, 600, 400}},
        {"taller than the first", {10, 10, 600, 2000}, {10, 0, 600, 1024}},
        {"empty", {10, 10, 0, 0}, {10, 10, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowOnScreen(c.window, {left, right}), c.expected) << c.what;
    EXPECT_EQ(WindowOnScreen(QRect(-50, 5, 10, 10), {}), QRect(-50, 5, 10, 10)) << "no screen: as it is";
}

} // namespace
