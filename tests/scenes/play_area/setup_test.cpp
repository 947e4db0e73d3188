// The set-up of a game: the 99 nodes in place on three screen shapes, their
// creation and drawing order, the counters and the two timers.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "tests/helpers/play_area_fixture.h"

namespace {

using play_area_test::kDirectionNames;
using play_area_test::PlayAreaFixture;
using Dir = Play_Area::Direction;

// No real scale in the table is negative, so -1 cannot be mistaken for one.
constexpr float kUnscaled = -1;  // the node keeps the engine's scale 1 on every screen

/// What one node of the field looks like after the set-up, in design units.
struct Expected_Node {
    // Compared with the node's own name and also used as the trace label, so a failure in the long
    // loop says which node it concerns.
    std::string name;
    std::string content;  // image file, or label text
    // Measured on the 1024 x 768 design screen; the test multiplies x and y by the scale of the
    // screen under test.
    float x, y;
    float scale;  // design scale, or kUnscaled
    int z;
    bool visible;
    // The default lets sprite rows leave the field out, and the test also relies on it: a node
    // that is not a label must have 0 here.
    int font_size = 0;  // labels only
};

// What differs from one direction to the next. The start point and robber_z are shared by
// Killer_1, Killer_2 and Killer_3; the other points place the zone, marker, blood and flash of
// that direction.
struct Direction_Row {
    const char *pose, *robber, *flash;
    float start_x, start_y;
    int robber_z;
    float zone_x, zone_y, marker_x, marker_y, blood_x, blood_y, flash_x, flash_y;
};

// Rows are looked up by direction value, so their order must follow Play_Area::Direction. The
// start points lie outside the 1024 x 768 field: x of -310 or 1230 at the sides, y of 870 above
// and -210 below.
const Direction_Row kDirectionRows[Play_Area::kDirections] = {
    {"Top.png", "Top_Killer.png", "Fire_Up.png", 551, 870, 5, 545, 650, 545, 700, 551, 697, 529, 612},
    {"Front.png", "Front_Killer.png", "Fire_Front.png", 543, -210, 5, 535, 125, 535, 125, 543, 163, 493, 498},
    {"Left.png", "Left_Killer.png", "Fire_Left.png", -310, 423, 4, 136, 414, 136, 414, 174, 423, 331, 487},
    {"Left_Up.png", "Left_Top_Killer.png", "Fire_Left-Up.png", -310, 609, 3, 140, 650, 140, 650, 183, 609, 348, 573},
    {"Left_Down.png", "Left_Down_Killer.png", "Fire_Left-Down.png", -310, 192, 5, 140, 120, 140, 120, 188, 192, 324,
     399},
    {"Right.png", "Right_Killer.png", "Fire_Right.png", 1230, 445, 4, 900, 425, 900, 425, 855, 445, 694, 487},
    {"Right_Up.png", "Right_Top_Killer.png", "Fire_Right_up.png", 1230, 626, 3, 880, 650, 880, 650, 867, 626, 674,
     574},
    {"Right_down.png", "Right_Down_Killer.png", "Fire_Right_down.png", 1230, 172, 5, 880, 135, 880, 135, 867, 172,
     700, 397},
};

// Builds the name a node of a per-direction array carries, such as "Cop_Pose[Top]"; the names are
// compared exactly.
std::string named(const char* field, int d) { return std::string(field) + "[" + kDirectionNames[d] + "]"; }
std::string indexed(const char* field, int i) { return std::string(field) + "[" + std::to_string(i) + "]"; }

/// Every node the set-up makes, in the order of creation.
std::vector<Expected_Node> fieldTable() {
    // Ten single nodes come first and the loops append the rest: 8 poses, 24 robbers, 8 zones, 8
    // markers, 8 blood, 8 flashes, the fallen cop, 21 banners and 3 wrong-shot markers, 99 in all.
    // Moving a block changes the expected creation order.
    std::vector<Expected_Node> t = {
        {"Bg_Sprite", "Play_Area_Bg.png", 512, 384, 1, 0, true},
        {"Pause_Bg", "Pause_BG.png", 512, 384, 1, 5, false},
        {"Score_Label", "00", 944, 37, 1, 20, true, 30},
        {"Points_Img", "Points_img.png", 929, 35, 1, 10, true},
        {"Failed_Text", "Failed_text.png", 512, 384, 1, -10, true},
        {"Board_Score_Label", "00", 564, 392, kUnscaled, 50, false, 35},
        {"Board_Best_Label", "00", 559, 471, kUnscaled, 50, false, 35},
        {"Board_Kills_Label", "00", 570, 313, kUnscaled, 50, false, 35},
        {"Start_Img", "Start.png", 512, 350, 0.5f, -1, true},
        {"Cop_Idle", "Start.png", 512, 281, 1, 0, true},
    };
    for (int d = 0; d < Play_Area::kDirections; ++d)
        t.push_back({named("Cop_Pose", d), kDirectionRows[d].pose, 512, 281, 1, 0, false});
    // The three sets use the same picture, start point and z-order in a given direction, so only
    // the name tells their nodes apart.
    for (const char* set : {"Killer_1", "Killer_2", "Killer_3"}) {
        for (int d = 0; d < Play_Area::kDirections; ++d) {
            const Direction_Row& r = kDirectionRows[d];
            t.push_back({named(set, d), r.robber, r.start_x, r.start_y, 1, r.robber_z, false});
        }
    }
    // Zones, markers and flashes come with each side's upper corner first.
    const Dir upper_first[] = {Play_Area::Top,      Play_Area::Down,     Play_Area::Left_up, Play_Area::Left,
                               Play_Area::Left_down, Play_Area::Right_up, Play_Area::Right,   Play_Area::Right_down};
    auto zone_scale = [](Dir d) { return d == Play_Area::Top ? 0.9f : 0.7f; };
    auto zone_z = [](Dir d) { return d == Play_Area::Left_up ? 10 : 7; };
    for (Dir d : upper_first) {
        const Direction_Row& r = kDirectionRows[d];
        t.push_back({named("Killer_4", d), r.robber, r.zone_x, r.zone_y, zone_scale(d), zone_z(d), false});
    }
    // The markers repeat the scale and z-order of the zones, and their places too except at Top,
    // where the marker is at y 700 and the zone at 650.
    for (Dir d : upper_first) {
        const Direction_Row& r = kDirectionRows[d];
        t.push_back({named("Killer_5", d), r.robber, r.marker_x, r.marker_y, zone_scale(d), zone_z(d), false});
    }
    // Blood goes back to plain direction order, unlike the zones and markers before it and the
    // flashes after it.
    for (int d = 0; d < Play_Area::kDirections; ++d)
        t.push_back({named("Blood", d), "Blood.png", kDirectionRows[d].blood_x, kDirectionRows[d].blood_y, 1, 0, false});
    for (Dir d : upper_first) {
        const Direction_Row& r = kDirectionRows[d];
        t.push_back({named("Fire", d), r.flash, r.flash_x, r.flash_y, 1, 10, false});
    }
    t.push_back({"Kill_Cops_Img", "Kill_Cops.png", 480, 167, 1, 0, false});
    for (int i = 0; i < Play_Area::kMilestones; ++i) {
        // Banner 0 stands for 10 and banner i for 25 x i, so i = 1 gives 25 and i = 20 gives 500.
        // The number also selects the image, as in "Kill_225.png".
        const int kills = i == 0 ? 10 : 25 * i;
        // Banners 9, 13 and 17 are the exceptions, drawn at 30 instead of 5.
        const int z = (kills == 225 || kills == 325 || kills == 425) ? 30 : 5;
        // The banners are visible from the start, but at y -100 they wait below the screen.
        t.push_back({indexed("Milestone_Img", i), "Kill_" + std::to_string(kills) + ".png", 530, -100, 0.7f, z, true});
    }
    // The three markers stand 50 apart, at x 50, 100 and 150.
    for (int i = 0; i < 3; ++i)
        t.push_back({indexed("Wrong_Img", i), "Worng_img.png", 50.0f * float(i + 1), 40, 0.5f, 25, false});
    return t;
}

// Gives sprites and labels one comparable value. A node of another kind yields "?", which matches
// no row of the table, so the comparison fails instead of passing unnoticed.
std::string contentOf(const engine::Node& n) {
    if (auto* sprite = dynamic_cast<const engine::Sprite*>(&n)) return sprite->imageFile();
    if (auto* label = dynamic_cast<const engine::Label*>(&n)) return label->string();
    return "?";
}

struct Screen {
    float width, height;
};
// gtest finds this overload through the argument's type and uses it to print the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class SetUpOnScreen : public PlayAreaFixture, public ::testing::WithParamInterface<Screen> {};

TEST_P(SetUpOnScreen, MakesTheNinetyNineNodesInOrderAtTheirDesignPlaces) {
    const Screen screen = GetParam();
    Play_Area& area = play({screen.width, screen.height});
    // The two axes scale independently: 2048 x 768 gives sx = 2 and sy = 1. On the three screens
    // used both factors are exactly 1 or 2, so they can be compared without tolerance.
    const float sx = screen.width / 1024, sy = screen.height / 768;
    EXPECT_EQ(area.Scale_X, sx);
    EXPECT_EQ(area.Scale_Y, sy);

    const std::vector<Expected_Node> table = fieldTable();
    ASSERT_EQ(table.size(), 99u);
    // A fatal check, because the loop indexes children() by the table's length and would read past
    // the end if the set-up made fewer nodes.
    ASSERT_EQ(area.children().size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Expected_Node& e = table[i];
        const engine::Node& n = *area.children()[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(n.name(), e.name) << "made out of order";
        EXPECT_EQ(contentOf(n), e.content);
        EXPECT_EQ(n.position(), (engine::Vec2{e.x * sx, e.y * sy}));
        // Unscaled nodes must keep 1 even where sx is 2; the others multiply, so a design scale of
        // 0.5 becomes 1 across on a 2048-wide screen.
        const float want_x = e.scale == kUnscaled ? 1 : e.scale * sx;
        const float want_y = e.scale == kUnscaled ? 1 : e.scale * sy;
        EXPECT_FLOAT_EQ(n.scaleX(), want_x);
        EXPECT_FLOAT_EQ(n.scaleY(), want_y);
        EXPECT_EQ(n.zOrder(), e.z);
        EXPECT_EQ(n.isVisible(), e.visible);
        if (auto* label = dynamic_cast<const engine::Label*>(&n)) {
            EXPECT_EQ(label->fontFile(), "COASBL_.TTF");
            EXPECT_EQ(label->pointSize(), e.font_size);
            EXPECT_EQ(label->color(), (engine::Color3{0, 0, 0}));
        } else {
            // Reached for a node that is not a label; a row with a font size means that a label
            // was expected in this place.
            EXPECT_EQ(e.font_size, 0) << "expected a label";
        }
    }
}

// The design size, the same shape doubled, and a screen stretched only sideways, which is the one
// that would reveal sx and sy being swapped.
INSTANTIATE_TEST_SUITE_P(Screens, SetUpOnScreen,
                         ::testing::Values(Screen{1024, 768}, Screen{2048, 1536}, Screen{2048, 768}),
                         [](const auto& test_case) {
                             return std::to_string(int(test_case.param.width)) + "x" +
                                    std::to_string(int(test_case.param.height));
                         });

class SetUp : public PlayAreaFixture {};

// States the results as literal numbers, apart from the table's arithmetic: -310 x 2 = -620 across
// while 423 stays, and the cop is twice as wide but no taller.
TEST_F(SetUp, OnAWideScreenTheFieldStretchesSideways) {
    Play_Area& area = play({2048, 768});
    EXPECT_EQ(area.Killer_1[Play_Area::Left]->position(), (engine::Vec2{-620, 423}));
    EXPECT_EQ(area.Cop_Idle->position(), (engine::Vec2{1024, 281}));
    EXPECT_EQ(area.Cop_Idle->scaleX(), 2.0f);
    EXPECT_EQ(area.Cop_Idle->scaleY(), 1.0f);
    EXPECT_EQ(area.Board_Best_Label->scaleX(), 1.0f);
}

TEST_F(SetUp, DrawingOrderFollowsZOrderThenCreation) {
    Play_Area& area = play();
    // A lower index is drawn earlier and therefore lies beneath.
    auto drawn = [&](const char* name) { return drawIndex(area, name); };
    // Beneath the background.
    EXPECT_LT(drawn("Failed_Text"), drawn("Start_Img"));
    EXPECT_LT(drawn("Start_Img"), drawn("Bg_Sprite"));
    // At z-order 0: background, cop, poses, blood, the fallen cop.
    EXPECT_LT(drawn("Bg_Sprite"), drawn("Cop_Idle"));
    // Both have z-order 0, so only creation order decides. The checks compare the last node of one
    // group with the first of the next, here and below.
    EXPECT_LT(drawn("Cop_Idle"), drawn("Cop_Pose[Top]"));
    EXPECT_LT(drawn("Cop_Pose[Right_down]"), drawn("Blood[Top]"));
    EXPECT_LT(drawn("Blood[Right_down]"), drawn("Kill_Cops_Img"));
    // At z-order 5: the pause background beneath the robbers, the robbers beneath the banners.
    EXPECT_LT(drawn("Pause_Bg"), drawn("Killer_1[Top]"));
    // Killer_3[Right_down] is the last robber made at z-order 5 and Milestone_Img[0] the first
    // banner there, so this pair settles the order of the two groups.
    EXPECT_LT(drawn("Killer_3[Right_down]"), drawn("Milestone_Img[0]"));
    // At z-order 10: the points badge beneath the flashes.
    EXPECT_LT(drawn("Points_Img"), drawn("Fire[Top]"));
}

TEST_F(SetUp, StartsAGameWithZeroCountersAndTheTwoTimers) {
    Play_Area& area = play();
    EXPECT_EQ(area.Single_Pattern_Count, 8);
    EXPECT_EQ(area.Pair_Pattern_Count, 4);
    EXPECT_EQ(area.Triple_Pattern_Count, 3);
    EXPECT_EQ(area.Positive_Count, 0);
    EXPECT_EQ(area.Negative_Count, 0);
    EXPECT_EQ(area.Score, 0);
    for (int d = 0; d < Play_Area::kDirections; ++d) {
        EXPECT_EQ(area.Touch_Flag[d], 0);
        EXPECT_EQ(area.Attack_Flag[d], 0);
    }
    EXPECT_EQ(area.Score_Menu, nullptr);
    EXPECT_EQ(area.Pause_Menu, nullptr);
    EXPECT_EQ(area.Points_Popup, nullptr);

    EXPECT_TRUE(eng->touches().hasListener(area));
    EXPECT_EQ(intervalOf(area, &Play_Area::Call_Kild_Rober), 0.5);
    EXPECT_EQ(intervalOf(area, &Play_Area::Call_Kild_Cops), 5.0);
    // Rules out any timer besides the two whose intervals were just checked.
    EXPECT_EQ(eng->scheduler().timerCount(), 2);
    // This lower-case line is logged during the set-up; the capitalised "Call_Kild_Rober(...)"
    // looked for below comes from the timer's tick.
    EXPECT_EQ(records("log"), (std::vector<std::string>{"call_kild_rober()"}));
    EXPECT_TRUE(records("audio").empty()) << "the set-up plays nothing";

    // Neither timer fires at once: the first wave tick comes on the 30th update.
    runToUpdate(29);
    // An interval of 0.5 s is 30 updates at 60 a second, so on the 29th there must still be no
    // record, which frameOf reports as -1.
    EXPECT_EQ(frameOf("log", "Call_Kild_Rober(...)"), -1);
    frames(1);
    EXPECT_EQ(frameOf("log", "Call_Kild_Rober(...)"), updateFrame(30));
}

}  // namespace
