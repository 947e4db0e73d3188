// The pause menu: freezing the game behind it, resuming where it stopped, and
// restarting with a new game.

#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "scenes/game_globals.h"
#include "scenes/play_area/play_area.h"
#include "scenes/scene_flow.h"

namespace {

using Direction = Play_Area::Direction;

/// Where resume puts each direction's touch zone and presence marker back.
constexpr engine::Vec2 kZonePoint[Play_Area::kDirections] = {
    {545, 650}, {535, 125}, {136, 414}, {140, 650}, {140, 120}, {900, 425}, {880, 650}, {880, 135},
};

/// The order in which resume puts the zones back, and then the markers.
constexpr Direction kResumeOrder[Play_Area::kDirections] = {
    Play_Area::Top,      Play_Area::Down,  Play_Area::Left_up,   Play_Area::Left,
    Play_Area::Left_down, Play_Area::Right_up, Play_Area::Right, Play_Area::Right_down,
};

/// Off the screen: the zones and markers while paused, the menu items after resume.
constexpr engine::Vec2 kZonesParked{10000, 10000};
constexpr engine::Vec2 kItemsParked{100000, 10000};

constexpr int kPauseMenuZ = 20;
constexpr engine::Vec2 kPauseMenuAt{2, 5};
constexpr const char* kPauseMenuImages[] = {"Paused.png", "Btn_Resume.png", "Btn_Restart.png", "Btn_Home.png"};

}  // namespace

std::unique_ptr<engine::MenuItem> Play_Area::Make_Item(const char* name, const char* image, engine::Vec2 at,
                                                       float scale, void (Play_Area::*chosen)(engine::MenuItem&)) {
    auto item = chosen ? engine::MenuItem::create(engine(), image, image, this, chosen)
                       : engine::MenuItem::create(engine(), image, image);
    item->setName(name);
    Design().place(*item, at.x, at.y);
    Design().scale(*item, scale);
    return item;
}

void Play_Area::Prepare_Pause() {
    engine().prepareImage(Pause_Bg->imageFile());
    for (const char* image : kPauseMenuImages) engine().prepareImage(image);
}

void Play_Area::Pause_Game() {
    const design::Scaler design = Design();
    engine().pause();
    Pause_Bg->setVisible(true);
    Play_Effect(engine().audio(), "game_pouse.mp3");
    for (engine::Sprite* zone : Killer_4) zone->setPosition(design.at(kZonesParked));
    for (engine::Sprite* marker : Killer_5) marker->setPosition(design.at(kZonesParked));

    auto title = Make_Item("Paused_Img", kPauseMenuImages[0], {512, 384}, 1, nullptr);
    auto resume = Make_Item("Resume_Btn", kPauseMenuImages[1], {500, 430}, 1, &Play_Area::Resume_game);
    auto restart = Make_Item("Restart_Btn", kPauseMenuImages[2], {500, 330}, 1, &Play_Area::restartgame);
    auto home = Make_Item("Home_Btn", kPauseMenuImages[3], {500, 230}, 1, &Play_Area::clickedHomePopup);
    Paused_Img = title.get();
    Resume_Btn = resume.get();
    Restart_Btn = restart.get();
    Home_Btn = home.get();

    auto menu =
        engine::Menu::create(engine(), std::move(title), std::move(resume), std::move(restart), std::move(home));
    menu->setName("Pause_Menu");
    design.place(*menu, kPauseMenuAt.x, kPauseMenuAt.y);
    Pause_Menu = add(std::move(menu), kPauseMenuZ);
}

void Play_Area::Resume_game(engine::MenuItem& /*item*/) {
    const design::Scaler design = Design();
    Play_Effect(engine().audio(), "other button.mp3");
    engine::log("Resume_game");
    engine().resume();
    Pause_Bg->setVisible(false);
    for (engine::MenuItem* item : {Paused_Img, Resume_Btn, Restart_Btn, Home_Btn})
        item->setPosition(design.at(kItemsParked));
    for (Direction d : kResumeOrder) Killer_4[d]->setPosition(design.at(kZonePoint[d]));
    for (Direction d : kResumeOrder) Killer_5[d]->setPosition(design.at(kZonePoint[d]));
}

void Play_Area::restartgame(engine::MenuItem& /*item*/) {
    Play_Effect(engine().audio(), "other button.mp3");
    Pause_Bg->setVisible(false);
    engine::log("restartgame");
    engine().resume();
    // The game's end may still be due (a pause in the last 0.2 s before it); firing in
    // this frame's update it would pause the engine again, and the new game would
    // start frozen for good.
    unscheduleAll();
    scenes::goToGame(engine());
}

bool Play_Area::Is_In_Play() const {
    // Paused covers both the pause menu and the score board.
    if (engine().isPaused()) return false;
    // The board's buttons and the pause menu's restart and home resume the engine and
    // leave the scene only at the start of the next frame. A second finger lifted on
    // the pause area in between must not pause the engine again: the next scene would
    // start frozen.
    const bool pauseMenuUp = Paused_Img != nullptr && Paused_Img->position() != Design().at(kItemsParked);
    return Game_Phase() != Phase::Over && !pauseMenuUp;
}
