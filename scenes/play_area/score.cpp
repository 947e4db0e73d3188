// What the shots earn: points with their popup, the saved score and best score,
// the board's lines, the wrong-shot popup and markers, and the milestone banners.

#include <cstdio>
#include <memory>
#include <string>

#include "platform/engine/action.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "scenes/game_globals.h"
#include "scenes/play_area/play_area.h"

namespace {

constexpr int kPointsPerHit = 5;
constexpr int kPopupZ = 10;
constexpr double kPopupRise = 0.5;
constexpr double kGameOverDelay = 0.2;
constexpr double kBannerFlight = 1.5;
constexpr engine::Vec2 kBannerEnd{530, 900};

/// A new popup at the touch that rises 50 screen units plus Scale_Y, then vanishes.
/// It stays in the layer, faded out, until the scene is replaced.
engine::Sprite* Raise_Popup(Play_Area& area, const char* image, const char* name, const engine::Touch& touch) {
    const engine::Vec2 at = touch.getLocation();
    auto popup = engine::Sprite::create(area.engine(), image);
    popup->setName(name);
    popup->setPosition(at);
    engine::Sprite* raw = area.add(std::move(popup), kPopupZ);
    raw->runAction(engine::Sequence::create(
        engine::MoveTo::create(kPopupRise, {at.x, at.y + 50.0f + area.Scale_Y}), engine::FadeOut::create(0.0)));
    return raw;
}

}  // namespace

std::string Play_Area::Two_Digits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

void Play_Area::Show_isScore(engine::Touch& touch) {
    engine::Settings& store = engine().settings();
    Score += kPointsPerHit;
    Saved_Score = Score;
    Points_Popup = Raise_Popup(*this, "5_points.png", "Points_Popup", touch);
    Score_Label->setString(Two_Digits(Score));

    store.setInt(saved_key::kScore, Saved_Score);
    Saved_Score = store.getInt(saved_key::kScore);
    engine::log("Is_Score===%d", Saved_Score);
    Board_Score_Label->setString(Two_Digits(Saved_Score));

    // A score that equals the best is written again; a lower one only re-reads it.
    if (Saved_Score >= Is_High_Score) store.setInt(saved_key::kHighScore, Saved_Score);
    Is_High_Score = store.getInt(saved_key::kHighScore);
    engine::log("Is_High_Score===%d", Is_High_Score);
    Board_Best_Label->setString(Two_Digits(Is_High_Score));

    Board_Kills_Label->setString(Two_Digits(Positive_Count));
}

void Play_Area::Show_isNagative_Score(engine::Touch& touch) {
    Wrong_Popup = Raise_Popup(*this, "Worng_img.png", "Wrong_Popup", touch);
}

void Play_Area::Check_Wrong_Shots() {
    // The markers fill from the left, one per wrong shot; a fourth matches none.
    if (Negative_Count < 1 || Negative_Count > kLastWrongShot) return;
    const bool last = Negative_Count == kLastWrongShot;
    if (last) engine::log("Game Over");
    Wrong_Img[Negative_Count - 1]->setVisible(true);
    // Asked again while pending, the timer keeps its first deadline.
    if (last) {
        Prepare_Score_Board();
        engine().prepareImage(Pause_Bg->imageFile());  // this ending dims the field under the board
        scheduleOnce(&Play_Area::Game_Over, kGameOverDelay);
    }
}

void Play_Area::Check_Milestones() {
    for (int i = 0; i < kMilestones; ++i) {
        if (Positive_Count != kMilestoneTable[i].hits) continue;
        engine::log("Kild %d Rober", kMilestoneTable[i].hits);
        // Asked again on its way, the banner keeps its pace: a second move would start
        // the whole flight time over from where the banner is and slow it down.
        engine::Sprite* banner = Milestone_Img[i];
        if (i + 1 < kMilestones) engine().prepareImage(kMilestoneTable[i + 1].image);
        if (banner->runningActions() == 0)
            banner->runAction(engine::MoveTo::create(kBannerFlight, Design().at(kBannerEnd)));
        return;
    }
}
