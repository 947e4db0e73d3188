#pragma once
// The first game teaches itself: while the saved best score is 0 (no good hit ever),
// an overlay over the game rings each robber for his first seconds with a line on
// how to shoot him, says after a wrong shot that three end the game, and once, at
// the start, how to pause; the board of a game that began so, and that a robber's
// strike ended, says not to wait. It reads the game through the play area's const queries and draws
// through the engine's overlay, so the game, its timers, its random draws and its
// trace are the same with hints as without.
//
// The words follow the player's last input: a finger, the mouse, the keys or a gamepad.

#include <span>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/overlay.h"
#include "platform/engine/renderer.h"

namespace app {

/// --hints: on, off, or by default in a window and on the page but never headless.
enum class HintsChoice { Auto, On, Off };

/// Whether a run shows hints (to a player whose best score is still 0).
constexpr bool hintsShown(HintsChoice choice, bool headless) {
    return choice == HintsChoice::On || (choice == HintsChoice::Auto && !headless);
}

/// What the player plays with, as the last input told.
enum class InputKind { Finger, Mouse, Keys, Gamepad };

/// The kind of input a touch id comes from (see KeyMapper::touchId).
InputKind inputKindOf(int touchId);

/// The lines the teacher says.
enum class Hint { None, Pause, Shoot, WrongShot, Strike };

/// A hint's words for a kind of input.
const char* hintText(Hint hint, InputKind input);

class FirstGameHints final : public engine::Overlay {
public:
    /// How long a robber is ringed after he first stands, the pause line shows at the
    /// start, and the wrong-shot line after a wrong shot, in seconds of play.
    static constexpr double kRingSeconds = 1.5;
    static constexpr double kPauseSeconds = 3.0;
    static constexpr double kWrongShotSeconds = 3.0;

    /// A ring drawn this frame: the box it goes around, in engine points, and its pulse (1 at rest).
    struct Ring {
        engine::Rect around;
        float pulse = 1.0f;
    };

    ~FirstGameHints() override;

    void update(const engine::Engine& engine, double dt, std::span<const engine::InputEvent> input) override;
    void draw(engine::Renderer& renderer) override;
    bool changed() const override { return changed_; }

    /// The line shown now, and the rings.
    Hint hint() const { return hint_; }
    const std::vector<Ring>& rings() const { return rings_; }
    InputKind input() const { return input_; }

private:
    void forgetTextures();
    void drawLine(engine::Renderer& renderer, const std::string& text);

    // What the game showed.
    long scene_ = -1;          // the engine's scene number of the game being watched
    bool teaching_ = false;    // this game started with a best score of 0
    bool pauseTold_ = false;   // the pause line was given in this run
    double played_ = 0;        // seconds of play in this game
    double standing_[8] = {};  // seconds each direction's robber has stood, -1: none stands
    int wrongShots_ = 0;
    double sinceWrongShot_ = 1e9;
    InputKind input_ = InputKind::Finger;

    // What is drawn.
    engine::Size view_;
    Hint hint_ = Hint::None;
    std::vector<Ring> rings_;
    bool changed_ = false;

    // Textures, made with the renderer they were drawn with.
    engine::Renderer* renderer_ = nullptr;
    engine::Texture ring_, panel_, text_;
    std::string textOf_;  // the line and size text_ was made for
};

}  // namespace app
