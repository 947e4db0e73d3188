// The title scene: its nodes, the pulses, the button presses, the sound switch,
// the more-games button, the cop's flash and the fade into a game.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "scenes/play_area/play_area.h"
#include "tests/helpers/menu_fixture.h"

namespace {

using engine::InputEvent;
using menu_test::MenuFixture;

// Launches the title scene through the fixture at a chosen screen size, taps its nodes, advances
// the engine frame by frame and reads back what changed. A tap or touch takes effect in the next
// frame, so checks come after a call to frames(). What a step did is read from the nodes, from the
// global MUSIC switch, or from the trace. For the trace, a test notes trace.size() before acting
// and asks records() for what was added since. Frame counts stand for time, at 60 frames to the
// second.
class MainScreenTest : public MenuFixture {};

TEST_F(MainScreenTest, MakesTheTenNodesInDrawingOrderScaledToTheScreen) {
    launch({2048, 768});  // unequal scales, so that x and y cannot be mixed up
    MainScreen& m = menu();
    EXPECT_EQ(m.name(), "MainScreen");
    EXPECT_FLOAT_EQ(m.Scale_X, 2.0f);
    EXPECT_FLOAT_EQ(m.Scale_Y, 1.0f);

    // One row for each node, in drawing order. Positions are written for a 1024x768 screen; at
    // 2048x768 only x doubles, so the cop's (182, 236) is expected at (364, 236).
    struct Expected {
        engine::Sprite* sprite;
        const char* name;
        const char* image;
        float x, y;  // design position
        bool visible;
    };
    const Expected table[] = {
        {m.Menu_Bg, "Menu_Bg", "Main_Bg.png", 512, 384, true},
        {m.Cop_Img, "Cop_Img", "Cop.png", 182, 236, true},
        {m.Killer_Img, "Killer_Img", "Killer.png", 760, 232, true},
        {m.Title_Img, "Title_Img", "Vantrell.png", 263, 658, true},
        {m.Vs_Img, "Vs_Img", "vs.png", 527, 576, true},
        {m.Robbers_Img, "Robbers_Img", "Robbers.png", 786, 526, true},
        {m.Play_Btn, "Play_Btn", "Play.png", 489, 210, true},
        {m.More_Games_Btn, "More_Games_Btn", "MoreGames_btn.png", 480, 70, true},
        {m.Sound_Btn, "Sound_Btn", "Sound.png", 800, 94, true},
        {m.Fire_Left_Img, "Fire_Left_Img", "Fire_Left.png", 400, 367, false},
    };
    const auto& drawn = m.childrenInDrawOrder();
    // This has to stop the test on a mismatch, since the loop below indexes drawn by the table's
    // size.
    ASSERT_EQ(drawn.size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const Expected& e = table[i];
        SCOPED_TRACE(e.name);
        ASSERT_NE(e.sprite, nullptr);
        EXPECT_EQ(drawn[i], e.sprite);
        EXPECT_EQ(e.sprite->name(), e.name);
        EXPECT_EQ(e.sprite->imageFile(), e.image);
        EXPECT_EQ(e.sprite->position(), (engine::Vec2{e.x * 2, e.y}));
        // With equal z-orders, only the order in the list decides which node covers which, so a
        // new node must be put at the right place in it.
        EXPECT_EQ(e.sprite->zOrder(), 0);
        EXPECT_EQ(e.sprite->scaleX(), 2.0f);
        EXPECT_EQ(e.sprite->scaleY(), 1.0f);
        EXPECT_EQ(e.sprite->isVisible(), e.visible);
    }
    // The pulses run as soon as the scene is launched, with no touch needed: one action on each
    // title part.
    EXPECT_EQ(m.Title_Img->runningActions(), 1);
    EXPECT_EQ(m.Robbers_Img->runningActions(), 1);
    EXPECT_EQ(m.Vs_Img->runningActions(), 1);
}

struct ScreenCase {
    float width, height;
    // GoogleTest finds this by argument-dependent lookup and prints a failing case as 2048x768
    // instead of as raw bytes.
    friend void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.width << "x" << c.height; }
};

class MainScreenSizeTest : public MenuFixture, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(MainScreenSizeTest, TitlePulseGoesFromTheScreenScaleTo105AndBackTo1) {
    launch({GetParam().width, GetParam().height});
    MainScreen& m = menu();
    // Before the first pulse step the titles still have the screen's scale, which differs by axis
    // on the wide screen.
    for (engine::Sprite* title : {m.Title_Img, m.Robbers_Img}) {
        EXPECT_EQ(title->scaleX(), m.Scale_X);
        EXPECT_EQ(title->scaleY(), m.Scale_Y);
    }
    // These are absolute scales, not factors on the screen's scale. At 2048x768 a title starts 2.0
    // wide and 1.0 high, and after 60 frames it is 1.05 both ways. The third value shows that the
    // pulse repeats instead of stopping at 1.
    const float expected[] = {1.05f, 1.0f, 1.05f};  // after each second
    for (float s : expected) {
        frames(60);
        for (engine::Sprite* title : {m.Title_Img, m.Robbers_Img}) {
            SCOPED_TRACE(title->name());
            EXPECT_NEAR(title->scaleX(), s, 1e-4);
            EXPECT_NEAR(title->scaleY(), s, 1e-4);
        }
    }
}

TEST_P(MainScreenSizeTest, ButtonPressDipsAndSettlesOnTheUniformMeanScale) {
    launch({GetParam().width, GetParam().height});
    MainScreen& m = menu();
    // A press replaces the two screen scales by one. At 2048x768 the mean is (2 + 1) / 2 = 1.5, so
    // the more-games button dips to 1.35 and the sound button to 1.425, and both settle at 1.5.
    const float mean = (m.Scale_X + m.Scale_Y) / 2;
    struct Press {
        engine::Sprite* button;
        float dip;
        // Length of the dip and of the return, each: 6 frames are 0.1 s, 12 are 0.2 s.
        int framesPerStep;
    };
    // The play button shares the more-games row; it leaves the scene, so the
    // more-games button stands for both.
    for (const Press& p : {Press{m.More_Games_Btn, 0.9f, 6}, Press{m.Sound_Btn, 0.95f, 12}}) {
        SCOPED_TRACE(p.button->name());
        tapOn(p.button);
        bool dipped = false;
        // Stops one frame short of the full press: 11 of 12 frames for more-games, 23 of 24 for
        // sound. The action must still be running in each of them and gone after the one that
        // follows.
        for (int i = 0; i < 2 * p.framesPerStep - 1; ++i) {
            frames();
            // Both axes must reach the dip in the same frame, but which frame that is stays open.
            dipped |= std::abs(p.button->scaleX() - p.dip * mean) < 1e-4f &&
                      std::abs(p.button->scaleY() - p.dip * mean) < 1e-4f;
            EXPECT_EQ(p.button->runningActions(), 1) << "the press ended early, after " << i + 1 << " frames";
        }
        frames();  // the last update of the second step
        EXPECT_TRUE(dipped) << "never reached " << p.dip << " x m";
        EXPECT_EQ(p.button->runningActions(), 0);
        EXPECT_FLOAT_EQ(p.button->scaleX(), mean);
        EXPECT_FLOAT_EQ(p.button->scaleY(), mean);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, MainScreenSizeTest, ::testing::Values(ScreenCase{1024, 768}, ScreenCase{2048, 768}),
                         [](const auto& param) {
                             // The cast matters: to_string of a float gives 1024.000000, and a dot
                             // is not allowed in a test name.
                             return std::to_string(int(param.param.width)) + "x" +
                                    std::to_string(int(param.param.height));
                         });

TEST_F(MainScreenTest, SoundSwitchGoesOffSilentlyAndClicksWhenSwitchedOn) {
    launch();
    MainScreen& m = menu();

    std::size_t mark = trace.size();
    tapOn(m.Sound_Btn);
    frames();
    EXPECT_EQ(MUSIC, 0);
    EXPECT_EQ(m.Sound_Btn->imageFile(), "Mute.png");
    // Going off only turns the volumes down; the whole list is compared, so a click or a stopped
    // effect would fail here.
    EXPECT_EQ(records("audio", mark), (std::vector<std::string>{"effects_volume\t0.0", "music_volume\t0.0"}));
    // Only the first line is compared, because the end of the touch logs a line as well.
    EXPECT_EQ(records("log", mark).front(), "Sound_btn_sp");

    // Lets the first press finish, two steps of 12 frames, before the button is tapped again.
    frames(30);
    mark = trace.size();
    tapOn(m.Sound_Btn);
    frames();
    EXPECT_EQ(MUSIC, 1);
    EXPECT_EQ(m.Sound_Btn->imageFile(), "Sound.png");
    // The volumes go up before the click is played, otherwise the click could not be heard. No
    // music is started here, as it kept running at volume 0.
    EXPECT_EQ(records("audio", mark),
              (std::vector<std::string>{"effects_volume\t1.0", "music_volume\t1.0", "effects_stop_all",
                                        "effect_play\tother button.mp3"}));
    EXPECT_FLOAT_EQ(eng->audio().musicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(eng->audio().effectsVolume(), 1.0f);
}

TEST_F(MainScreenTest, PlayButtonIsSilentWithTheSoundOff) {
    launch();
    tapOn(menu().Sound_Btn);
    frames(30);
    const std::size_t mark = trace.size();
    tapOn(menu().Play_Btn);
    frames(70);
    // The tap is handled in frame 31, after the 30 frames above, and the new scene runs one frame
    // later.
    EXPECT_EQ(frameOf("scene", "Play_Area"), 32);
    // The 70 frames outlast the fade, so this covers the new play area's start as well as the
    // click.
    EXPECT_TRUE(records("audio", mark).empty()) << "no click, and the music goes on at volume 0.0";
    EXPECT_FLOAT_EQ(eng->audio().musicVolume(), 0.0f);
}

TEST_F(MainScreenTest, ANewMenuShowsMuteWhileTheSoundIsOff) {
    launch();
    // Set directly, without the button, so that the new scene can learn of it only from the
    // global.
    MUSIC = 0;
    const std::size_t mark = trace.size();
    auto scene = MainScreen::createScene(*eng);
    ASSERT_EQ(scene->children().size(), 1u);
    // A plain pointer into the scene's child, valid only as long as scene is held; the cast gives
    // null for a layer of another type.
    auto* again = dynamic_cast<MainScreen*>(scene->children().front().get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Sound_Btn->imageFile(), "Mute.png");
    // The loop is started even with the sound off and then turned down, which lets the switch
    // bring it back by volume alone.
    EXPECT_EQ(records("audio", mark),
              (std::vector<std::string>{"effects_stop_all", "music_play\tMusic_Background.mp3\tloop",
                                        "effects_volume\t0.0", "music_volume\t0.0"}));
}

TEST_F(MainScreenTest, MoreGamesSendsOneEventAndOnlyPresses) {
    launch();
    MainScreen& m = menu();
    engine::Scene* scene = eng->runningScene();
    // Drops what the launch may have recorded, so that the comparison below sees only the tap.
    recorded.calls.clear();
    const std::size_t mark = trace.size();
    tapOn(m.More_Games_Btn);
    frames(30);
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"analytics_event\tBtnClick\tManuClose\tHello\t0"}));
    EXPECT_TRUE(records("audio", mark).empty());
    EXPECT_EQ(records("log", mark).size(), 1u) << "only the touch's end is logged";
    EXPECT_EQ(eng->runningScene(), scene);
    EXPECT_EQ(MUSIC, 1);
    EXPECT_FALSE(m.Fire_Left_Img->isVisible());
    EXPECT_EQ(m.Sound_Btn->imageFile(), "Sound.png");
}

TEST_F(MainScreenTest, CopFlashShowsOnTouchAndHidesOnlyOnAnEndInsideTheCop) {
    launch();
    MainScreen& m = menu();
    const engine::Vec2 cop = centreOf(m.Cop_Img);
    const engine::Vec2 away = nowhere();

    touch(InputEvent::Kind::Began, cop.x, cop.y);
    frames();
    EXPECT_TRUE(m.Fire_Left_Img->isVisible());
    touch(InputEvent::Kind::Ended, cop.x, cop.y);
    frames();
    EXPECT_FALSE(m.Fire_Left_Img->isVisible());

    touch(InputEvent::Kind::Began, cop.x, cop.y);
    // Both events fall into one frame; the flash must survive although the touch is already over.
    touch(InputEvent::Kind::Ended, away.x, away.y);
    frames();
    EXPECT_TRUE(m.Fire_Left_Img->isVisible()) << "an end outside the cop keeps the flash";

    // Relies on the flash left on by the step above. Where the touch began does not matter for
    // hiding, only where it ends.
    touch(InputEvent::Kind::Began, away.x, away.y);
    touch(InputEvent::Kind::Ended, cop.x, cop.y);
    frames();
    EXPECT_FALSE(m.Fire_Left_Img->isVisible()) << "a later end inside the cop hides it";
}

TEST_F(MainScreenTest, TouchEndLogsItsPoint) {
    launch();
    const std::size_t mark = trace.size();
    tap(50.4f, 700.6f);
    frames();
    // Coordinates are rounded to whole numbers: 50.4 gives 50 and 700.6 gives 701, where cutting
    // off would give 700.
    EXPECT_EQ(records("log", mark), (std::vector<std::string>{"Toched Ended...:Point(POSX* 50,POSY*701)"}));
}

TEST_F(MainScreenTest, OverlappingBoxesEachRunTheirTest) {
    launch();
    MainScreen& m = menu();
    const engine::Vec2 at = m.Play_Btn->position();
    // Puts both buttons under one point, so a single tap hits both boxes.
    m.Sound_Btn->setPosition(at);
    const std::size_t mark = trace.size();
    tap(at.x, at.y);
    frames();
    // The play button is tested first: its click sounds before the sound goes off.
    EXPECT_EQ(records("audio", mark),
              (std::vector<std::string>{"effects_stop_all", "effect_play\tplay_btn.mp3", "effects_volume\t0.0",
                                        "music_volume\t0.0"}));
    EXPECT_EQ(MUSIC, 0);
    frames();
    // Switching the sound off in the same touch does not stop the play button's change of scene.
    EXPECT_NE(layer<Play_Area>(), nullptr);
}

/// Of the fields a new game leaves zero or empty until it is played, those that are not.
std::vector<std::string> fieldsNotZero(const Play_Area& game) {
    const std::pair<const char*, int> counts[] = {
        {"Positive_Count", game.Positive_Count}, {"Score", game.Score},           {"Negative_Count", game.Negative_Count},
        {"Saved_Score", game.Saved_Score},       {"Random_Img", game.Random_Img},
    };
    // Nodes that exist only after a pause or an ending; until then their pointers must be null.
    const std::pair<const char*, const engine::Node*> made_later[] = {
        {"Wrong_Popup", game.Wrong_Popup},     {"Points_Popup", game.Points_Popup}, {"Pause_Menu", game.Pause_Menu},
        {"Resume_Btn", game.Resume_Btn},       {"Restart_Btn", game.Restart_Btn},   {"Home_Btn", game.Home_Btn},
        {"Paused_Img", game.Paused_Img},       {"Score_Menu", game.Score_Menu},     {"Try_Again_Btn", game.Try_Again_Btn},
        {"Main_Menu_Btn", game.Main_Menu_Btn}, {"Share_Btn", game.Share_Btn},       {"Score_Board", game.Score_Board},
    };
    // Gathers names instead of stopping at the first hit, so one failure lists them all, for
    // example Score and Touch_Flag[3].
    std::vector<std::string> out;
    for (const auto& [name, value] : counts)
        if (value != 0) out.push_back(name);
    for (int d = 0; d < Play_Area::kDirections; ++d) {
        if (game.Touch_Flag[d] != 0) out.push_back("Touch_Flag[" + std::to_string(d) + "]");
        if (game.Attack_Flag[d] != 0) out.push_back("Attack_Flag[" + std::to_string(d) + "]");
    }
    for (const auto& [name, node] : made_later)
        if (node != nullptr) out.push_back(name);
    return out;
}

TEST_F(MainScreenTest, PlayFadesOverOneSecondIntoANewPlayArea) {
    launch();
    frames(10);
    tapOn(menu().Play_Btn);
    frames();  // frame 11: the click, and the fade is asked for
    EXPECT_EQ(records("audio").back(), "effect_play\tplay_btn.mp3");
    EXPECT_EQ(frameOf("audio", "effect_play\tplay_btn.mp3"), 11);

    frames();  // frame 12: the play area runs from the fade's first frame
    EXPECT_EQ(frameOf("scene", "Play_Area"), 12);
    EXPECT_TRUE(eng->inTransition());
    engine::Scene* scene = eng->runningScene();
    // While the fade runs, the running scene is already the new one, with the play area as its
    // only child.
    ASSERT_EQ(scene->children().size(), 1u);
    EXPECT_EQ(scene->children().front()->zOrder(), 0);
    Play_Area* game = layer<Play_Area>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->name(), "Play_Area");

    // Nothing of a game has happened yet.
    EXPECT_EQ(fieldsNotZero(*game), std::vector<std::string>{});

    // The fade's first frame is 12, so frame 70 is its 59th and frame 71 its 60th, which completes
    // the second.
    frames(58);  // to frame 70
    EXPECT_TRUE(eng->inTransition()) << "the fade lasts 1.0 s";
    frames();  // frame 71, the fade's 60th
    EXPECT_FALSE(eng->inTransition());
    // The layer seen during the fade is the one that stays; the end of the fade makes no second
    // game.
    EXPECT_EQ(layer<Play_Area>(), game);
}

}  // namespace
