#include "Shell/WindowArrange.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Orvik::Quorvane;

std::string Text(const QRect& rect)
{
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + std::to_string(rect.width()) + "x" +
           std::to_string(rect.height());
}

// Every window lies inside the area and keeps its content where the area
// holds it; the cascade leaves each title bar in sight under the next.
TEST(WindowArrange, CascadeKeepsEachWindowsContentInsideTheArea)
{
    const QRect area(0, 0, 1000, 600);
    struct Case {
        const char* what;
        std::vector<QSize> contents;
        std::vector<QRect> places; // empty: only the rules below
    };
    const Case cases[] = {
        {"small contents: the area less the cascade",
         {{250, 190}, {700, 400}, {300, 100}},
         {{0, 0, 940, 540}, {30, 30, 940, 540}, {60, 60, 940, 540}}},
        {"a content wider than that, moved back inside",
         {{250, 190}, {990, 300}},
         {{0, 0, 970, 570}, {10, 30, 990, 570}}},
        {"a content larger than the area", {{1400, 900}}, {{0, 0, 1000, 600}}},
        {"more windows than the area has room to offset", std::vector<QSize>(30, QSize(400, 300)), {}},
        {"none", {}, {}},
    };
    // A least larger than the area: the window keeps it, at the area's
    // corner, and the area scrolls to the rest.
    EXPECT_EQ(CascadePlaces(area, {{400, 300}, {400, 300}}, {{0, 0}, {1200, 700}}, 30),
              (std::vector<QRect>{{0, 0, 970, 570}, {0, 0, 1200, 700}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<QRect> places = CascadePlaces(area, c.contents, {}, 30);
        ASSERT_EQ(places.size(), c.contents.size());
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_TRUE(area.contains(places[i])) << i << ": " << Text(places[i]);
            EXPECT_GE(places[i].width(), std::min(c.contents[i].width(), area.width())) << i;
            EXPECT_GE(places[i].height(), std::min(c.contents[i].height(), area.height())) << i;
            if (i > 0) {
                EXPECT_GE(places[i].top(), places[i - 1].top()) << i;
            }
            if (i < c.places.size()) {
                EXPECT_EQ(places[i], c.places[i]) << i << ": " << Text(places[i]);
            }
        }
    }
}

// Rows the area's width, one under the other, their heights in proportion to
// what their contents ask for, filling the area to its last pixel.
TEST(WindowArrange, TileSharesTheHeightByContent)
{
    const QRect area(5, 10, 1000, 600);
    EXPECT_EQ(TilePlaces(area, {{1040, 100}, {750, 500}}, {}),
              (std::vector<QRect>{{5, 10, 1000, 100}, {5, 110, 1000, 500}}));
    EXPECT_EQ(TilePlaces(area, {{100, 100}, {100, 200}}, {}),
              (std::vector<QRect>{{5, 10, 1000, 200}, {5, 210, 1000, 400}}));
    EXPECT_EQ(TilePlaces(area, {{100, 0}, {100, 0}, {100, 0}}, {}),
              (std::vector<QRect>{{5, 10, 1000, 200}, {5, 210, 1000, 200}, {5, 410, 1000, 200}}))
        << "no height asked: equal rows";
    EXPECT_TRUE(TilePlaces(area, {}, {}).empty());
}

// No row is lower than its least: a row whose share falls short keeps its
// least and the others share the rest; where the leasts take more than the
// area, the rows are their leasts and reach below it (the area scrolls).
TEST(WindowArrange, TileKeepsEachRowsLeast)
{
    const QRect area(0, 0, 800, 500);
    EXPECT_EQ(TilePlaces(area, {{800, 100}, {800, 900}}, {{400, 150}, {600, 300}}),
              (std::vector<QRect>{{0, 0, 800, 150}, {0, 150, 800, 350}}))
        << "the first row's share (50) below its least";
    EXPECT_EQ(TilePlaces(area, {{800, 100}, {800, 100}, {800, 300}}, {{0, 50}, {0, 50}, {0, 100}}),
              (std::vector<QRect>{{0, 0, 800, 100}, {0, 100, 800, 100}, {0, 200, 800, 300}}))
        << "every share holds its least: as without one";
    EXPECT_EQ(TilePlaces(area, {{800, 100}, {800, 400}}, {{900, 200}, {800, 400}}),
              (std::vector<QRect>{{0, 0, 900, 200}, {0, 200, 800, 400}}))
        << "leasts beyond the area, a least beyond its width";
}

} // namespace
