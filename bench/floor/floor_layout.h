#pragma once
// What the floor shows, as plain data: the play scene's sprites in the order the
// game makes them, where the robbers stop, and the pause menu. Design units at
// scale 1, y up. tests/bench/floor/ holds every line of it against the game
// itself, so the floor cannot drift from what it stands beside.

#include <vector>

namespace floor_layout {

struct Point {
    float x, y;
};

/// The images and points of one of the eight directions, in the game's Direction order.
struct Side {
    const char* pose;
    const char* robber;
    const char* flash;
    Point robberStart;
    int robberZ;
    Point zone, marker, blood, flashAt, stop;
};

// Top, Down, Left, Left_up, Left_down, Right, Right_up, Right_down.
inline constexpr Side kSides[8] = {
    {"Top.png", "Top_Killer.png", "Fire_Up.png", {551, 870}, 5, {545, 650}, {545, 700}, {551, 697}, {529, 612},
     {551, 650}},
    {"Front.png", "Front_Killer.png", "Fire_Front.png", {543, -210}, 5, {535, 125}, {535, 125}, {543, 163}, {493, 498},
     {543, 160}},
    {"Left.png", "Left_Killer.png", "Fire_Left.png", {-310, 423}, 4, {136, 414}, {136, 414}, {174, 423}, {331, 487},
     {174, 423}},
    {"Left_Up.png", "Left_Top_Killer.png", "Fire_Left-Up.png", {-310, 609}, 3, {140, 650}, {140, 650}, {183, 609},
     {348, 573}, {183, 609}},
    {"Left_Down.png", "Left_Down_Killer.png", "Fire_Left-Down.png", {-310, 192}, 5, {140, 120}, {140, 120},
     {188, 192}, {324, 399}, {188, 192}},
    {"Right.png", "Right_Killer.png", "Fire_Right.png", {1230, 445}, 4, {900, 425}, {900, 425}, {855, 445}, {694, 487},
     {855, 445}},
    {"Right_Up.png", "Right_Top_Killer.png", "Fire_Right_up.png", {1230, 626}, 3, {880, 650}, {880, 650}, {867, 626},
     {674, 574}, {867, 626}},
    {"Right_down.png", "Right_Down_Killer.png", "Fire_Right_down.png", {1230, 172}, 5, {880, 135}, {880, 135},
     {867, 172}, {700, 397}, {867, 172}},
};

/// The zones, the markers and the flashes are made with each side's upper corner first.
inline constexpr int kZoneOrder[8] = {0, 1, 3, 2, 4, 6, 5, 7};

inline constexpr const char* kMilestoneImages[] = {
    "Kill_10.png",  "Kill_25.png",  "Kill_50.png",  "Kill_75.png",  "Kill_100.png", "Kill_125.png", "Kill_150.png",
    "Kill_175.png", "Kill_200.png", "Kill_225.png", "Kill_250.png", "Kill_275.png", "Kill_300.png", "Kill_325.png",
    "Kill_350.png", "Kill_375.png", "Kill_400.png", "Kill_425.png", "Kill_450.png", "Kill_475.png", "Kill_500.png"};

/// What the floor animates of a sprite; the rest only stand there.
enum class Role { Still, PauseBg, Score, CopIdle, Pose, Robber, Blood, Flash };

/// One sprite of the scene. A text line has no image: its texture is drawn later.
struct Placed {
    const char* image;
    Point at;
    float scale;
    int z;
    bool shown;
    Role role = Role::Still;
    int side = -1;  // Pose, Robber, Blood and Flash: the direction
    int set = -1;   // Robber: singles, pairs, groups
};

/// The play scene's sprites in the order the game makes them.
inline std::vector<Placed> playScene() {
    std::vector<Placed> scene;
    const auto add = [&](Placed placed) { scene.push_back(placed); };
    add({"Play_Area_Bg.png", {512, 384}, 1, 0, true});
    add({"Pause_BG.png", {512, 384}, 1, 5, false, Role::PauseBg});
    add({nullptr, {944, 37}, 1, 20, true, Role::Score});
    add({"Points_img.png", {929, 35}, 1, 10, true});
    add({"Failed_text.png", {512, 384}, 1, -10, true});
    for (Point line : {Point{564, 392}, Point{559, 471}, Point{570, 313}}) add({nullptr, line, 1, 50, false});
    add({"Start.png", {512, 350}, 0.5f, -1, true});
    add({"Start.png", {512, 281}, 1, 0, true, Role::CopIdle});
    for (int d = 0; d < 8; ++d) add({kSides[d].pose, {512, 281}, 1, 0, false, Role::Pose, d});
    for (int set = 0; set < 3; ++set)
        for (int d = 0; d < 8; ++d)
            add({kSides[d].robber, kSides[d].robberStart, 1, kSides[d].robberZ, false, Role::Robber, d, set});
    const auto zoneScale = [](int d) { return d == 0 ? 0.9f : 0.7f; };
    const auto zoneZ = [](int d) { return d == 3 ? 10 : 7; };
    for (int d : kZoneOrder) add({kSides[d].robber, kSides[d].zone, zoneScale(d), zoneZ(d), false});
    for (int d : kZoneOrder) add({kSides[d].robber, kSides[d].marker, zoneScale(d), zoneZ(d), false});
    for (int d = 0; d < 8; ++d) add({"Blood.png", kSides[d].blood, 1, 0, false, Role::Blood, d});
    for (int d : kZoneOrder) add({kSides[d].flash, kSides[d].flashAt, 1, 10, false, Role::Flash, d});
    add({"Kill_Cops.png", {480, 167}, 1, 0, false});
    int banner = 0;
    for (const char* image : kMilestoneImages) {
        // The banners for 225, 325 and 425 are drawn above the score board.
        const bool above = banner == 9 || banner == 13 || banner == 17;
        add({image, {530, -100}, 0.7f, above ? 30 : 5, true});
        ++banner;
    }
    for (int i = 0; i < 3; ++i) add({"Worng_img.png", {50.0f + 50.0f * float(i), 40}, 0.5f, 25, false});
    return scene;
}

/// The pause menu as it stands on the screen: the title and its three buttons.
inline std::vector<Placed> pauseMenu() {
    return {{"Paused.png", {514, 389}, 1, 20, true},
            {"Btn_Resume.png", {502, 435}, 1, 20, true},
            {"Btn_Restart.png", {502, 335}, 1, 20, true},
            {"Btn_Home.png", {502, 235}, 1, 20, true}};
}

}  // namespace floor_layout
