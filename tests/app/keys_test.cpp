// The keyboard as a finger: direction keys shoot, Escape and P pause and resume,
// Enter and Space play and try again. Raw key events go through the key mapper
// into the same dispatch as touches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/key_mapper.h"
#include "scenes/main_menu/main_screen.h"
#include "tests/helpers/shooting_fixture.h"

namespace {

using namespace shooting_test;
using engine::Key;

// Turns raw key events into touches with a KeyMapper and plays them through real games, menus and
// score boards. Each press or release is mapped at once against the engine's current screen and
// lands in queued; the next frames call hands it to the game. The mapper remembers which keys are
// down, so it has to be replaced together with the engine, or a key left pressed in one round
// would count as held in the next.
class KeysTest : public ShootingFixture {
protected:
    void keyDown(Key key) { hand(key, true); }
    void keyUp(Key key) { hand(key, false); }
    /// Pressed in one frame, released in the next.
    void keyTap(Key key) {
        keyDown(key);
        // A frame between press and release keeps the touch's beginning and end apart, so steps
        // that wait for the end, such as pausing, can be seen on their own.
        frames(1);
        keyUp(key);
        frames(1);
    }
    /// A new game with no waves and a fresh keyboard.
    Play_Area& quietGameWithKeys(engine::Size visible = {1024, 768}) {
        // The old engine, its trace records and the held keys all go before the new game starts;
        // records left behind would mix with those of the next round.
        eng.reset();
        trace.clear();
        mapper = app::KeyMapper();
        return quietGame(visible);
    }
    std::vector<std::string> touchRecords() const { return records("touch"); }

    app::KeyMapper mapper;

private:
    void hand(Key key, bool pressed) {
        const engine::KeyEvent event{key, pressed};
        // The mapper gets a view of one local event that is gone after this call, and the engine
        // as it stands now, so the screen at the moment of the key decides its meaning.
        mapper.map({&event, 1}, *eng, queued);
    }
};

TEST_F(KeysTest, EachShootingKeyShootsTheRobberOfItsDirectionOnAnyScreenShape) {
    // Several keys may shoot the same direction, so each binding is tried in a game of its own and
    // this notes the directions reached; the last loop then finds one that has no key.
    bool directionShot[Play_Area::kDirections] = {};
    for (const engine::Size visible : {engine::Size{1024, 768}, engine::Size{1365, 768}, engine::Size{2048, 1536}}) {
        for (const app::KeyBinding& binding : app::keyBindings()) {
            if (binding.action != app::KeyAction::Shoot) continue;
            SCOPED_TRACE(std::string(play_area_test::kDirectionNames[binding.direction]) + " by key " +
                         std::to_string(int(binding.key)) + " at " + std::to_string(int(visible.width)) + "x" +
                         std::to_string(int(visible.height)));
            Play_Area& a = quietGameWithKeys(visible);
            sendRobber(a, binding.direction);
            keyTap(binding.key);
            EXPECT_EQ(a.Positive_Count, 1);
            EXPECT_EQ(a.Negative_Count, 0);
            EXPECT_TRUE(a.Cop_Pose[binding.direction]->isVisible());
            EXPECT_FALSE(a.Killer_1[binding.direction]->isVisible()) << "the robber fell";
            directionShot[binding.direction] = true;
        }
    }
    for (int d = 0; d < Play_Area::kDirections; ++d)
        EXPECT_TRUE(directionShot[d]) << "no key shoots " << play_area_test::kDirectionNames[d];
}

TEST_F(KeysTest, AKeyIsATouchOfItsOwnFromPressToReleaseInTheTrace) {
    Play_Area& a = quietGameWithKeys();
    sendRobber(a, Play_Area::Left);
    // The two ids tell the overlapping touches apart in the trace: W is still down when Keypad6
    // begins.
    const std::string w = std::to_string(app::KeyMapper::touchId(Key::W));
    const std::string d = std::to_string(app::KeyMapper::touchId(Key::Keypad6));
    keyDown(Key::W);
    frames(1);
    keyDown(Key::W);  // auto-repeat, or a second press without a release: no second shot
    keyDown(Key::Keypad6);
    frames(1);
    keyUp(Key::W);
    keyUp(Key::A);  // never pressed: nothing to end
    frames(1);
    keyUp(Key::Keypad6);
    frames(1);

    // Seven key events leave four records: the second W press and the release of A add none, and W
    // ends first because it is let go first.
    EXPECT_EQ(touchRecords(), (std::vector<std::string>{"began\t" + w + "\t545\t650", "began\t" + d + "\t900\t425",
                                                       "ended\t" + w + "\t545\t650", "ended\t" + d + "\t900\t425"}));
    // The robber stands at Left, so the shots of W and Keypad6 both miss; a repeat counted as a
    // shot would make this 3.
    EXPECT_EQ(a.Negative_Count, 2) << "two empty directions, one shot each";
    EXPECT_GT(app::KeyMapper::touchId(Key::Unknown), 100) << "key touches must not share ids with fingers";
}

TEST_F(KeysTest, EscapeOrPPausesAGameInPlayAndResumesIt) {
    for (Key key : {Key::Escape, Key::P}) {
        Play_Area& a = quietGameWithKeys({1365, 768});
        keyDown(key);
        frames(1);
        EXPECT_FALSE(eng->isPaused()) << "the pause step runs when the touch ends";
        keyUp(key);
        frames(1);
        ASSERT_TRUE(eng->isPaused());
        ASSERT_NE(a.Pause_Menu, nullptr);
        EXPECT_EQ(a.Negative_Count, 0) << "the pause area is no touch zone";

        // The same key now resumes, because its meaning follows the screen: pause in play, resume
        // on the pause menu.
        keyTap(key);
        EXPECT_FALSE(eng->isPaused());
        EXPECT_GE(frameOf("log", "Resume_game"), 0);
        EXPECT_TRUE(a.Is_In_Play());
        keyTap(key);
        EXPECT_TRUE(eng->isPaused()) << "and pauses again";
    }
}

TEST_F(KeysTest, KeysThatMeanNothingOnAScreenMakeNoTouch) {
    Play_Area& a = quietGameWithKeys();
    keyDown(Key::Enter);
    keyDown(Key::Tab);
    // Checked before any frame runs, since a frame would empty the queue and hide a touch made by
    // mistake.
    EXPECT_TRUE(queued.empty()) << "Enter means nothing in play";
    endWithWrongShots(a);
    ASSERT_NE(a.Score_Menu, nullptr);
    for (Key key : {Key::Escape, Key::P, Key::W, Key::Keypad2}) keyDown(key);
    EXPECT_TRUE(queued.empty()) << "on the board only Enter and Space do something";

    eng.reset();
    launch();
    // Escape and W are still held from the board above; with the old mapper they would be passed
    // over as repeats, and the empty queue would prove nothing about the menu.
    mapper = app::KeyMapper();
    for (Key key : {Key::Escape, Key::W, Key::Keypad5}) keyDown(key);
    EXPECT_TRUE(queued.empty()) << "in the main menu only Enter and Space do something";
}

TEST_F(KeysTest, EnterOrSpacePlaysFromTheMenuAndTriesAgainFromTheBoard) {
    for (Key key : {Key::Enter, Key::Space}) {
        eng.reset();
        trace.clear();
        mapper = app::KeyMapper();
        launch();
        frames(30);
        keyTap(key);
        frames(1);
        ASSERT_TRUE(eng->inTransition()) << "play fades into the game";
        keyDown(key);
        EXPECT_TRUE(queued.empty()) << "no touch during the fade";
        // Lets go of the key although its press made no touch; otherwise the tap on the score
        // board below would be taken for a repeat and do nothing.
        keyUp(key);
        // A second of frames carries the fade to its end, so that the game's layer is the running
        // one when it is looked up.
        frames(60);
        Play_Area* game = layer<Play_Area>();
        ASSERT_NE(game, nullptr);
        // This game was started from the menu and not by quietGame, so its scheduled call is
        // stopped here, leaving the wrong shots alone to bring up the board.
        game->unschedule(&Play_Area::Call_Kild_Rober);

        endWithWrongShots(*game);
        ASSERT_NE(game->Score_Menu, nullptr);
        keyTap(key);
        frames(1);
        Play_Area* again = layer<Play_Area>();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Score_Menu, nullptr) << "a fresh game";
        EXPECT_FALSE(eng->isPaused());
        // One menu and two games: the retry goes straight into a new Play_Area without passing
        // through the menu.
        EXPECT_EQ(records("scene"), (std::vector<std::string>{"MainScreen", "Play_Area", "Play_Area"}));
    }
}

}  // namespace
