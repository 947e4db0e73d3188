#pragma once
// Play_Area: the gameplay layer. One object is one game; its member operations
// live in one source file per concern:
//   state.cpp    creation and the fields
//   setup.cpp    the set-up: the 99 nodes and the two timers that drive a game
//   waves.cpp    robber waves and the 24 entry functions
//   strike.cpp   the robber strike and the cop's death
//   shooting.cpp touches, aiming, the cop's poses, flashes and blood
//   score.cpp    points, popups, wrong-shot markers and milestone banners
//   board.cpp    the game-over board and its buttons
//   pause.cpp    the pause menu, resume and restart
// Positions and scales are design units (see scenes/design.h) unless a comment
// says screen units.

#include <memory>
#include <string>

#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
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
    static constexpr int kMilestones = 21;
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

    // --- game-over board (board.cpp) ----------------------------------------------
    void Game_Over(float dt);
    void Show_Score_Board();
    void call_tryagain(engine::MenuItem& item);
    void Share_whith_fb(engine::MenuItem& item);
    void clickedHomePopup(engine::MenuItem& item);

    // --- pause and resume (pause.cpp) -----------------------------------------------
    /// Freezes the game behind the pause menu.
    void Pause_Game();
    void Resume_game(engine::MenuItem& item);
    void restartgame(engine::MenuItem& item);
    /// True while the game is neither paused nor over.
    bool Is_In_Play() const;

    /// The design scale of this game, from Scale_X and Scale_Y.
    design::Scaler Design() const { return {Scale_X, Scale_Y}; }

    // --- fields, in declaration order (every one starts zero or empty) ------------------
    float Scale_X = 0;
    float Scale_Y = 0;
    int Single_Pattern_Count = 0;
    int Random_Img = 0;
    int Touch_Flag[kDirections] = {};
    int Pair_Pattern_Count = 0;
    int Triple_Pattern_Count = 0;
    int Saved_Score = 0;
    int Positive_Count = 0;
    int Score = 0;
    int Negative_Count = 0;
    int Attack_Flag[kDirections] = {};
    engine::Sprite* Bg_Sprite = nullptr;
    engine::Sprite* Kill_Cops_Img = nullptr;
    engine::Sprite* Points_Img = nullptr;
    engine::Sprite* Failed_Text = nullptr;
    engine::Label* Board_Score_Label = nullptr;
    engine::Label* Board_Best_Label = nullptr;
    engine::Label* Board_Kills_Label = nullptr;
    engine::Label* Score_Label = nullptr;
    engine::Sprite* Wrong_Popup = nullptr;
    engine::Sprite* Points_Popup = nullptr;
    engine::Sprite* Start_Img = nullptr;
    engine::Sprite* Cop_Idle = nullptr;
    engine::Sprite* Cop_Pose[kDirections] = {};
    engine::Sprite* Killer_1[kDirections] = {};
    engine::Sprite* Killer_2[kDirections] = {};
    engine::Sprite* Killer_3[kDirections] = {};
    engine::Sprite* Killer_4[kDirections] = {};
    engine::Sprite* Killer_5[kDirections] = {};
    engine::Sprite* Blood[kDirections] = {};
    engine::Sprite* Fire[kDirections] = {};
    engine::Sprite* Milestone_Img[kMilestones] = {};
    engine::Sprite* Pause_Bg = nullptr;
    engine::Menu* Pause_Menu = nullptr;
    engine::MenuItem* Resume_Btn = nullptr;
    engine::MenuItem* Restart_Btn = nullptr;
    engine::MenuItem* Home_Btn = nullptr;
    engine::MenuItem* Paused_Img = nullptr;
    engine::Sprite* Wrong_Img[3] = {};
    engine::Menu* Score_Menu = nullptr;
    engine::MenuItem* Try_Again_Btn = nullptr;
    engine::MenuItem* Main_Menu_Btn = nullptr;
    engine::MenuItem* Share_Btn = nullptr;
    engine::Sprite* Score_Board = nullptr;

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
