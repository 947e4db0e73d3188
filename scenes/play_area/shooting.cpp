// Touches: aiming at the eight zones, good hits and wrong shots, the cop's poses,
// the muzzle flashes and the blood. The end of a touch is where the pause area is
// tested and the robber strike is armed again.

#include <memory>

#include "platform/engine/action.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "scenes/game_globals.h"
#include "scenes/play_area/play_area.h"

namespace {

using Direction = Play_Area::Direction;

/// Where the robbers of a direction wait, hidden, after they were shot at.
constexpr engine::Vec2 kWaitingPoint[Play_Area::kDirections] = {
    {551, 850}, {543, -210}, {-310, 423}, {-310, 590}, {-310, 192}, {1230, 445}, {1230, 610}, {1230, 172},
};

/// How long a direction's muzzle flash blinks; Remove_Bolets waits as long.
constexpr double kFlashTime[Play_Area::kDirections] = {0.2, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3};

/// The cop's pose operation of each direction.
constexpr void (Play_Area::*kPoses[Play_Area::kDirections])() = {
    &Play_Area::call_Top_Cops,      &Play_Area::call_Down_Cops,      &Play_Area::call_Left_Cops,
    &Play_Area::call_Left_up_Cops,  &Play_Area::call_Left_down_Cops, &Play_Area::call_Right_Cops,
    &Play_Area::call_Right_up_Cops, &Play_Area::call_Right_down_Cops,
};

constexpr float kNoRobber = 0.6f;
constexpr double kBloodTime = 0.3;
constexpr int kFlashBlinks = 2;

/// One shot at direction d: flag it, resolve it, then the feedback every shot has.
void Fire_At(Play_Area& area, Direction d, engine::Touch& touch) {
    for (int& flag : area.Touch_Flag) flag = 0;
    area.Touch_Flag[d] = 1;
    area.Touch_cops();
    if (area.Robber_Stands(d)) {
        area.Blood[d]->runAction(
            engine::Sequence::create(engine::ScaleTo::create(0.2, 1.0f), engine::ScaleTo::create(0.3, 1.1f)));
        area.Show_isScore(touch);
    } else {
        ++area.Negative_Count;
        area.Show_isNagative_Score(touch);
    }
    Play_Effect(area.engine().audio(), "Shout_bulets.mp3");
    area.Fire[d]->setVisible(true);
    area.Fire[d]->runAction(engine::Blink::create(kFlashTime[d], kFlashBlinks));
    area.scheduleOnce(&Play_Area::Remove_Bolets, kFlashTime[d]);
}

}  // namespace

bool Play_Area::onTouchBegan(engine::Touch& touch) {
    unschedule(&Play_Area::Call_Kild_Cops);
    unschedule(&Play_Area::Final_Call_Kild_Cops);
    const engine::Vec2 at = touch.getLocation();
    if (Is_In_Play() && Start_Img->boundingBox().containsPoint(at)) Prepare_Pause();  // lifted here, it pauses
    // Every zone is tested on its own: a touch where two zones overlap fires at both.
    for (int d = 0; d < kDirections; ++d) {
        if (Killer_4[d]->boundingBox().containsPoint(at)) Fire_At(*this, static_cast<Direction>(d), touch);
    }
    Check_Wrong_Shots();
    Check_Milestones();
    return true;
}

void Play_Area::onTouchMoved(engine::Touch& /*touch*/) {}

void Play_Area::onTouchEnded(engine::Touch& touch) {
    const engine::Vec2 at = touch.getLocation();
    engine::log("Toched Ended...:Point(POSX*%3.0f,POSY*%3.0f)", double(at.x), double(at.y));
    if (Is_In_Play() && Start_Img->boundingBox().containsPoint(at)) Pause_Game();
    for (int d = 0; d < kDirections; ++d) {
        if (Touch_Flag[d] != 1) continue;
        Killer_5[d]->setScale(kNoRobber);
        Touch_Flag[d] = 0;
    }
    call_kild_cops();
}

void Play_Area::Touch_cops() {
    const design::Scaler design = Design();
    for (int d = 0; d < kDirections; ++d) {
        if (Touch_Flag[d] != 1) continue;
        for (engine::Sprite* robber : {Killer_1[d], Killer_2[d], Killer_3[d]}) {
            robber->setPosition(design.at(kWaitingPoint[d]));
            robber->setVisible(false);
        }
        // Called through a copy: GCC 12's sanitizer miscompiles a call through an indexed member pointer.
        const auto pose = kPoses[d];
        (this->*pose)();
        if (Robber_Stands(static_cast<Direction>(d))) {
            ++Positive_Count;
            for (int b = 0; b < kDirections; ++b) Blood[b]->setVisible(b == d);
            scheduleOnce(&Play_Area::Remove_Blood, kBloodTime);
        }
    }
    engine::log("Positive_Count===%d", Positive_Count);
}

void Play_Area::Turn_Cop(Direction d) {
    engine::log("call_%s_Cops", kDirectionNames[d]);
    Cop_Idle->setVisible(false);
    for (int p = 0; p < kDirections; ++p) Cop_Pose[p]->setVisible(p == d);
}

void Play_Area::call_Top_Cops() { Turn_Cop(Top); }
void Play_Area::call_Down_Cops() { Turn_Cop(Down); }
void Play_Area::call_Left_Cops() { Turn_Cop(Left); }
void Play_Area::call_Left_up_Cops() { Turn_Cop(Left_up); }
void Play_Area::call_Left_down_Cops() { Turn_Cop(Left_down); }
void Play_Area::call_Right_Cops() { Turn_Cop(Right); }
void Play_Area::call_Right_up_Cops() { Turn_Cop(Right_up); }
void Play_Area::call_Right_down_Cops() { Turn_Cop(Right_down); }

void Play_Area::Remove_Bolets(float /*dt*/) {
    engine::log("Die_of_Cops(...)");
    for (engine::Sprite* flash : Fire) flash->setVisible(false);
}

void Play_Area::Remove_Blood(float /*dt*/) {
    engine::log("Die_of_Cops(...)");
    for (engine::Sprite* blood : Blood) blood->setVisible(false);
}
