// The set-up of a game: the design scale, the touch listener, the counters, the
// 99 nodes of the play field and the two timers that drive a game.

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "scenes/play_area/play_area.h"

namespace {

using Dir = Play_Area::Direction;
using engine::Vec2;

/// The images and set-up points of one direction.
struct Direction_Setup {
    const char* cop_pose;
    const char* robber;
    const char* muzzle_flash;
    Vec2 robber_start;  // off the screen, on the side the robber comes from
    int robber_z;
    Vec2 touch_zone;
    Vec2 marker;
    Vec2 blood;
    Vec2 flash;
};

constexpr Direction_Setup kDirectionSetup[Play_Area::kDirections] = {
    // pose, robber, muzzle flash; robber start and z-order; zone, marker, blood and flash points
    {"Top.png", "Top_Killer.png", "Fire_Up.png", {551, 870}, 5, {545, 650}, {545, 700}, {551, 697}, {529, 612}},
    {"Front.png", "Front_Killer.png", "Fire_Front.png", {543, -210}, 5, {535, 125}, {535, 125}, {543, 163}, {493, 498}},
    {"Left.png", "Left_Killer.png", "Fire_Left.png", {-310, 423}, 4, {136, 414}, {136, 414}, {174, 423}, {331, 487}},
    {"Left_Up.png", "Left_Top_Killer.png", "Fire_Left-Up.png", {-310, 609}, 3, {140, 650}, {140, 650}, {183, 609},
     {348, 573}},
    {"Left_Down.png", "Left_Down_Killer.png", "Fire_Left-Down.png", {-310, 192}, 5, {140, 120}, {140, 120},
     {188, 192}, {324, 399}},
    {"Right.png", "Right_Killer.png", "Fire_Right.png", {1230, 445}, 4, {900, 425}, {900, 425}, {855, 445}, {694, 487}},
    {"Right_Up.png", "Right_Top_Killer.png", "Fire_Right_up.png", {1230, 626}, 3, {880, 650}, {880, 650}, {867, 626},
     {674, 574}},
    {"Right_down.png", "Right_Down_Killer.png", "Fire_Right_down.png", {1230, 172}, 5, {880, 135}, {880, 135},
     {867, 172}, {700, 397}},
};

/// The zones, the markers and the flashes are made with each side's upper corner first.
constexpr Dir kZoneOrder[Play_Area::kDirections] = {
    Play_Area::Top,       Play_Area::Down,     Play_Area::Left_up, Play_Area::Left,
    Play_Area::Left_down, Play_Area::Right_up, Play_Area::Right,   Play_Area::Right_down};

constexpr Vec2 kWrongMarkers[3] = {{50, 40}, {100, 40}, {150, 40}};

constexpr const char* kFont = "COASBL_.TTF";
constexpr engine::Color3 kBlack{0, 0, 0};

/// The field name with a direction word or an index in brackets: "Killer_1[Top]".
std::string indexed(const char* field, const std::string& index) { return std::string(field) + "[" + index + "]"; }
std::string indexed(const char* field, Dir d) { return indexed(field, Play_Area::kDirectionNames[d]); }

/// Places nodes on the layer in design units.
class Field_Builder {
public:
    Field_Builder(Play_Area& layer, design::Scaler scaler) : layer_(layer), design_(scaler) {}

    /// A sprite at a design point with a design scale.
    engine::Sprite* sprite(const std::string& name, const char* image, float scale, Vec2 at, int z, bool shown) {
        auto node = engine::Sprite::create(layer_.engine(), image);
        design_.scale(*node, scale);
        return add(name, std::move(node), at, z, shown);
    }
    /// A black label at a design point; `scaled` false keeps the engine's scale 1.
    engine::Label* label(const std::string& name, int size, bool scaled, Vec2 at, int z, bool shown) {
        auto node = engine::Label::create(layer_.engine(), "00", kFont, size);
        if (scaled) design_.scale(*node, 1);
        node->setColor(kBlack);
        return add(name, std::move(node), at, z, shown);
    }

private:
    template <class T>
    T* add(const std::string& name, std::unique_ptr<T> node, Vec2 at, int z, bool shown) {
        node->setName(name);
        design_.place(*node, at.x, at.y);
        T* raw = layer_.add(std::move(node), z);
        if (!shown) raw->setVisible(false);
        return raw;
    }
    Play_Area& layer_;
    design::Scaler design_;
};

}  // namespace

bool Play_Area::init() {
    if (!engine::Layer::init()) return false;

    engine::Engine& eng = engine();
    const engine::Size visible = eng.visibleSize();
    Scale_X = visible.width / design::kWidth;
    Scale_Y = visible.height / design::kHeight;

    listenToTouches();

    Game_Seed = eng.startRound();
    Game_Random.seed(Game_Seed);

    Single_Pattern_Count = 8;
    Pair_Pattern_Count = 4;
    Triple_Pattern_Count = 3;
    Positive_Count = 0;
    Negative_Count = 0;
    Score = 0;
    for (int d = 0; d < kDirections; ++d) {
        Touch_Flag[d] = 0;
        Attack_Flag[d] = 0;
    }

    Field_Builder field(*this, Design());
    constexpr Vec2 kCentre{design::kWidth / 2, design::kHeight / 2};
    constexpr Vec2 kCop{512, 281};
    constexpr bool kShown = true, kHidden = false;

    Bg_Sprite = field.sprite("Bg_Sprite", "Play_Area_Bg.png", 1, kCentre, 0, kShown);
    Pause_Bg = field.sprite("Pause_Bg", "Pause_BG.png", 1, kCentre, 5, kHidden);
    Score_Label = field.label("Score_Label", 30, true, {944, 37}, 20, kShown);
    Points_Img = field.sprite("Points_Img", "Points_img.png", 1, {929, 35}, 10, kShown);
    Failed_Text = field.sprite("Failed_Text", "Failed_text.png", 1, kCentre, -10, kShown);
    Board_Score_Label = field.label("Board_Score_Label", 35, false, {564, 392}, 50, kHidden);
    Board_Best_Label = field.label("Board_Best_Label", 35, false, {559, 471}, 50, kHidden);
    Board_Kills_Label = field.label("Board_Kills_Label", 35, false, {570, 313}, 50, kHidden);
    Start_Img = field.sprite("Start_Img", "Start.png", 0.5f, {512, 350}, -1, kShown);
    Cop_Idle = field.sprite("Cop_Idle", "Start.png", 1, kCop, 0, kShown);

    for (int i = 0; i < kDirections; ++i) {
        const Dir d = Dir(i);
        Cop_Pose[d] = field.sprite(indexed("Cop_Pose", d), kDirectionSetup[d].cop_pose, 1, kCop, 0, kHidden);
    }
    engine::Sprite** robber_sets[] = {Killer_1, Killer_2, Killer_3};
    const char* robber_names[] = {"Killer_1", "Killer_2", "Killer_3"};
    for (int set = 0; set < 3; ++set) {
        for (int i = 0; i < kDirections; ++i) {
            const Dir d = Dir(i);
            const Direction_Setup& s = kDirectionSetup[d];
            robber_sets[set][d] = field.sprite(indexed(robber_names[set], d), s.robber, 1, s.robber_start, s.robber_z,
                                               kHidden);
        }
    }
    auto zone_scale = [](Dir d) { return d == Top ? 0.9f : 0.7f; };
    auto zone_z = [](Dir d) { return d == Left_up ? 10 : 7; };
    for (Dir d : kZoneOrder) {
        const Direction_Setup& s = kDirectionSetup[d];
        Killer_4[d] = field.sprite(indexed("Killer_4", d), s.robber, zone_scale(d), s.touch_zone, zone_z(d), kHidden);
    }
    for (Dir d : kZoneOrder) {
        const Direction_Setup& s = kDirectionSetup[d];
        Killer_5[d] = field.sprite(indexed("Killer_5", d), s.robber, zone_scale(d), s.marker, zone_z(d), kHidden);
    }
    for (int i = 0; i < kDirections; ++i) {
        const Dir d = Dir(i);
        Blood[d] = field.sprite(indexed("Blood", d), "Blood.png", 1, kDirectionSetup[d].blood, 0, kHidden);
    }
    for (Dir d : kZoneOrder) {
        const Direction_Setup& s = kDirectionSetup[d];
        Fire[d] = field.sprite(indexed("Fire", d), s.muzzle_flash, 1, s.flash, 10, kHidden);
    }
    Kill_Cops_Img = field.sprite("Kill_Cops_Img", "Kill_Cops.png", 1, {480, 167}, 0, kHidden);
    for (int i = 0; i < kMilestones; ++i) {
        const Milestone& milestone = kMilestoneTable[i];
        Milestone_Img[i] = field.sprite(indexed("Milestone_Img", std::to_string(i)), milestone.image, 0.7f,
                                        {530, -100}, milestone.z, kShown);
    }
    for (int i = 0; i < 3; ++i)
        Wrong_Img[i] =
            field.sprite(indexed("Wrong_Img", std::to_string(i)), "Worng_img.png", 0.5f, kWrongMarkers[i], 25, kHidden);

    // Decoded ahead, off the frame loop: what the game shows from its first frames on and
    // the first banner (each flight asks for the next). A robber coming in asks for the
    // cop's pose that shoots him, the pause's pictures are decoded when it comes and the
    // board's are asked for by a strike and the last wrong shot: held from the start, they
    // would sit beside the menu's pictures while the game begins.
    for (const auto& node : children())
        if (const auto* sprite = dynamic_cast<const engine::Sprite*>(node.get());
            sprite && !Is_Banner(*sprite) && std::find(std::begin(Cop_Pose), std::end(Cop_Pose), sprite) == std::end(Cop_Pose))
            eng.prepareImage(sprite->imageFile());
    if (eng.renderer() && eng.renderer()->hasMargins()) eng.prepareImage(kWideBackground);
    eng.prepareImage(kMilestoneTable[0].image);

    call_kild_rober();
    init_kild_cops();
    return true;
}

bool Play_Area::Is_Banner(const engine::Sprite& sprite) const {
    return std::find(std::begin(Milestone_Img), std::end(Milestone_Img), &sprite) != std::end(Milestone_Img);
}
