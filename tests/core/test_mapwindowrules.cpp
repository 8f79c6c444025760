// The dump map window's rules without a window: where it opens beside the
// main window, and the places of a Find the user steps through.
#include "map/findsession.h"
#include "map/mapplacement.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

TEST(MapPlacement, BesideTheMainWindowWhereverFiveHundredPixelsAreFree)
{
    const QRect screen(0, 0, 1280, 1024);
    // A screen of 994 usable rows, so a map placed low must be moved up.
    const QRect panel(0, 0, 1280, 994); // a screen with a task bar at its foot
    // The rows below put an 8-pixel gap beside the main window. In the first row the main window
    // ends at x 500, so the map starts at 508.
    struct Row {
        const char *what;
        QRect area;
        std::optional<QRect> main;
        QSize wanted;
        QRect expected;
        bool beside = true;
        int leastWidth = 1;
    } rows[] = {
        {"whole map right of it", screen, QRect(0, 0, 500, 600), {760, 560}, {508, 0, 760, 560}},
        {"right side narrowed to its room", screen, QRect(0, 30, 569, 620), {760, 560}, {577, 30, 703, 560}},
        {"the window at x 520: the left side fits whole", screen, QRect(520, 10, 569, 620), {500, 560}, {12, 10, 500, 560}},
        {"the larger room, on the left, narrowed", screen, QRect(600, 10, 569, 620), {760, 560}, {0, 10, 592, 560}},
        {"exactly 500 free on the right", screen, QRect(0, 0, 772, 600), {760, 560}, {780, 0, 500, 560}},
        {"499 free either side: over it at the edge", screen, QRect(507, 0, 266, 600), {760, 560}, {520, 0, 760, 560}, false},
        {"a small map goes beside into less than 500", screen, QRect(0, 0, 900, 600), {300, 200}, {908, 0, 300, 200}},
        {"moved up from the screen's foot", panel, QRect(0, 700, 500, 200), {760, 560}, {508, 434, 760, 560}},
        {"larger than the screen: held to it", screen, QRect(0, 0, 100, 100), {2000, 2000}, {108, 0, 1172, 1024}},
        {"a map that cannot be narrowed to the room goes over it", screen, QRect(0, 0, 700, 600), {760, 560},
         {520, 0, 760, 560}, false, 600},
        {"no main window: top left", QRect(10, 20, 1270, 1004), std::nullopt, {760, 560}, {10, 20, 760, 560}, false},
    };
    // Each placement must lie within the area. With a main window present, it must overlap that
    // window exactly when the row says it is not beside it.
    for (const Row &r : rows) {
        const QRect placed = PlaceMap(r.area, r.main, r.wanted, r.leastWidth);
        EXPECT_EQ(placed, r.expected) << r.what;
        EXPECT_TRUE(r.area.contains(placed)) << r.what;
        if (r.main) {
            EXPECT_EQ(!placed.intersects(*r.main), r.beside) << r.what;
        }
    }
}

TEST(FindSession, StepsGoRoundTheFileFromWhereTheViewIs)
{
    // Three kept places, with 3 as the total count.
    FindSession s({0x10, 0x200, 0x3000}, 3);
    // Before any step there is no current place, and where() is empty.
    EXPECT_EQ(s.current(), std::nullopt);
    EXPECT_EQ(s.where(), QString());
    struct Step {
        int direction;
        std::int64_t current;
        std::int64_t place;
    } steps[] = {{1, 0, 0x10}, {1, 1, 0x200}, {1, 2, 0x3000}, {1, 0, 0x10}, {-1, 2, 0x3000}, {-1, 1, 0x200}};
    // Steps wrap both ways: forward from the last place returns to the first, and backward
    // continues from wherever the session is.
    for (const Step &step : steps) {
        s.step(step.direction);
        EXPECT_EQ(s.current(), step.current) << step.direction;
        EXPECT_EQ(s.currentPlace(), step.place);
    }
    // After the steps the current index is 1, shown counting from one as "2 of 3".
    EXPECT_EQ(s.where(), QStringLiteral("2 of 3"));

    // From none, backwards starts at the last place.
    FindSession back({5, 6}, 2);
    back.step(-1);
    EXPECT_EQ(back.currentPlace(), 6);

    // Where the view is: the first place at or after its first byte, the
    // first of all past the last.
    const std::pair<std::int64_t, std::int64_t> starts[] = {{0, 0}, {0x10, 0}, {0x11, 1}, {0x3000, 2}, {0x3001, 0}};
    for (const auto &[offset, current] : starts) {
        s.startAt(offset);
        EXPECT_EQ(s.current(), current) << offset;
    }
}

TEST(FindSession, SaysWhichAreMarkedWhenNotAllWereKeptAndNothingWhenNoneWasFound)
{
    // Only three places kept out of 1000 found. where() reports both numbers and says how many are
    // marked.
    FindSession many({1, 2, 3}, 1000);
    many.step(1);
    EXPECT_EQ(many.where(), QStringLiteral("1 of 1000 (the first 3 are marked)"));
    EXPECT_EQ(many.count(), 1000);

    // With no places, stepping and starting change nothing, and every query stays empty.
    FindSession none({}, 0);
    EXPECT_TRUE(none.empty());
    none.step(1);
    none.startAt(0);
    EXPECT_EQ(none.current(), std::nullopt);
    EXPECT_EQ(none.currentPlace(), std::nullopt);
    EXPECT_EQ(none.where(), QString());
}

} // namespace
