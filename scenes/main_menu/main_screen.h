#pragma once
// MainScreen: the title scene. Animated title art, looping music, the play
// button, the sound switch, the more-games button and the cop picture whose
// muzzle flash shows while it is touched. The buttons are plain sprites whose
// boxes the touch handler tests itself.

#include <memory>

#include "platform/engine/layer.h"
#include "platform/engine/scene.h"
#include "platform/engine/sprite.h"
#include "scenes/design.h"

class MainScreen : public engine::Layer {
public:
    /// A new scene holding a new main menu as its only child.
    static std::unique_ptr<engine::Scene> createScene(engine::Engine& engine);
    /// Two-phase creation: a zeroed object whose set-up ran; empty when the set-up failed.
    static std::unique_ptr<MainScreen> create(engine::Engine& engine);
    /// Decodes the menu's pictures ahead, off the frame loop, for a menu about to be made.
    static void prepareImages(engine::Engine& engine);

    ~MainScreen() override;
    bool init() override;
    bool onTouchBegan(engine::Touch& touch) override;
    void onTouchMoved(engine::Touch& touch) override;
    void onTouchEnded(engine::Touch& touch) override;

    design::Scaler Design() const { return {Scale_X, Scale_Y}; }

    // --- fields, in declaration order (every one starts zero or empty) --------------
    float Scale_X = 0;
    float Scale_Y = 0;
    engine::Sprite* Menu_Bg = nullptr;
    engine::Sprite* Cop_Img = nullptr;
    engine::Sprite* Killer_Img = nullptr;
    engine::Sprite* Title_Img = nullptr;
    engine::Sprite* Vs_Img = nullptr;
    engine::Sprite* Robbers_Img = nullptr;
    engine::Sprite* Fire_Left_Img = nullptr;
    engine::Sprite* Play_Btn = nullptr;
    engine::Sprite* Sound_Btn = nullptr;
    engine::Sprite* More_Games_Btn = nullptr;

protected:
    explicit MainScreen(engine::Engine& engine) : Layer(engine) {}

private:
    /// Sets both volumes and the switch's image from MUSIC.
    void Show_Sound_State();
    /// Dips the button to dip x m and brings it back to m, m = (Scale_X + Scale_Y) / 2.
    void Press_Button(engine::Sprite& button, double seconds, float dip) const;
};
