// The robber strike: the time since the last touch ended runs out, a single
// robber strikes, and unless a touch begins within the death countdown the cop
// is killed and the game ends on the score board.

#include <climits>
#include <iterator>

#include "platform/engine/action.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/services/services.h"
#include "scenes/play_area/play_area.h"

namespace {

constexpr double kOpeningCountdown = 5.0;
constexpr double kDeathCountdown = 0.3;

/// The strike interval for good hits up to `most` (inclusive).
struct Strike_Tier {
    int most;
    double interval;
};

// The tier from 300 to 399 is slower than those on either side of it.
constexpr Strike_Tier kStrikeTiers[] = {
    {19, 2.5}, {29, 2.0}, {69, 1.7}, {79, 1.5}, {99, 1.0},
    {199, 0.5}, {299, 0.3}, {399, 1.7}, {449, 0.5}, {INT_MAX, 0.3},
};

double Strike_Interval(int good_hits) {
    for (const Strike_Tier& tier : kStrikeTiers)
        if (good_hits <= tier.most) return tier.interval;
    return kStrikeTiers[std::size(kStrikeTiers) - 1].interval;
}

}  // namespace

void Play_Area::init_kild_cops() { schedule(&Play_Area::Call_Kild_Cops, kOpeningCountdown); }

void Play_Area::call_kild_cops() {
    engine::log("call_kild_cops()");
    schedule(&Play_Area::Final_Call_Kild_Cops, Strike_Interval(Positive_Count));
}

void Play_Area::Final_Call_Kild_Cops(float) {
    // A countdown already running only gets its interval set again: the deadline stays.
    schedule(&Play_Area::Call_Kild_Cops, kDeathCountdown);

    int striker = -1;
    for (int d = 0; d < kDirections; ++d) {
        if (Attack_Flag[d] == 1) {
            striker = d;
            break;
        }
    }
    if (striker < 0) return;
    for (int d = 0; d < kDirections; ++d)
        if (d != striker) Attack_Flag[d] = 0;
    if (striker == Right_up) Attack_Flag[Right_up] = 0;
    // Unless a touch begins in time, the board comes at the end of the countdown.
    Prepare_Score_Board();

    Killer_1[striker]->runAction(engine::Sequence::create(engine::ScaleTo::create(0.2, 1.2f),
                                                          engine::ScaleTo::create(0.1, 1.0f)));
}

void Play_Area::Call_Kild_Cops(float) {
    engine::log("Call_Kild_Cops(...)");
    Record_Result("strike");
    services::get().showFullScreenAd();
    Load_Best_Score();
    Cancel_Game_Timers();
    engine().pause();
    Clear_Field();
    Show_Score_Board();
}
