// What a frame draws again: the places of the draws that came, went, changed or moved
// in the order, and nothing when nothing did. (That the pixels come out as a whole
// frame's is held over a replay of the whole game in repaint_replay_test.cpp.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/sdl/sdl_dirty_region.h"
#include "platform/engine/sdl/sdl_renderer.h"
#include "tests/helpers/frame_probe.h"
#include "tests/helpers/headless_scene.h"

namespace {

using engine::sdl::DrawnItem;
using engine::sdl::Repaint;

// The planner test hands lists of draws, before and after, straight to a RepaintPlanner and checks
// the parts it returns, without a renderer. The tests on the Repaints fixture send frames through
// the headless renderer instead, then read its last repaint, its count of draws and pixels from a
// saved picture. There a frame's result depends on the frame drawn before it, so the order of the
// frame calls is part of each test.
constexpr int kWidth = 200, kHeight = 100;

// The look's place and the bounds are the same rectangle here, so a case sets where a draw is and
// what it touches with one value.
DrawnItem item(std::uint64_t picture, SDL_Rect place, bool wholeOnly = false) {
    DrawnItem out;
    out.look.picture = picture;
    out.look.place = place;
    out.bounds = place;
    out.wholeOnly = wholeOnly;
    return out;
}

// SDL counts a rectangle's right and bottom edges as outside, so a part at x 10 and 20 wide holds
// x 10 to 29.
bool inside(const Repaint& repaint, int x, int y) {
    const SDL_Point point{x, y};
    for (const SDL_Rect& part : repaint.parts)
        if (SDL_PointInRect(&point, &part)) return true;
    return false;
}

/// True when every pixel of `rect` is in some part.
bool covers(const Repaint& repaint, const SDL_Rect& rect) {
    // Going pixel by pixel lets several parts cover the rectangle between them. An empty rectangle
    // counts as covered.
    for (int y = rect.y; y < rect.y + rect.h; ++y)
        for (int x = rect.x; x < rect.x + rect.w; ++x)
            if (!inside(repaint, x, y)) return false;
    return true;
}

struct PlanCase {
    const char* name;
    std::vector<DrawnItem> before, now;
    bool whole;
    SDL_Rect covered;    // drawn again
    SDL_Point untouched;  // not drawn again (x < 0: no such pixel)
};

// kA and kB share the square {20, 20, 10, 10}, the only place where swapping their order can show.
// kFar touches neither.
const SDL_Rect kBack{0, 0, kWidth, kHeight}, kA{10, 10, 20, 20}, kB{20, 20, 20, 20}, kFar{150, 60, 20, 20};

TEST(RepaintPlan, CoversWhatChangedAndSparesTheRest) {
    // A 40x40 draw at (190, 90) has only 10x10 pixels on the 200x100 output, so just those are
    // expected. Where the full-size draw is replaced, the plan must be whole and its parts must
    // still cover the output.
    const PlanCase cases[] = {
        {"the same draws", {item(1, kBack), item(2, kA)}, {item(1, kBack), item(2, kA)}, false, {}, {15, 15}},
        {"a draw moved", {item(1, kBack), item(2, kA)}, {item(1, kBack), item(2, kFar)}, false, {}, {100, 50}},
        {"a draw's picture changed", {item(1, kBack), item(2, kA)}, {item(1, kBack), item(3, kA)}, false, kA,
         {100, 50}},
        {"a draw came", {item(1, kBack)}, {item(1, kBack), item(2, kFar)}, false, kFar, {15, 15}},
        {"a draw went", {item(1, kBack), item(2, kA)}, {item(1, kBack)}, false, kA, {160, 70}},
        {"two overlapping draws changed places in the order",
         {item(1, kBack), item(2, kA), item(3, kB)},
         {item(1, kBack), item(3, kB), item(2, kA)},
         false,
         {20, 20, 10, 10},
         {160, 70}},
        {"a stretched draw that a change cuts through is drawn again whole",
         {item(1, kBack), item(2, {60, 10, 80, 40}, true), item(3, {60, 10, 8, 8})},
         {item(1, kBack), item(2, {60, 10, 80, 40}, true), item(4, {60, 10, 8, 8})},
         false,
         {60, 10, 80, 40},
         {15, 80}},
        {"changes over most of the output", {item(1, kBack)}, {item(2, {0, 0, 150, 80})}, true, kBack, {-1, -1}},
        {"a draw beyond the output's edge", {item(1, kBack)}, {item(1, kBack), item(2, {190, 90, 40, 40})}, false,
         {190, 90, 10, 10}, {15, 15}},
    };
    // One planner serves all the cases, so anything left over from an earlier plan would show up
    // in a later one.
    engine::sdl::RepaintPlanner planner;
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Repaint& repaint = planner.plan(c.before, c.now, kWidth, kHeight);
        EXPECT_EQ(repaint.whole, c.whole);
        // A zero width skips this check: "a draw moved" has two places to cover, and they are
        // checked after the table.
        EXPECT_TRUE(c.covered.w == 0 || covers(repaint, c.covered));
        EXPECT_FALSE(c.untouched.x >= 0 && inside(repaint, c.untouched.x, c.untouched.y));
        for (const SDL_Rect& part : repaint.parts) {
            SDL_Rect onScreen;
            // The intersection fails for an empty part and comes out smaller for one that sticks
            // out, so both are caught.
            EXPECT_TRUE(SDL_IntersectRect(&part, &kBack, &onScreen) && SDL_RectEquals(&part, &onScreen))
                << "parts stay on the output";
        }
    }
    // A moved draw is drawn again where it was and where it is.
    const Repaint& moved = planner.plan(std::vector{item(1, kBack), item(2, kA)},
                                        std::vector{item(1, kBack), item(2, kFar)}, kWidth, kHeight);
    EXPECT_TRUE(covers(moved, kA) && covers(moved, kFar));
    // Stricter than the table's first case, which looks at one pixel only: here there must be no
    // parts at all.
    EXPECT_TRUE(planner.plan(std::vector{item(1, kBack)}, std::vector{item(1, kBack)}, kWidth, kHeight).parts.empty());
}

class Repaints : public sdl_test::HeadlessScene {
protected:
    engine::sdl::SdlRenderer& sdl() { return dynamic_cast<engine::sdl::SdlRenderer&>(renderer()); }
    // Saves over the same file at each call, so it shows the frame drawn last.
    sdl_test::Rgb pixelAt(int x, int y) {
        EXPECT_TRUE(renderer().saveFrame(folder / "frame.png"));
        return sdl_test::SavedFrame(folder / "frame.png").at(x, y);
    }
};

TEST_F(Repaints, AFrameThatChangedNothingDrawsNothingAndAMoveDrawsOnlyAroundIt) {
    engine::Renderer& r = renderer();
    const engine::Texture background = r.loadImage("background.png"), sprite = r.loadImage("quarters.png");
    // Quads count y from the bottom and pixels from the top: on a 48 high screen, y 30 and height
    // 4 give a top row of 48 - 30 - 4 = 14.
    auto frame = [&](float x) {
        r.beginFrame();
        r.draw(background, sdl_test::quad(0, 0, 64, 48));
        r.draw(sprite, sdl_test::quad(x, 30, 8, 4));
        r.draw(sprite, sdl_test::quad(40, 5, 8, 4));
        r.endFrame();
    };
    frame(10);
    EXPECT_TRUE(sdl().lastRepaint().whole) << "the first frame is drawn whole";
    frame(10);
    EXPECT_FALSE(sdl().lastRepaint().whole);
    EXPECT_TRUE(sdl().lastRepaint().parts.empty());
    EXPECT_EQ(sdl().lastFrameDraws(), 0);

    frame(14);
    ASSERT_EQ(sdl().lastRepaint().parts.size(), 1u);
    // The sprite covered x 10 to 17 and now covers 14 to 21, so one part from 10, 12 wide, holds
    // both places.
    const SDL_Rect part = sdl().lastRepaint().parts[0], oldAndNew{10, 14, 12, 4};
    EXPECT_TRUE(SDL_RectEquals(&part, &oldAndNew))
        << part.x << ", " << part.y << " " << part.w << "x" << part.h << ": where it was and where it is";
    EXPECT_EQ(sdl().lastFrameDraws(), 2) << "the background and the moved sprite, not the other one";
    EXPECT_EQ(pixelAt(10, 14), (sdl_test::Rgb{0, 0, 200})) << "the sprite's old place shows the background again";
    EXPECT_EQ(pixelAt(14, 14), (sdl_test::Rgb{255, 0, 0}));

    // The next frame repeats the same draws, which would otherwise draw nothing.
    sdl().redrawWhole();
    frame(14);
    EXPECT_TRUE(sdl().lastRepaint().whole) << "an uncovered window is drawn whole";
}

TEST_F(Repaints, APictureMadeUnderAnIdGivenBackIsDrawnAgain) {
    engine::Renderer& r = renderer();
    const engine::Texture background = r.loadImage("background.png");
    auto frame = [&](const engine::Texture& label) {
        r.beginFrame();
        r.draw(background, sdl_test::quad(0, 0, 64, 48));
        r.draw(label, sdl_test::quad(10, 30, 4, 4));
        r.endFrame();
    };
    const std::vector<std::uint32_t> red(16, 0xff0000ff), green(16, 0x00ff00ff);
    const engine::Texture first = r.makeImage(4, 4, red);
    frame(first);
    r.releaseTexture(first);
    const engine::Texture second = r.makeImage(4, 4, green);
    // With a different id the change would be plain to see and the test would prove nothing. With
    // the same id, place and size, comparing ids alone would leave the red picture on the screen.
    ASSERT_EQ(second.id, first.id) << "the freed id is given out again";
    frame(second);
    EXPECT_EQ(pixelAt(11, 15), (sdl_test::Rgb{0, 255, 0}));
}

}  // namespace
