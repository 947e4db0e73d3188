// Robber waves: the wave timer arms single, pair and group waves at the pace the
// good hits set; each wave picks a pattern at random and brings its robbers in.

#include <cstdint>
#include <iterator>

#include "platform/engine/action.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "scenes/play_area/play_area.h"

namespace {

using Wave_Fn = void (Play_Area::*)(float);
using Entry_Fn = void (Play_Area::*)();
using engine::Vec2;

constexpr double kWaveTick = 0.5;
constexpr double kEntrySeconds = 0.1;
constexpr float kZoneScale = 0.6f;

constexpr Wave_Fn kSingle = &Play_Area::Kill_of_Robber;
constexpr Wave_Fn kPair = &Play_Area::Kill_of_Robber_2;
constexpr Wave_Fn kGroup = &Play_Area::Kill_of_Robber_3;

struct Wave_Request {
    Wave_Fn wave = nullptr;
    double delay = 0;
};

/// A range of good hits, its log line and the one-shots it arms, in order.
struct Tier {
    int low, high;  // inclusive
    const char* line;
    Wave_Request requests[3];
};

// The three top tiers share one log line. Above the last tier no wave is armed.
constexpr Tier kTiers[] = {
    {0, 9, "Positive_Count >= 0", {{kSingle, 2.0}}},
    {10, 19, "Positive_Count >= 10", {{kSingle, 1.5}}},
    {20, 29, "Positive_Count >= 20", {{kSingle, 1.0}, {kPair, 0.7}}},
    {30, 69, "Positive_Count >= 30", {{kSingle, 0.7}, {kPair, 0.7}}},
    {70, 99, "Positive_Count >= 70", {{kPair, 0.7}, {kSingle, 0.5}, {kGroup, 1.5}}},
    {100, 149, "Positive_Count >= 100", {{kPair, 0.7}, {kSingle, 0.5}, {kGroup, 0.7}}},
    {150, 299, "Positive_Count >= 125", {{kPair, 0.5}, {kSingle, 0.5}, {kGroup, 0.5}}},
    {300, 399, "Positive_Count >= 125", {{kPair, 0.5}, {kSingle, 0.5}, {kGroup, 1.0}}},
    {400, 100000, "Positive_Count >= 125", {{kPair, 0.7}, {kSingle, 0.5}, {kGroup, 0.7}}},
};

/// The single robbers' entries, in Direction order.
constexpr Entry_Fn kSingleEntries[Play_Area::kDirections] = {
    &Play_Area::call_Top_Robber,      &Play_Area::call_Down_Robber,      &Play_Area::call_Left_Robber,
    &Play_Area::call_Left_up_Robber,  &Play_Area::call_Left_down_Robber, &Play_Area::call_Right_Robber,
    &Play_Area::call_Right_up_Robber, &Play_Area::call_Right_down_Robber,
};

/// The entries one pair or group pattern makes, in the order the robbers enter.
struct Pattern {
    int count;
    Entry_Fn entries[3];
};

constexpr Pattern kPairPatterns[] = {
    {2, {&Play_Area::call_Top_Robber_2, &Play_Area::call_Right_down_Robber_2}},
    {2, {&Play_Area::call_Left_Robber_2, &Play_Area::call_Right_Robber_2}},
    {2, {&Play_Area::call_Left_down_Robber_2, &Play_Area::call_Right_up_Robber_2}},
    {2, {&Play_Area::call_Down_Robber_2, &Play_Area::call_Left_up_Robber_2}},
};

constexpr Pattern kGroupPatterns[] = {
    {3, {&Play_Area::call_Top_Robber_3, &Play_Area::call_Right_down_Robber_3, &Play_Area::call_Left_Robber_3}},
    {3, {&Play_Area::call_Left_down_Robber_3, &Play_Area::call_Right_up_Robber_3, &Play_Area::call_Right_Robber_3}},
    {2, {&Play_Area::call_Down_Robber_3, &Play_Area::call_Left_up_Robber_3}},
};

/// Where a robber stops; the group's upper corners stand lower than the others'.
struct Stop_Point {
    Vec2 singles_and_pairs;
    Vec2 groups;
};

constexpr Stop_Point kStopPoints[Play_Area::kDirections] = {
    {{551, 650}, {551, 650}},  // Top
    {{543, 160}, {543, 160}},  // Down
    {{174, 423}, {174, 423}},  // Left
    {{183, 609}, {183, 570}},  // Left_up
    {{188, 192}, {188, 192}},  // Left_down
    {{855, 445}, {855, 445}},  // Right
    {{867, 626}, {867, 580}},  // Right_up
    {{867, 172}, {867, 172}},  // Right_down
};

/// A uniform pick in [0, count), or -1 when there is nothing to pick from.
int Pick(engine::Random& random, int count) {
    if (count <= 0) return -1;
    const std::uint32_t n = random.next();
    return static_cast<int>(n % static_cast<std::uint32_t>(count));
}

}  // namespace

void Play_Area::call_kild_rober() {
    engine::log("call_kild_rober()");
    schedule(&Play_Area::Call_Kild_Rober, kWaveTick);
}

void Play_Area::Call_Kild_Rober(float) {
    engine::log("Call_Kild_Rober(...)");
    for (const Tier& tier : kTiers) {
        if (Positive_Count < tier.low || Positive_Count > tier.high) continue;
        engine::log("%s", tier.line);
        for (const Wave_Request& request : tier.requests)
            if (request.wave) scheduleOnce(request.wave, request.delay);
    }
}

void Play_Area::Kill_of_Robber(float) {
    engine::log("Kill_of_Robber(...)");
    Random_Img = Pick(Game_Random, Single_Pattern_Count);
    engine::log("Random img ====%d", Random_Img);
    if (Random_Img < 0 || Random_Img >= kDirections) return;
    Attack_Flag[Random_Img] = 1;
    // Called through a copy: GCC 12's sanitizer miscompiles a call through an indexed member pointer.
    const Entry_Fn enter = kSingleEntries[Random_Img];
    (this->*enter)();
}

void Play_Area::Kill_of_Robber_2(float) {
    engine::log("Kill_of_Robber_2(...)");
    Random_Img = Pick(Game_Random, Pair_Pattern_Count);
    engine::log("Random img_2 ====%d", Random_Img);
    if (Random_Img < 0 || Random_Img >= int(std::size(kPairPatterns))) return;
    const Pattern& pattern = kPairPatterns[Random_Img];
    for (int i = 0; i < pattern.count; ++i) {
        const Entry_Fn enter = pattern.entries[i];
        (this->*enter)();
    }
}

void Play_Area::Kill_of_Robber_3(float) {
    engine::log("Kill_of_Robber_3(...)");
    Random_Img = Pick(Game_Random, Triple_Pattern_Count);
    engine::log("Random img_3 ====%d", Random_Img);
    if (Random_Img < 0 || Random_Img >= int(std::size(kGroupPatterns))) return;
    const Pattern& pattern = kGroupPatterns[Random_Img];
    for (int i = 0; i < pattern.count; ++i) {
        const Entry_Fn enter = pattern.entries[i];
        (this->*enter)();
    }
}

void Play_Area::Enter_Robber(Robber_Set set, Direction d) {
    engine::Sprite* const* robbers = set == Single_Set ? Killer_1 : set == Pair_Set ? Killer_2 : Killer_3;
    engine::Sprite* robber = robbers[d];
    const Vec2 stop = set == Group_Set ? kStopPoints[d].groups : kStopPoints[d].singles_and_pairs;
    robber->setVisible(true);
    robber->runAction(engine::MoveTo::create(kEntrySeconds, Design().at(stop)));
    engine().prepareImage(Cop_Pose[d]->imageFile());  // the cop turns this way to shoot him
    Killer_5[d]->setScale(0);  // a robber stands in d
    // The zones shrink to the robbers' standing size, on every screen alike.
    for (engine::Sprite* zone : Killer_4) Design().scale(*zone, kZoneScale);
}

engine::Rect Play_Area::Standing_Robber_Box(Direction d) const {
    if (!Robber_Stands(d)) return {};
    const Robber_Set sets[] = {Single_Set, Pair_Set, Group_Set};
    const engine::Sprite* const* robbers[] = {Killer_1, Killer_2, Killer_3};
    for (int s = 0; s < 3; ++s) {
        const engine::Sprite* robber = robbers[s][d];
        if (!robber->isVisible()) continue;
        const Vec2 stop = sets[s] == Group_Set ? kStopPoints[d].groups : kStopPoints[d].singles_and_pairs;
        const Vec2 centre = nodeToWorld().apply(Design().at(stop));
        const engine::Size size = robber->worldBoundingBox().size;
        // Only the part of his picture where he is drawn: the rest is clear.
        const engine::Texture picture = engine().image(robber->imageFile());
        const engine::Renderer* renderer = engine().renderer();
        if (!renderer || picture.width <= 0 || picture.height <= 0)
            return {{centre.x - size.width / 2, centre.y - size.height / 2}, size};
        const engine::Rect part = renderer->shownPart(picture);
        const float sx = size.width / float(picture.width), sy = size.height / float(picture.height);
        return {{centre.x - size.width / 2 + part.origin.x * sx, centre.y - size.height / 2 + part.origin.y * sy},
                {part.size.width * sx, part.size.height * sy}};
    }
    return {};
}

void Play_Area::call_Top_Robber() { Enter_Robber(Single_Set, Top); }
void Play_Area::call_Down_Robber() { Enter_Robber(Single_Set, Down); }
void Play_Area::call_Left_Robber() { Enter_Robber(Single_Set, Left); }
void Play_Area::call_Left_up_Robber() { Enter_Robber(Single_Set, Left_up); }
void Play_Area::call_Left_down_Robber() { Enter_Robber(Single_Set, Left_down); }
void Play_Area::call_Right_Robber() { Enter_Robber(Single_Set, Right); }
void Play_Area::call_Right_up_Robber() { Enter_Robber(Single_Set, Right_up); }
void Play_Area::call_Right_down_Robber() { Enter_Robber(Single_Set, Right_down); }

void Play_Area::call_Top_Robber_2() { Enter_Robber(Pair_Set, Top); }
void Play_Area::call_Down_Robber_2() { Enter_Robber(Pair_Set, Down); }
void Play_Area::call_Left_Robber_2() { Enter_Robber(Pair_Set, Left); }
void Play_Area::call_Left_up_Robber_2() { Enter_Robber(Pair_Set, Left_up); }
void Play_Area::call_Left_down_Robber_2() { Enter_Robber(Pair_Set, Left_down); }
void Play_Area::call_Right_Robber_2() { Enter_Robber(Pair_Set, Right); }
void Play_Area::call_Right_up_Robber_2() { Enter_Robber(Pair_Set, Right_up); }
void Play_Area::call_Right_down_Robber_2() { Enter_Robber(Pair_Set, Right_down); }

void Play_Area::call_Top_Robber_3() { Enter_Robber(Group_Set, Top); }
void Play_Area::call_Down_Robber_3() { Enter_Robber(Group_Set, Down); }
void Play_Area::call_Left_Robber_3() { Enter_Robber(Group_Set, Left); }
void Play_Area::call_Left_up_Robber_3() { Enter_Robber(Group_Set, Left_up); }
void Play_Area::call_Left_down_Robber_3() { Enter_Robber(Group_Set, Left_down); }
void Play_Area::call_Right_Robber_3() { Enter_Robber(Group_Set, Right); }
void Play_Area::call_Right_up_Robber_3() { Enter_Robber(Group_Set, Right_up); }
void Play_Area::call_Right_down_Robber_3() { Enter_Robber(Group_Set, Right_down); }
