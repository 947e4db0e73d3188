#include "scenes/main_menu/main_screen.h"

#include "platform/engine/action.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/services/services.h"
#include "scenes/game_globals.h"
#include "scenes/scene_flow.h"
#include "scenes/two_phase.h"

namespace {

/// What a node of the menu does once it is placed.
enum class Start { Shown, Pulse, Blink, Hidden };

struct NodeSpec {
    engine::Sprite* MainScreen::*field;
    const char* name;
    const char* image;
    float x, y;  // design position
    Start start;
};

// In the order they are made, which is also the order they are drawn.
constexpr NodeSpec kNodes[] = {
    {&MainScreen::Menu_Bg, "Menu_Bg", "Main_Bg.png", 512, 384, Start::Shown},
    {&MainScreen::Cop_Img, "Cop_Img", "Cop.png", 182, 236, Start::Shown},
    {&MainScreen::Killer_Img, "Killer_Img", "Killer.png", 760, 232, Start::Shown},
    {&MainScreen::Title_Img, "Title_Img", "Vantrell.png", 263, 658, Start::Pulse},
    {&MainScreen::Vs_Img, "Vs_Img", "vs.png", 527, 576, Start::Blink},
    {&MainScreen::Robbers_Img, "Robbers_Img", "Robbers.png", 786, 526, Start::Pulse},
    {&MainScreen::Play_Btn, "Play_Btn", "Play.png", 489, 210, Start::Shown},
    {&MainScreen::More_Games_Btn, "More_Games_Btn", "MoreGames_btn.png", 480, 70, Start::Shown},
    {&MainScreen::Sound_Btn, "Sound_Btn", "Sound.png", 800, 94, Start::Shown},
    {&MainScreen::Fire_Left_Img, "Fire_Left_Img", "Fire_Left.png", 400, 367, Start::Hidden},
};

/// A button dips to `dip` x m and comes back to m, each step taking `seconds`.
struct ButtonPress {
    double seconds;
    float dip;
};
constexpr ButtonPress kMenuButtonPress{0.1, 0.9f};   // play and more games
constexpr ButtonPress kSoundButtonPress{0.2, 0.95f};  // the sound switch

/// The skyline beyond the field on a screen of another shape.
constexpr const char* kWideBackground = "Main_Bg_Wide.png";

/// The game the play button starts fades in over this long.
constexpr double kGameFadeIn = 1.0;

/// Swings a title sprite between 1.05 and 1.0 forever, starting from its current scale.
std::unique_ptr<engine::Action> titlePulse() {
    return engine::RepeatForever::create(
        engine::Sequence::create(engine::ScaleTo::create(1.0, 1.05f), engine::ScaleTo::create(1.0, 1.0f)));
}

std::unique_ptr<engine::Action> vsBlink() { return engine::RepeatForever::create(engine::Blink::create(3.0, 3)); }

/// True when the point (in the layer's space) lies in the sprite's box.
bool hit(const engine::Sprite* sprite, engine::Vec2 point) {
    return sprite && sprite->boundingBox().containsPoint(point);
}

}  // namespace

std::unique_ptr<engine::Scene> MainScreen::createScene(engine::Engine& engine) {
    prepareImages(engine);  // asked for again where they were decoded ahead, they stay
    // A screen of another shape shows the menu's own skyline, wider, around it.
    return scenes::sceneWith(engine, create(engine), [](const MainScreen& layer) {
        return engine::Backdrop{kWideBackground, layer.Scale_Y, nullptr};
    });
}

std::unique_ptr<MainScreen> MainScreen::create(engine::Engine& engine) {
    return scenes::setUp(std::unique_ptr<MainScreen>(new MainScreen(engine)), "MainScreen");
}

void MainScreen::prepareImages(engine::Engine& engine) {
    for (const NodeSpec& spec : kNodes) engine.prepareImage(spec.image);
    engine.prepareImage(MUSIC == 1 ? "Sound.png" : "Mute.png");
    if (engine.renderer() && engine.renderer()->hasMargins()) engine.prepareImage(kWideBackground);
}

MainScreen::~MainScreen() = default;

bool MainScreen::init() {
    if (!Layer::init()) return false;
    engine::Engine& eng = engine();

    const engine::Size visible = eng.visibleSize();
    Scale_X = visible.width / design::kWidth;
    Scale_Y = visible.height / design::kHeight;

    listenToTouches();

    // The music starts whatever the sound switch says; its volume follows below.
    eng.audio().stopAllEffects();
    eng.audio().playBackgroundMusic("Music_Background.mp3", true);

    const design::Scaler layout = Design();
    for (const NodeSpec& spec : kNodes) {
        engine::Sprite* sprite = add(engine::Sprite::create(eng, spec.image));
        sprite->setName(spec.name);
        layout.scale(*sprite, 1.0f);
        layout.place(*sprite, spec.x, spec.y);
        this->*spec.field = sprite;
        switch (spec.start) {
            case Start::Shown: break;
            case Start::Pulse: sprite->runAction(titlePulse()); break;
            case Start::Blink: sprite->runAction(vsBlink()); break;
            case Start::Hidden: sprite->setVisible(false); break;
        }
    }

    Show_Sound_State();

    services::GameServices& analytics = services::get();
    analytics.setDispatchInterval(1);
    analytics.setScreenName("Vantrell");
    return true;
}

void MainScreen::Show_Sound_State() {
    const bool on = MUSIC == 1;
    const float volume = on ? 1.0f : 0.0f;
    engine::Audio& audio = engine().audio();
    audio.setEffectsVolume(volume);
    audio.setBackgroundMusicVolume(volume);
    Sound_Btn->setTexture(on ? "Sound.png" : "Mute.png");
}

void MainScreen::Press_Button(engine::Sprite& button, double seconds, float dip) const {
    const float m = (Scale_X + Scale_Y) / 2;
    button.runAction(
        engine::Sequence::create(engine::ScaleTo::create(seconds, dip * m), engine::ScaleTo::create(seconds, m)));
}

bool MainScreen::onTouchBegan(engine::Touch& touch) {
    const engine::Vec2 at = worldToNode(touch.getLocation());
    // Each test runs on its own: a touch inside several boxes runs every one that matches.
    if (hit(More_Games_Btn, at)) {
        services::get().sendEvent("BtnClick", "ManuClose", "Hello", 0);
        Press_Button(*More_Games_Btn, kMenuButtonPress.seconds, kMenuButtonPress.dip);
    }
    if (hit(Play_Btn, at)) {
        Play_Effect(engine().audio(), "play_btn.mp3");
        Press_Button(*Play_Btn, kMenuButtonPress.seconds, kMenuButtonPress.dip);
        scenes::goToGame(engine(), kGameFadeIn);
    }
    if (hit(Sound_Btn, at)) {
        engine::log("Sound_btn_sp");
        Press_Button(*Sound_Btn, kSoundButtonPress.seconds, kSoundButtonPress.dip);
        MUSIC = MUSIC == 1 ? 0 : 1;
        Show_Sound_State();
        // Switching the sound off is silent; switching it on clicks.
        Play_Effect(engine().audio(), "other button.mp3");
    }
    if (hit(Cop_Img, at)) Fire_Left_Img->setVisible(true);
    return true;
}

void MainScreen::onTouchMoved(engine::Touch&) {}

void MainScreen::onTouchEnded(engine::Touch& touch) {
    const engine::Vec2 at = worldToNode(touch.getLocation());
    if (hit(Cop_Img, at)) Fire_Left_Img->setVisible(false);
    engine::log("Toched Ended...:Point(POSX*%3.0f,POSY*%3.0f)", double(touch.getLocation().x),
                double(touch.getLocation().y));
}
