#include "app/app_delegate.h"

#include "app/store_link.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/services/services.h"
#include "scenes/game_globals.h"
#include "scenes/scene_flow.h"

namespace {

// Every effect the game plays, decoded once so that each sounds in the frame it is asked for.
constexpr const char* kEffects[] = {"play_btn.mp3", "other button.mp3", "game_pouse.mp3", "Shout_bulets.mp3"};

/// Marks the first launch, loads the best score and clears the saved score.
void loadSavedSettings(engine::Settings& store) {
    if (!store.getBool(saved_key::kRunMoreThanOnce)) {
        store.setBool(saved_key::kRunMoreThanOnce, true);
        // A store that already holds a best score keeps it, even without the flag.
        if (!store.has(saved_key::kHighScore)) store.setInt(saved_key::kHighScore, Is_High_Score);
    }
    Is_High_Score = store.getInt(saved_key::kHighScore);
    engine::log("Is_High_Score===%d", Is_High_Score);
    store.setInt(saved_key::kScore, Is_Score);
}

}  // namespace

AppDelegate::AppDelegate(bool startInGame) : startInGame_(startInGame) {}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching() {
    engine::Engine& eng = engine();
    if (!eng.hasSurface()) eng.createSurface("My Game");
    eng.setAnimationInterval(1.0 / 60);
    for (const char* effect : kEffects) eng.audio().preloadEffect(effect);
    services::setStorePageLink(app::storePageLink());
    if (startInGame_) {
        loadSavedSettings(eng.settings());
        scenes::startWithGame(eng);
        return true;
    }
    scenes::startWithMenu(eng);
    loadSavedSettings(eng.settings());
    return true;
}

void AppDelegate::applicationDidEnterBackground() { engine().stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { engine().startAnimation(); }

engine::SurfaceAttributes AppDelegate::surfaceAttributes() const {
    engine::SurfaceAttributes attributes;
    attributes.red = 8;
    attributes.green = 8;
    attributes.blue = 8;
    attributes.alpha = 8;
    attributes.depth = 24;
    attributes.stencil = 8;
    return attributes;
}
