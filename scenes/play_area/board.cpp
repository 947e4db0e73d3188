// The end of a game: the third wrong shot's Game_Over, what both endings share,
// the score board and its three buttons.

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/services/services.h"
#include "scenes/game_globals.h"
#include "scenes/play_area/play_area.h"
#include "scenes/scene_flow.h"
#include "scenes/world_standing.h"

namespace {

constexpr const char* kButtonSound = "other button.mp3";
constexpr const char* kGameTitle = "Vantrell";
constexpr engine::Vec2 kOffField{10000, 10000};
/// The world line sits in the panel's free band between the kills and the buttons, in the
/// board's font and the gold of its captions.
constexpr const char* kWorldFont = "COASBL_.TTF";
constexpr int kWorldPointSize = 30;
constexpr engine::Vec2 kWorldLine{512, 245};
constexpr engine::Color3 kWorldGold{255, 214, 64};
/// How far above and below its centre the world line may reach, whatever it says.
constexpr float kWorldLineReach = 40;

/// The timers either end of a game cancels. A pending group wave is only held by the pause.
constexpr void (Play_Area::*kEndedTimers[])(float) = {
    &Play_Area::Call_Kild_Cops,
    &Play_Area::Kill_of_Robber,
    &Play_Area::Kill_of_Robber_2,
    &Play_Area::Call_Kild_Rober,
};

}  // namespace

void Play_Area::Cancel_Game_Timers() {
    for (auto timer : kEndedTimers) unschedule(timer);
}

void Play_Area::Load_Best_Score() {
    Is_High_Score = engine().settings().getInt(saved_key::kHighScore);
    engine::log("Is_High_Score===%d", Is_High_Score);
    Board_Best_Label->setString(Two_Digits(Is_High_Score));
}

void Play_Area::Clear_Field() {
    Kill_Cops_Img->setVisible(true);
    const design::Scaler field = Design();
    for (engine::Sprite* zone : Killer_4) field.place(*zone, kOffField.x, kOffField.y);
    for (engine::Sprite* marker : Killer_5) field.place(*marker, kOffField.x, kOffField.y);
    for (engine::Sprite* robber : Killer_1) field.place(*robber, kOffField.x, kOffField.y);
    field.place(*Cop_Idle, kOffField.x, kOffField.y);
    for (engine::Sprite* pose : Cop_Pose) field.place(*pose, kOffField.x, kOffField.y);
    // The pairs and groups stay where they stood, frozen by the pause.
    Start_Img->setScale(0);
}

void Play_Area::Record_Result(const char* ending) {
    engine().endRound(std::to_string(Score) + '\t' + std::to_string(Positive_Count) + '\t' +
                      std::to_string(Negative_Count) + '\t' + ending);
}

void Play_Area::Game_Over(float) {
    Record_Result("wrong");
    engine().pause();
    Pause_Bg->setVisible(true);
    services::get().showFullScreenAd();
    Load_Best_Score();
    Cancel_Game_Timers();
    // The third wrong shot stops the strike timer too; the strike's own end leaves it to the pause.
    unschedule(&Play_Area::Final_Call_Kild_Cops);
    Clear_Field();
    Show_Score_Board();
}

void Play_Area::Prepare_Score_Board() {
    for (const char* image : {"Score-board.png", "Btn_Try_Again.png", "Share_btn.png", "Btn_Main_Menu.png"})
        engine().prepareImage(image);
    // Shown by the cleared field: in a long game its decoding went long ago.
    engine().prepareImage(Kill_Cops_Img->imageFile());
}

void Play_Area::Show_Score_Board() {
    const design::Scaler board = Design();

    auto panel = engine::Sprite::create(engine(), "Score-board.png");
    panel->setName("Score_Board");
    board.place(*panel, 512, 384);
    board.scale(*panel, 1);
    Score_Board = add(std::move(panel), 15);

    auto try_again = Make_Item("Try_Again_Btn", "Btn_Try_Again.png", {300, 140}, 1, &Play_Area::call_tryagain);
    auto share = Make_Item("Share_Btn", "Share_btn.png", {480, 150}, 0.8f, &Play_Area::Share_whith_fb);
    auto main_menu = Make_Item("Main_Menu_Btn", "Btn_Main_Menu.png", {630, 160}, 1, &Play_Area::clickedHomePopup);
    Try_Again_Btn = try_again.get();
    Share_Btn = share.get();
    Main_Menu_Btn = main_menu.get();

    auto menu = engine::Menu::create(engine(), std::move(try_again), std::move(share), std::move(main_menu));
    menu->setName("Score_Menu");
    board.place(*menu, 2, 5);
    Score_Menu = add(std::move(menu), 20);

    Board_Score_Label->setVisible(true);
    Board_Best_Label->setVisible(true);
    Board_Kills_Label->setVisible(true);
    // What the board hides (the cop's poses, the robbers to come) goes after its first
    // frame; the menu's pictures are decoded while the board waits, ready for its
    // main-menu button.
    engine().letGoOfUndrawnImages();
    scenes::prepareMenu(engine());

    // Once drawn, the board rests: only the world line and the dimming (which Share takes
    // away) may change. The rest of what it shows stays in the window, and its pictures
    // can go (all but the game's backdrop, which Try again draws first).
    const bool world = scenes::worldBoardConfigured();
    std::vector<engine::Rect> changing;
    if (world)
        changing.push_back({board.at(0, kWorldLine.y - kWorldLineReach),
                            {design::kWidth * board.scaleX, 2 * kWorldLineReach * board.scaleY}});
    if (Pause_Bg->isVisible()) changing.push_back(Pause_Bg->boundingBox());
    engine().letGoOfStillImages(changing);

    if (world) {
        auto line = engine::Label::create(engine(), "", kWorldFont, kWorldPointSize);
        line->setName("World_Label");
        line->setColor(kWorldGold);
        board.place(*line, kWorldLine.x, kWorldLine.y);
        World_Label = add(std::move(line), 50);
        Show_World_Standing();
    }
}

void Play_Area::Show_World_Standing() {
    if (!World_Label) return;
    const std::string line = scenes::worldStandingLine(scenes::worldStanding());
    if (line == World_Label->string()) return;
    engine::log("world line: %s", line.c_str());
    World_Label->setString(line);
}

void Play_Area::call_tryagain(engine::MenuItem&) {
    Play_Effect(engine().audio(), kButtonSound);
    engine::log("call_tryagain");
    engine().resume();
    scenes::goToGame(engine());
}

void Play_Area::Share_whith_fb(engine::MenuItem&) {
    Play_Effect(engine().audio(), kButtonSound);
    Pause_Bg->setVisible(false);
    engine::log("Share_whith_fb");
    services::get().share(kGameTitle, services::storePageLink(), "", "", "");
}

void Play_Area::clickedHomePopup(engine::MenuItem&) {
    Play_Effect(engine().audio(), kButtonSound);
    Pause_Bg->setVisible(false);
    engine::log("clickedHomePopup");
    engine().resume();
    // From the pause menu the game's end may still be due; firing in this frame's
    // update it would pause the engine again, and the menu would start frozen.
    unscheduleAll();
    scenes::goToMenu(engine());
}
