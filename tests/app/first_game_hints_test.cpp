// The first game's teacher on a whole game: which line shows when, in whose words.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/first_game_hints.h"
#include "app/key_mapper.h"
#include "app/screen.h"
#include "scenes/main_menu/main_screen.h"
#include "scenes/play_area/play_area.h"
#include "tests/helpers/game_fixture.h"

namespace {

using app::FirstGameHints;
using app::Hint;
using app::InputKind;
using engine::Key;

// Plays whole games with the hints overlay set on the engine and checks which hint, wording and
// ring it gives as the frames go by. The engine owns the overlay while the fixture keeps a raw
// pointer to it, so each new launch needs a new overlay and a new pointer before the next read.
// Taps carry a chosen touch id as well as a position: the position decides what is touched, the id
// which device the hints speak of. The closing test checks that mapping from id to device without
// a game.
class FirstGameHintsTest : public testing_support::GameFixture {
protected:
    FirstGameHints* hints = nullptr;

    void launchWithHints() {
        launch();
        auto owned = std::make_unique<FirstGameHints>();
        // Taken before the move, since owned is null once the overlay has gone to the engine.
        hints = owned.get();
        eng->setOverlay(std::move(owned));
        frames(60);
    }
    // Only for use while a play area is up: the pointer behind it can be null, which is why the
    // frame loop of the good-hit test checks it first.
    const Play_Area& game() const { return *app::screenUp(*eng).game; }
};

TEST_F(FirstGameHintsTest, EachLineComesInItsTurnInThePlayersOwnWords) {
    launchWithHints();
    EXPECT_EQ(hints->hint(), Hint::None) << "the menu teaches nothing";
    tap(489, 210, app::KeyMapper::touchId(Key::Enter));  // Play, as the Enter key touches it
    frames(60);
    EXPECT_EQ(hints->input(), InputKind::Keys);
    EXPECT_EQ(hints->hint(), Hint::Pause);
    EXPECT_STREQ(app::hintText(hints->hint(), hints->input()), "Escape or P pauses");

    // The first robber comes about 2.4 s in: ringed where he stands, with the line to shoot him.
    int frame = 0;
    while (hints->rings().empty() && ++frame < 300) frames();
    // The wait also ends after 299 frames, about five seconds, so this tells a robber's arrival
    // from a timeout and guards the read of rings()[0] below.
    ASSERT_EQ(hints->rings().size(), 1u) << "no robber was ringed";
    EXPECT_EQ(hints->hint(), Hint::Shoot);
    EXPECT_STREQ(app::hintText(Hint::Shoot, hints->input()), "Press the key of his direction");
    // -1 stands for no robber found; the assertion after the loop keeps it from being used as an
    // index into Killer_4.
    int standing = -1;
    for (int d = 0; d < Play_Area::kDirections; ++d)
        if (game().Robber_Stands(Play_Area::Direction(d))) standing = d;
    ASSERT_GE(standing, 0);
    EXPECT_TRUE(hints->rings()[0].around.containsPoint(game().Killer_4[standing]->worldPosition()))
        << "the ring is not over his zone";
    // Seconds become frames at 60 a second, and the one extra frame steps past the boundary
    // itself.
    frames(int(FirstGameHints::kRingSeconds * 60) + 1);
    EXPECT_TRUE(hints->rings().empty()) << "the ring stays past its first seconds";

    // A gamepad's shot at empty cover: the three-misses line, and the pad's own words from now on.
    const int empty = standing == Play_Area::Top ? Play_Area::Down : Play_Area::Top;
    const engine::Vec2 zone = game().Killer_4[empty]->worldPosition();
    // The position picks the direction and the id only names the device: with the robber at Top
    // this taps the Down zone, though the id is AimN's.
    tap(zone.x, zone.y, app::KeyMapper::touchId(Key::AimN));
    frames();
    ASSERT_EQ(game().Negative_Count, 1);
    EXPECT_EQ(hints->hint(), Hint::WrongShot);
    EXPECT_EQ(hints->input(), InputKind::Gamepad);
    EXPECT_STREQ(app::hintText(Hint::Pause, hints->input()), "Start pauses");

    // Left alone, the robber strikes: the board says why.
    frames(600);
    ASSERT_EQ(app::screenUp(*eng).kind, app::Screen::Kind::Board);
    EXPECT_EQ(hints->hint(), Hint::Strike);
}

TEST_F(FirstGameHintsTest, APlayerWithAGoodHitIsTaughtNothing) {
    launchWithHints();
    // Saved before the tap on Play, so the score is already there when the game begins.
    eng->settings().setInt(saved_key::kHighScore, 5);
    tap(489, 210, 1);
    bool robberCame = false;
    // Looks after every single frame, because a hint that flashed up briefly would be missed by
    // one check at the end.
    for (int i = 0; i < 400; ++i) {
        frames();
        ASSERT_EQ(hints->hint(), Hint::None) << "frame " << eng->frameNumber();
        ASSERT_TRUE(hints->rings().empty()) << "frame " << eng->frameNumber();
        if (const Play_Area* area = app::screenUp(*eng).game)
            for (int d = 0; d < Play_Area::kDirections; ++d) robberCame |= area->Robber_Stands(Play_Area::Direction(d));
    }
    // Without this the test would also pass on a game in which there was nothing to teach.
    EXPECT_TRUE(robberCame) << "the game never brought a robber in";
}

TEST_F(FirstGameHintsTest, TheRingSitsOnTheRobbersZoneOnEveryShape) {
    // The views of 1024x768, 1365x768 and a phone's 915x412, kept and stretched, and an upright screen.
    for (const engine::Size view : {engine::Size{1024, 768}, engine::Size{1365, 768}, engine::Size{549, 412},
                                    engine::Size{1705, 768}, engine::Size{1024, 1280}}) {
        SCOPED_TRACE(std::to_string(int(view.width)) + "x" + std::to_string(int(view.height)));
        launch(view);
        auto owned = std::make_unique<FirstGameHints>();
        hints = owned.get();
        eng->setOverlay(std::move(owned));
        frames(60);
        // Read from the menu itself, since the button's place depends on the view; the fixed 489,
        // 210 of the other tests belongs to the default one.
        const engine::Vec2 play = app::screenUp(*eng).menu->Play_Btn->worldPosition();
        tap(play.x, play.y, 1);
        int frame = 0;
        while (hints->rings().empty() && ++frame < 400) frames();
        ASSERT_EQ(hints->rings().size(), 1u) << "no robber was ringed";
        for (int d = 0; d < Play_Area::kDirections; ++d) {
            if (!game().Robber_Stands(Play_Area::Direction(d))) continue;
            const engine::Rect& ring = hints->rings()[0].around;
            EXPECT_TRUE(ring.containsPoint(game().Killer_4[d]->worldPosition())) << "not over his zone";
            // Around the robber who stands there, not more: which one comes first is the game seed's draw.
            float robberHeight = 0;
            // The three sprites are the robbers that can stand in this direction; hidden ones are
            // skipped, so the height left is that of the one on show.
            for (const engine::Sprite* robber : {game().Killer_1[d], game().Killer_2[d], game().Killer_3[d]})
                if (robber->isVisible()) robberHeight = std::max(robberHeight, robber->worldBoundingBox().size.height);
            // A height of 0 would mean that no sprite was visible, and the size limit below would
            // then be measured against nothing.
            EXPECT_GT(robberHeight, 0.0f);
            EXPECT_LE(ring.size.height, robberHeight + 0.5f) << "larger than the robber of " << d;
        }
    }
}

TEST(InputKinds, EachTouchIdTellsItsDevice) {
    EXPECT_EQ(app::inputKindOf(0), InputKind::Mouse);
    EXPECT_EQ(app::inputKindOf(1), InputKind::Finger);
    for (Key key : {Key::A, Key::Keypad7, Key::Escape, Key::Right})
        EXPECT_EQ(app::inputKindOf(app::KeyMapper::touchId(key)), InputKind::Keys) << int(key);
    for (Key key : {Key::PadA, Key::PadStart, Key::AimN, Key::AimNW})
        EXPECT_EQ(app::inputKindOf(app::KeyMapper::touchId(key)), InputKind::Gamepad) << int(key);
}

}  // namespace
