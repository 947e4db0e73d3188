#pragma once
// Play_Area: the gameplay layer. One object is one game; its member operations
// live in one source file per concern:
//   state.cpp    creation, and the phase and the robbers as a player sees them
//   setup.cpp    the set-up: the 99 nodes and the two timers that drive a game
//   waves.cpp    robber waves and the 24 entry functions
//   strike.cpp   the robber strike and the cop's death
//   shooting.cpp touches, aiming, the cop's poses, flashes and blood
//   score.cpp    points, popups, wrong-shot markers and milestone banners
//   board.cpp    the game-over board and its buttons
//   pause.cpp    the pause menu, resume and restart
// Positions and scales are design units (see scenes/design.h) unless a comment
// says screen units.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/sprite.h"
#include "scenes/design.h"

class Play_Area : public engine::Layer {
public:
    /// The eight directions robbers come from and the cop turns to; every
    /// eight-element array of the play area is indexed by it.
    enum Direction { Top, Down, Left, Left_up, Left_down, Right, Right_up, Right_down };
    static constexpr int kDirections = 8;
    /// Each direction's word, as node names and log lines spell it.
    static constexpr const char* kDirectionNames[kDirections] = {"Top",       "Down",  "Left",     "Left_up",
                                                                 "Left_down", "Right", "Right_up", "Right_down"};
    /// A banner that flies when the good hits reach `hits`; those of 225, 325 and 425 are
    /// drawn above the score board and the wrong-shot markers.
    struct Milestone {
        int hits;
        const char* image;
        int z;
    };
    static constexpr int kMilestones = 21;
    /// The street beyond the field on a screen of another shape.
    static constexpr const char* kWideBackground = "Play_Area_Bg_Wide.png";
    /// The milestones in the order of their banners, Milestone_Img.
    static constexpr Milestone kMilestoneTable[kMilestones] = {
        {10, "Kill_10.png", 5},   {25, "Kill_25.png", 5},   {50, "Kill_50.png", 5},   {75, "Kill_75.png", 5},
        {100, "Kill_100.png", 5}, {125, "Kill_125.png", 5}, {150, "Kill_150.png", 5}, {175, "Kill_175.png", 5},
        {200, "Kill_200.png", 5}, {225, "Kill_225.png", 30}, {250, "Kill_250.png", 5}, {275, "Kill_275.png", 5},
        {300, "Kill_300.png", 5}, {325, "Kill_325.png", 30}, {350, "Kill_350.png", 5}, {375, "Kill_375.png", 5},
        {400, "Kill_400.png", 5}, {425, "Kill_425.png", 30}, {450, "Kill_450.png", 5}, {475, "Kill_475.png", 5},
        {500, "Kill_500.png", 5},
    };
    /// The three robber sets: singles, pairs and groups.
    enum Robber_Set { Single_Set, Pair_Set, Group_Set };

    /// A new scene holding a new play area as its only child.
    static std::unique_ptr<engine::Scene> createScene(engine::Engine& engine);
    /// Two-phase creation: a zeroed object whose set-up ran; empty when the set-up failed.
    static std::unique_ptr<Play_Area> create(engine::Engine& engine);

    ~Play_Area() override;
    bool init() override;
    bool onTouchBegan(engine::Touch& touch) override;
    void onTouchMoved(engine::Touch& touch) override;
    void onTouchEnded(engine::Touch& touch) override;

    // --- robber waves (waves.cpp) ---------------------------------------------
    void call_kild_rober();
    void Call_Kild_Rober(float dt);
    void Kill_of_Robber(float dt);
    void Kill_of_Robber_2(float dt);
    void Kill_of_Robber_3(float dt);
    void call_Top_Robber();
    void call_Down_Robber();
    void call_Left_Robber();
    void call_Left_up_Robber();
    void call_Left_down_Robber();
    void call_Right_Robber();
    void call_Right_up_Robber();
    void call_Right_down_Robber();
    void call_Top_Robber_2();
    void call_Down_Robber_2();
    void call_Left_Robber_2();
    void call_Left_up_Robber_2();
    void call_Left_down_Robber_2();
    void call_Right_Robber_2();
    void call_Right_up_Robber_2();
    void call_Right_down_Robber_2();
    void call_Top_Robber_3();
    void call_Down_Robber_3();
    void call_Left_Robber_3();
    void call_Left_up_Robber_3();
    void call_Left_down_Robber_3();
    void call_Right_Robber_3();
    void call_Right_up_Robber_3();
    void call_Right_down_Robber_3();
    /// The one routine behind the 24 entry functions.
    void Enter_Robber(Robber_Set set, Direction d);

    // --- robber strike (strike.cpp) --------------------------------------------
    void init_kild_cops();
    void call_kild_cops();
    void Final_Call_Kild_Cops(float dt);
    void Call_Kild_Cops(float dt);

    // --- aiming and shooting (shooting.cpp) --------------------------------------
    void Touch_cops();
    void call_Top_Cops();
    void call_Down_Cops();
    void call_Left_Cops();
    void call_Left_up_Cops();
    void call_Left_down_Cops();
    void call_Right_Cops();
    void call_Right_up_Cops();
    void call_Right_down_Cops();
    /// The one routine behind the eight pose operations.
    void Turn_Cop(Direction d);
    void Remove_Bolets(float dt);
    void Remove_Blood(float dt);

    // --- score and feedback (score.cpp) --------------------------------------------
    void Show_isScore(engine::Touch& touch);
    void Show_isNagative_Score(engine::Touch& touch);
    /// Lights the wrong-shot markers from Negative_Count; the third schedules Game_Over.
    void Check_Wrong_Shots();
    /// Flies the banner of a milestone when Positive_Count equals one.
    void Check_Milestones();
    /// True for one of Milestone_Img.
    bool Is_Banner(const engine::Sprite& sprite) const;

    // --- game-over board (board.cpp) ----------------------------------------------
    void Game_Over(float dt);
    /// Ends the game's round with its result record: score, good hits, wrong shots and how it ended.
    void Record_Result(const char* ending);
    void Show_Score_Board();
    /// Has the score board's pictures decoded ahead, for a game that may end soon.
    void Prepare_Score_Board();
    /// Sets the score board's world line from what the world board says of this game
    /// (see scenes/world_standing.h); there is no such line without a board.
    void Show_World_Standing();
    void call_tryagain(engine::MenuItem& item);
    void Share_whith_fb(engine::MenuItem& item);
    void clickedHomePopup(engine::MenuItem& item);

    // --- pause and resume (pause.cpp) -----------------------------------------------
    /// Freezes the game behind the pause menu.
    void Pause_Game();
    /// A finger went down where a lift pauses: the pause's pictures are decoded ahead.
    void Prepare_Pause();
    void Resume_game(engine::MenuItem& item);
    void restartgame(engine::MenuItem& item);
    /// True while the game is neither paused nor over, nor leaving for another scene.
    bool Is_In_Play() const;

    // --- what a player sees (state.cpp) ----------------------------------------------
    /// Where a game stands: played, paused behind its menu, or over on the score board.
    enum class Phase { Playing, Paused, Over };
    Phase Game_Phase() const;
    /// True while a robber sent in from d waits to be shot: a shot at d is a good hit.
    bool Robber_Stands(Direction d) const;
    /// The box, in engine points, that the robber standing in d covers once he has come
    /// in (from his first frame on, while he still slides to his stop); empty when none does.
    engine::Rect Standing_Robber_Box(Direction d) const;
    /// The wrong shot that ends a game: the third.
    static constexpr int kLastWrongShot = 3;
    /// True when the game ended on its last wrong shot rather than on a robber's strike.
    bool Ended_By_Wrong_Shots() const { return Negative_Count >= kLastWrongShot; }

    /// The design scale of this game, from Scale_X and Scale_Y.
    design::Scaler Design() const { return {Scale_X, Scale_Y}; }

    // --- fields, in declaration order (every one starts zero or empty) ------------------
    float Scale_X = 0;  // visible width / 1024: design x to layer x
    float Scale_Y = 0;  // visible height / 768: design y to layer y
    std::uint32_t Game_Seed = 0;  // this game's seed, drawn from the session's source when it is made
    engine::Random Game_Random;   // this game's own draws, from Game_Seed: its course depends only on it and the touches
    int Single_Pattern_Count = 0;  // how many single-robber patterns the single wave picks from (8)
    int Random_Img = 0;            // the pattern index the last wave of any kind picked
    int Touch_Flag[kDirections] = {};  // 1 for the direction the current touch shot at last, until it ends
    int Pair_Pattern_Count = 0;    // how many pair patterns the pair wave picks from (4)
    int Triple_Pattern_Count = 0;  // how many group patterns the group wave picks from (3)
    int Saved_Score = 0;     // the score as read back from the saved "Is_Score"
    int Positive_Count = 0;  // good hits this game: sets the pace, the strike and the banners
    int Score = 0;           // points this game, 5 a good hit
    int Negative_Count = 0;  // wrong shots this game; the third ends it
    int Attack_Flag[kDirections] = {};  // 1 where a single robber was sent: the strike picks from these
    engine::Sprite* Bg_Sprite = nullptr;      // the street
    engine::Sprite* Kill_Cops_Img = nullptr;  // the fallen cop, shown when a game ends
    engine::Sprite* Points_Img = nullptr;     // the badge behind the score in play
    engine::Sprite* Failed_Text = nullptr;    // beneath the street, never seen
    engine::Label* Board_Score_Label = nullptr;  // score board: the score
    engine::Label* Board_Best_Label = nullptr;   // score board: the best score
    engine::Label* Board_Kills_Label = nullptr;  // score board: the good hits
    engine::Label* Score_Label = nullptr;        // the score in play
    engine::Sprite* Wrong_Popup = nullptr;   // the wrong-shot popup made last
    engine::Sprite* Points_Popup = nullptr;  // the +5 popup made last
    engine::Sprite* Start_Img = nullptr;     // the pause area: lifting a finger in its box pauses; never seen
    engine::Sprite* Cop_Idle = nullptr;      // the cop before his first turn
    engine::Sprite* Cop_Pose[kDirections] = {};  // the cop facing each direction; one shown once he turned
    engine::Sprite* Killer_1[kDirections] = {};  // the single robbers, one a direction; only they strike
    engine::Sprite* Killer_2[kDirections] = {};  // the robbers of the pair waves
    engine::Sprite* Killer_3[kDirections] = {};  // the robbers of the group waves
    engine::Sprite* Killer_4[kDirections] = {};  // touch zones: a touch beginning in one's box shoots there; never seen
    engine::Sprite* Killer_5[kDirections] = {};  // presence markers: see Robber_Stands; never seen
    engine::Sprite* Blood[kDirections] = {};     // the splash where a robber was hit
    engine::Sprite* Fire[kDirections] = {};      // the muzzle flash of each direction
    engine::Sprite* Milestone_Img[kMilestones] = {};  // the banners, in kMilestoneTable's order
    engine::Sprite* Pause_Bg = nullptr;  // the dimming over a paused or ended game
    engine::Menu* Pause_Menu = nullptr;  // the pause menu, made at the first pause
    engine::MenuItem* Resume_Btn = nullptr;   // pause menu: go on
    engine::MenuItem* Restart_Btn = nullptr;  // pause menu: a new game
    engine::MenuItem* Home_Btn = nullptr;     // pause menu: the main menu
    engine::MenuItem* Paused_Img = nullptr;   // pause menu: its title, parked off the screen after a resume
    engine::Sprite* Wrong_Img[kLastWrongShot] = {};   // the wrong-shot markers, lit from the left
    engine::Menu* Score_Menu = nullptr;  // the score board's buttons, made when the game ends
    engine::MenuItem* Try_Again_Btn = nullptr;  // score board: a new game
    engine::MenuItem* Main_Menu_Btn = nullptr;  // score board: the main menu
    engine::MenuItem* Share_Btn = nullptr;      // score board: share the game
    engine::Sprite* Score_Board = nullptr;      // the score board's panel, made when the game ends
    engine::Label* World_Label = nullptr;       // score board: the world board's line, made only while a board is configured

protected:
    explicit Play_Area(engine::Engine& engine) : Layer(engine) {}

private:
    /// A count as the labels show it ("%02d"): at least two digits, never cut.
    static std::string Two_Digits(int value);
    /// A menu item with one image for both its looks, named after its field, at a
    /// design point with a design scale; it calls `chosen` when chosen (none: nothing).
    std::unique_ptr<engine::MenuItem> Make_Item(const char* name, const char* image, engine::Vec2 at, float scale,
                                                void (Play_Area::*chosen)(engine::MenuItem&));
    /// Reads the saved best score into Is_High_Score and the board's best line.
    void Load_Best_Score();
    /// Cancels the timers both endings of a game cancel (the strike's and the third wrong shot's).
    void Cancel_Game_Timers();
    /// Shows the fallen cop, parks the zones, markers, single robbers and the cop
    /// off the field, and shrinks the pause area to a point.
    void Clear_Field();
};
