// The end of a game: both endings' steps, the frozen field, the score board and
// its three buttons, and a whole game from the main menu to the board and back.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine/sprite.h"
#include "scenes/main_menu/main_screen.h"
#include "scenes/world_standing.h"
#include "tests/helpers/play_area_fixture.h"

namespace {

using play_area_test::at;
using play_area_test::kDirectionNames;
using play_area_test::PlayAreaFixture;

// Ends games by calling an ending directly or by letting an untouched game run out, then checks
// what the ending left behind. The Ending suite runs the same checks on both endings, with this
// row holding what differs between them. The Board tests start from a finished game, tap its
// buttons and follow them into the next scene. An ending pauses the engine, so timers and
// movements stand still from then on while taps are still handled. Order is checked by noting the
// trace's length first and comparing the lines added after it.
struct Ending_Case {
    const char* label;
    // Both endings are timer callbacks taking a float, so one member pointer serves for either and
    // the test can call it without waiting for its timer.
    void (Play_Area::*end)(float);
    std::vector<std::string> steps;  // log, result, service and engine records, in order
    // Whether the dimming behind the board is shown: the third wrong shot shows it, the strike
    // does not.
    bool pause_bg_shown;
    // Whether the pending Final_Call_Kild_Cops timer is removed. The strike leaves it scheduled,
    // held by the pause.
    bool strike_cancelled;
};
void PrintTo(const Ending_Case& c, std::ostream* os) { *os << c.label; }

// The strike asks for the advert before it pauses the engine. The result line carries the score,
// the hits, the wrong shots and the cause, here 35, 7, 2 and strike.
const Ending_Case kRobberStrike{"RobberStrike",
                                &Play_Area::Call_Kild_Cops,
                                {"log\tCall_Kild_Cops(...)", "result\t35\t7\t2\tstrike", "service\tad_fullscreen",
                                 "log\tIs_High_Score===135", "engine\tpause"},
                                false,
                                false};
// Here the pause comes before the advert, the reverse of the strike, and no log line precedes the
// result.
const Ending_Case kThirdWrongShot{"ThirdWrongShot",
                                  &Play_Area::Game_Over,
                                  {"result\t35\t7\t2\twrong", "engine\tpause", "service\tad_fullscreen",
                                   "log\tIs_High_Score===135"},
                                  true,
                                  true};

class Ending : public PlayAreaFixture, public ::testing::WithParamInterface<Ending_Case> {
protected:
    // Keeps four kinds of record in their trace order and drops the rest, such as audio, which the
    // test checks separately. Calling rfind with position 0 tests for a prefix only.
    std::vector<std::string> steps(std::size_t from) const {
        std::vector<std::string> out;
        for (const std::string& r : since(from))
            if (r.rfind("log\t", 0) == 0 || r.rfind("result\t", 0) == 0 || r.rfind("service\t", 0) == 0 ||
                r.rfind("engine\t", 0) == 0)
                out.push_back(r);
        return out;
    }
};

TEST_P(Ending, RunsItsStepsInOrderAndCancelsItsTimers) {
    const Ending_Case& c = GetParam();
    Play_Area& area = play();
    // A stored best above the score of 35, so the ending must leave it at 135 and load it into the
    // global Is_High_Score.
    eng->settings().setInt("Is_High_Score", 135);
    // Arms the strike timer, so that the checks below can tell whether an ending removes it.
    area.call_kild_cops();
    // The delays play no part here, because no frame runs before the ending; the timers only have
    // to be pending.
    area.scheduleOnce(&Play_Area::Kill_of_Robber, 2.0);
    area.scheduleOnce(&Play_Area::Kill_of_Robber_2, 0.7);
    area.scheduleOnce(&Play_Area::Kill_of_Robber_3, 1.5);
    area.Score = 35;
    area.Positive_Count = 7;
    area.Negative_Count = 2;

    // Taken after the set-up, since call_kild_cops() writes a log line that would otherwise show
    // up among the steps.
    const std::size_t from = trace.size();
    (area.*c.end)(0);
    EXPECT_EQ(steps(from), c.steps) << "the result comes first, before the board is built";
    EXPECT_TRUE(records("audio", from).empty()) << "an ending plays no sound";
    EXPECT_TRUE(eng->isPaused());
    EXPECT_EQ(Is_High_Score, 135);
    EXPECT_EQ(area.Pause_Bg->isVisible(), c.pause_bg_shown);
    EXPECT_TRUE(area.Kill_Cops_Img->isVisible());

    // These timers must be gone, not just paused, in both endings.
    EXPECT_FALSE(area.isScheduled(&Play_Area::Call_Kild_Cops));
    EXPECT_FALSE(area.isScheduled(&Play_Area::Kill_of_Robber));
    EXPECT_FALSE(area.isScheduled(&Play_Area::Kill_of_Robber_2));
    EXPECT_FALSE(area.isScheduled(&Play_Area::Call_Kild_Rober));
    EXPECT_EQ(area.isScheduled(&Play_Area::Final_Call_Kild_Cops), !c.strike_cancelled);
    EXPECT_TRUE(area.isScheduled(&Play_Area::Kill_of_Robber_3)) << "a pending group is only held by the pause";
}

TEST_P(Ending, FreezesPairsAndGroupsClearsSinglesAndTheCop) {
    Play_Area& area = play();
    area.call_Left_Robber_2();
    area.call_Right_up_Robber_3();
    area.call_Top_Robber();
    // The way in takes six frames, so the robbers called so far have arrived. The pair called next
    // gets only three and is caught moving.
    frames(6);
    area.call_Down_Robber_2();
    frames(3);  // half-way in
    const engine::Sprite* frozen[] = {area.Killer_2[Play_Area::Left], area.Killer_3[Play_Area::Right_up],
                                      area.Killer_2[Play_Area::Down]};
    // Positions are copied before the ending; the sprites themselves would only show where they
    // are afterwards.
    std::vector<engine::Vec2> stood;
    for (const engine::Sprite* robber : frozen) stood.push_back(robber->position());
    // Without a robber still moving, unchanged positions would not prove that the ending freezes
    // anything.
    ASSERT_NE(stood[2], at(area, 543, 160)) << "the last pair should still be on its way";

    (area.*GetParam().end)(0);
    // Far more than the three frames the last pair still needs, so a movement that went on would
    // show.
    frames(30);
    for (std::size_t i = 0; i < std::size(frozen); ++i) {
        SCOPED_TRACE(frozen[i]->name());
        EXPECT_TRUE(frozen[i]->isVisible());
        EXPECT_EQ(frozen[i]->position(), stood[i]);
    }
    // A point far outside the screen. Sprites are put out of sight and out of reach by moving them
    // there, not by removing them.
    const engine::Vec2 parked = at(area, 10000, 10000);
    for (int d = 0; d < Play_Area::kDirections; ++d) {
        SCOPED_TRACE(kDirectionNames[d]);
        EXPECT_EQ(area.Killer_1[d]->position(), parked);
        EXPECT_EQ(area.Killer_4[d]->position(), parked);
        EXPECT_EQ(area.Killer_5[d]->position(), parked);
        EXPECT_EQ(area.Cop_Pose[d]->position(), parked);
    }
    EXPECT_EQ(area.Cop_Idle->position(), parked);
    // A scale of zero leaves the sprite an empty box, so a touch can no longer land on it and open
    // the pause menu.
    EXPECT_EQ(area.Start_Img->scaleX(), 0.0f);
    EXPECT_EQ(area.Start_Img->scaleY(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(BothEndings, Ending, ::testing::Values(kRobberStrike, kThirdWrongShot),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

// --- the board ---------------------------------------------------------------------------

const std::vector<std::string> kButtonSound{"audio\teffects_stop_all", "audio\teffect_play\tother button.mp3"};

class Board : public PlayAreaFixture {
protected:
    /// A game on this screen ended by the third wrong shot, with a saved best of 135.
    Play_Area& endedGame(engine::Size visible = {1024, 768}) {
        Play_Area& area = play(visible);
        // The best must be stored before Game_Over runs, because the ending reads it to fill the
        // board.
        eng->settings().setInt("Is_High_Score", 135);
        area.Game_Over(0);
        // An ASSERT would not compile here: it returns without a value, and this function returns
        // a reference. Tests that need the menu must therefore expect it might be null.
        EXPECT_NE(area.Score_Menu, nullptr);
        return area;
    }
    /// The sound effects stopped or played from trace line `from` on, up to the
    /// button's own log line (after it, a new scene may set up its own sound).
    std::vector<std::string> buttonSound(std::size_t from, const std::string& button_line) const {
        std::vector<std::string> out;
        for (const std::string& r : since(from)) {
            // The button's sound has to come before its log line to be counted. If that line is
            // missing, the search runs on to the end of the trace.
            if (r == "log\t" + button_line) break;
            if (r == "audio\teffects_stop_all" || r.rfind("audio\teffect_play\t", 0) == 0) out.push_back(r);
        }
        return out;
    }
};

TEST_F(Board, PanelLinesAndButtonsStandAtTheirDesignPlaces) {
    // Twice the design size both ways, so the panel's design centre (512, 384) is expected at
    // (1024, 768).
    Play_Area& area = endedGame({2048, 1536});

    ASSERT_NE(area.Score_Board, nullptr);
    EXPECT_EQ(area.Score_Board->name(), "Score_Board");
    EXPECT_EQ(area.Score_Board->imageFile(), "Score-board.png");
    EXPECT_EQ(area.Score_Board->position(), (engine::Vec2{1024, 768}));
    EXPECT_EQ(area.Score_Board->scaleX(), 2.0f);
    EXPECT_EQ(area.Score_Board->zOrder(), 15);

    engine::Menu& menu = *area.Score_Menu;
    EXPECT_EQ(menu.name(), "Score_Menu");
    EXPECT_EQ(menu.position(), (engine::Vec2{4, 10}));
    EXPECT_EQ(menu.zOrder(), 20);
    struct Button {
        engine::MenuItem* item;
        const char* name;
        const char* image;
        // Try Again at design (302, 145) is expected at (604, 290). Share is drawn smaller, 0.8 x
        // 2 = 1.6, while the other two have the plain screen scale of 2.
        float x, y, scale;  // design, on the board
    };
    const Button buttons[] = {{area.Try_Again_Btn, "Try_Again_Btn", "Btn_Try_Again.png", 302, 145, 1},
                              {area.Share_Btn, "Share_Btn", "Share_btn.png", 482, 155, 0.8f},
                              {area.Main_Menu_Btn, "Main_Menu_Btn", "Btn_Main_Menu.png", 632, 165, 1}};
    // Guards the indexing of children in the loop, and fails when a button is added without a row
    // here.
    ASSERT_EQ(menu.children().size(), std::size(buttons));
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        const Button& b = buttons[i];
        SCOPED_TRACE(b.name);
        ASSERT_NE(b.item, nullptr);
        EXPECT_EQ(menu.children()[i].get(), b.item) << "the menu holds try again, share, main menu in that order";
        EXPECT_EQ(b.item->name(), b.name);
        EXPECT_EQ(b.item->imageFile(), b.image);
        EXPECT_EQ(centreOf(*b.item), (engine::Vec2{b.x * 2, b.y * 2}));
        EXPECT_FLOAT_EQ(b.item->scaleX(), b.scale * 2);
        EXPECT_FLOAT_EQ(b.item->scaleY(), b.scale * 2);
    }

    // The lines keep their set-up look; the best score is read back from the store.
    struct Line {
        engine::Label* label;
        const char* text;
    };
    // Nothing was scored in this game, so score and kills keep their two-digit 00, while the best
    // shows the stored 135.
    for (const Line& line : {Line{area.Board_Score_Label, "00"}, Line{area.Board_Best_Label, "135"},
                             Line{area.Board_Kills_Label, "00"}}) {
        SCOPED_TRACE(line.label->name());
        EXPECT_TRUE(line.label->isVisible());
        EXPECT_EQ(line.label->string(), line.text);
        // Unlike the panel and the buttons, the lines do not take the screen's scale. Their
        // z-order of 50 puts them above the panel at 15 and the menu at 20.
        EXPECT_EQ(line.label->scaleX(), 1.0f);
        EXPECT_EQ(line.label->zOrder(), 50);
    }
}

TEST_F(Board, TheWorldLineIsThereOnlyWithABoardAndFollowsItsVerdictInsideThePanel) {
    Play_Area& alone = endedGame();
    EXPECT_EQ(alone.World_Label, nullptr) << "no board, no line";
    for (const auto& child : alone.children()) EXPECT_NE(child->name(), "World_Label");

    scenes::WorldStanding standing{scenes::WorldStanding::Kind::Checking};
    // The query holds standing by reference, so later assignments reach it without setting it
    // again. It has to be taken out before standing goes out of scope, which the last line of the
    // test does.
    scenes::setWorldStandingQuery([&] { return standing; });
    Play_Area& area = endedGame({2048, 1536});
    ASSERT_NE(area.World_Label, nullptr);
    EXPECT_EQ(area.World_Label->string(), "Checking...");
    EXPECT_EQ(area.World_Label->fontFile(), area.Board_Kills_Label->fontFile()) << "the board's own font";
    // In the panel's free band: below the kills, above the buttons, at the panel's middle.
    EXPECT_EQ(area.World_Label->position(), (engine::Vec2{1024, 490}));
    // Room for the text on both sides. The button's centre is at 165 x 2 = 330, so the line at 490
    // clears the lower limit of 370.
    EXPECT_LT(area.World_Label->position().y, area.Board_Kills_Label->position().y - 35);
    EXPECT_GT(area.World_Label->position().y, centreOf(*area.Main_Menu_Btn).y + 40);

    standing = {scenes::WorldStanding::Kind::Ranked, 3, 9};
    // Has the existing label ask the query again; the board is not rebuilt, and the same label
    // pointer stays in use.
    scenes::refreshWorldStanding(*eng);
    EXPECT_EQ(area.World_Label->string(), "World #3 of 9");
    standing = {};
    scenes::refreshWorldStanding(*eng);
    EXPECT_EQ(area.World_Label->string(), "") << "nothing when the board cannot be reached";
    scenes::setWorldStandingQuery({});
}

TEST_F(Board, OnceShownItRestsAndOnlyItsDimmingAndWorldLineMayChange) {
    // The strike's board has no dimming: with no world board nothing on it changes.
    play().Call_Kild_Cops(0);
    // The board is reported to the renderer as resting once, along with the rectangles in which
    // something may still change.
    EXPECT_EQ(platform->renderer().rests(), 1);
    EXPECT_TRUE(platform->renderer().stillChanging().empty());
    // The third wrong shot's is dimmed, and Share takes the dimming away: all it covers may change.
    Play_Area& dimmed = endedGame();
    ASSERT_EQ(platform->renderer().stillChanging().size(), 1u);
    EXPECT_EQ(platform->renderer().stillChanging().front(), dimmed.Pause_Bg->boundingBox());

    scenes::WorldStanding standing{scenes::WorldStanding::Kind::Checking};
    scenes::setWorldStandingQuery([&] { return standing; });
    Play_Area& area = play({2048, 1536});
    area.Call_Kild_Cops(0);
    ASSERT_EQ(platform->renderer().stillChanging().size(), 1u);
    // Fixed when the board is shown, while the line reads Checking..., so it must already leave
    // room for the longer texts tried below.
    const engine::Rect band = platform->renderer().stillChanging().front();
    // Every line the board can show stays inside the part that may change.
    for (const scenes::WorldStanding& shown : {scenes::WorldStanding{scenes::WorldStanding::Kind::Checking},
                                               scenes::WorldStanding{scenes::WorldStanding::Kind::Ranked, 3, 9},
                                               scenes::WorldStanding{scenes::WorldStanding::Kind::Ranked, 987654, 9876543}}) {
        standing = shown;
        scenes::refreshWorldStanding(*eng);
        SCOPED_TRACE(area.World_Label->string());
        const engine::Rect box = area.World_Label->boundingBox();
        EXPECT_GE(box.minX(), band.minX());
        EXPECT_LE(box.maxX(), band.maxX());
        EXPECT_GE(box.minY(), band.minY());
        EXPECT_LE(box.maxY(), band.maxY());
    }
    scenes::setWorldStandingQuery({});
}

TEST_F(Board, TryAgainStartsAFreshGame) {
    Play_Area& area = endedGame();
    // Set after the ending, so that zeros in the next game can only come from a new object and not
    // from counters that were never used.
    area.Positive_Count = 7;
    area.Score = 35;
    area.Negative_Count = 3;
    const std::size_t from = trace.size();
    tapOn(*area.Try_Again_Btn);
    frames(2);  // the tap, then the new scene

    // Exactly one scene is entered; a button that fired twice would add a second record.
    EXPECT_EQ(records("scene", from), (std::vector<std::string>{"Play_Area"}));
    EXPECT_EQ(buttonSound(from, "call_tryagain"), kButtonSound);
    const auto lines = records("log", from);
    // Searched for instead of compared whole, since the new game may log lines of its own within
    // the two frames.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "call_tryagain"), lines.end());
    EXPECT_FALSE(eng->isPaused());
    Play_Area* fresh = layer<Play_Area>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Positive_Count, 0);
    EXPECT_EQ(fresh->Score, 0);
    EXPECT_EQ(fresh->Negative_Count, 0);
    EXPECT_EQ(fresh->Score_Menu, nullptr);
    EXPECT_TRUE(fresh->isScheduled(&Play_Area::Call_Kild_Rober));
}

TEST_F(Board, ShareSendsTheFiveTextsOnceAndKeepsTheBoard) {
    Play_Area& area = endedGame();
    // The dimming must be there first, or its absence after the tap would prove nothing.
    ASSERT_TRUE(area.Pause_Bg->isVisible());
    const std::size_t from = trace.size();
    recorded.calls.clear();
    // Set after the board was built, so the link has to be looked up when the button is tapped.
    services::setStorePageLink("https://store.example/vantrell");
    tapOn(*area.Share_Btn);
    frames(10);

    // A title, the link and three empty texts, in one call even after ten frames.
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"share\tVantrell\thttps://store.example/vantrell\t\t\t"}));
    EXPECT_EQ(buttonSound(from, "Share_whith_fb"), kButtonSound);
    EXPECT_EQ(records("log", from), (std::vector<std::string>{"Share_whith_fb"}));
    EXPECT_TRUE(records("scene", from).empty());
    // Share is the one button that stays: same layer, engine still paused, and only the dimming
    // gone.
    EXPECT_EQ(layer<Play_Area>(), &area);
    EXPECT_TRUE(eng->isPaused());
    EXPECT_FALSE(area.Pause_Bg->isVisible());
    EXPECT_TRUE(area.Score_Board->isVisible());
    EXPECT_TRUE(area.Score_Menu->isVisible());
}

TEST_F(Board, MainMenuGoesBackToANewTitleScene) {
    Play_Area& area = endedGame();
    const std::size_t from = trace.size();
    tapOn(*area.Main_Menu_Btn);
    frames(2);

    EXPECT_EQ(records("scene", from), (std::vector<std::string>{"MainScreen"}));
    EXPECT_NE(layer<MainScreen>(), nullptr);
    EXPECT_FALSE(eng->isPaused());
    const auto lines = records("log", from);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "clickedHomePopup"), lines.end());
    EXPECT_EQ(buttonSound(from, "clickedHomePopup"), kButtonSound);
}

struct Button_Case {
    const char* name;
    const char* line;  // the button's log line
};
void PrintTo(const Button_Case& c, std::ostream* os) { *os << c.name; }

// Takes the finished game and the sound filter from Board, and runs once for each of the three
// buttons.
class SilentBoard : public Board, public ::testing::WithParamInterface<Button_Case> {};

TEST_P(SilentBoard, ButtonMakesNoSoundWithTheSoundOff) {
    Play_Area& area = endedGame();
    // Switched off only after the game has ended, so the button must read the switch at the moment
    // of the tap.
    MUSIC = 0;
    const std::string button = GetParam().name;
    engine::MenuItem* item = button == "Try_Again_Btn" ? area.Try_Again_Btn
                             : button == "Share_Btn"   ? area.Share_Btn
                                                       : area.Main_Menu_Btn;
    const std::size_t from = trace.size();
    tapOn(*item);
    frames(2);
    const auto lines = records("log", from);
    // Silence counts only if the button really ran, so its log line is required before the sound
    // is looked at.
    ASSERT_NE(std::find(lines.begin(), lines.end(), GetParam().line), lines.end()) << "the button did not work";
    EXPECT_TRUE(buttonSound(from, GetParam().line).empty());
}

INSTANTIATE_TEST_SUITE_P(EachButton, SilentBoard,
                         ::testing::Values(Button_Case{"Try_Again_Btn", "call_tryagain"},
                                           Button_Case{"Share_Btn", "Share_whith_fb"},
                                           Button_Case{"Main_Menu_Btn", "clickedHomePopup"}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// --- a whole game from the title scene ----------------------------------------------------

TEST_F(Board, UntouchedGameFromTheMenuEndsOnItsBoardAndLeadsBackToTheMenu) {
    launch();
    MainScreen* title = layer<MainScreen>();
    ASSERT_NE(title, nullptr);
    tapOn(*title->Play_Btn);
    frames(1);
    while (frameOf("scene", "Play_Area") < 0 && eng->frameNumber() < 120) frames(1);
    // frameOf gives -1 while there is no such record. The loop above gives up at frame 120, so a
    // dead play button fails here instead of hanging the test.
    const long entered = frameOf("scene", "Play_Area");
    ASSERT_GT(entered, 0) << "the play button did not start a game";

    // The play area's first update is the fade's first frame.
    frames(int(entered + 299 - eng->frameNumber()));
    // The frame of entry is the first update, so the 300th, at 5.0 s, falls 299 frames later: a
    // game entered at frame 2 ends at frame 301.
    EXPECT_EQ(frameOf("log", "Call_Kild_Cops(...)"), entered + 299);
    Play_Area* game = layer<Play_Area>();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->Score_Menu, nullptr);
    const auto lines = records("log");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Kill_of_Robber(...)"), lines.end());

    tapOn(*game->Try_Again_Btn);
    frames(2);
    // The pointer has to be fetched again, because Try Again replaced the layer it pointed to.
    game = layer<Play_Area>();
    ASSERT_NE(game, nullptr);
    // Another five seconds without a touch, enough for the new game's own strike.
    frames(300);
    ASSERT_NE(game->Score_Menu, nullptr) << "the second game ends untouched too";
    tapOn(*game->Main_Menu_Btn);
    frames(2);
    EXPECT_NE(layer<MainScreen>(), nullptr);
}

}  // namespace
